// SPDX-License-Identifier: MIT
// Measures vorn from outside, as a user at a terminal meets it: the real program in a pseudo-
// terminal read by libvterm, started from a fresh directory for every run. Startup, the latency
// and bytes of every key of three scripted sessions, ten seconds of waiting, the waiting form's
// memory (Private_Dirty, PSS, RSS) and its growth over 10,000 keys, and peak memory;
// with --vs, the same against another form program, round by round, with the ratio.
//   form_bench [--vs dialog|COMMAND] [--rounds N] [--idle SECONDS] [--settle MS]
//              [--term NAME] [--size COLUMNSxROWS] [--json] [--trace] [--vorn PATH] [--bps N]
//   form_bench --paste MIB [--kind lines|line_ends|bytes] [--old PATH] [--rounds N] [--vorn PATH]
//   form_bench --memory [--vs dialog|COMMAND] [--max-dirty-ratio R] [--rounds N] [--idle SECONDS]
// --bps reads the pty at a modem's pace (10 bits a byte); --paste measures only pastes of that
// many MiB (text lines, bare line ends, every byte value) beside their floor, `cat` through the
// same pty, and beside an older binary with --old. --memory measures only the form that waits;
// --max-dirty-ratio fails the run when vorn's Private_Dirty over the other's is above R.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench_options.h"
#include "dialog_form.h"
#include "figures_report.h"
#include "form_rounds.h"
#include "form_sessions.h"
#include "paste_figures.h"

namespace {

// A program file written moments ago (a fresh build) still has dirty pages in the page cache,
// which the kernel counts in its Private_Dirty until they are written back; they are written
// now, so that the figure is what the program itself dirties.
void WriteBackProgramFile(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
  fsync(file);
  close(file);
}

double MedianOf(const Measured& program, const std::string& figure) {
  for (const auto& [name, value] : program.medians) {
    if (name == figure) return value;
  }
  return NAN;
}

// What each running copy costs against the other program's, measured in the same run: 1 when
// it is over `limit` or was not measured.
int HeldToDirtyRatio(const Settings& settings, const std::vector<Measured>& measured) {
  const double limit = *settings.max_dirty_ratio;
  const double ours = MedianOf(measured[0], "waiting_private_dirty_kib");
  const double theirs = MedianOf(measured[1], "waiting_private_dirty_kib");
  const double ratio = ours / theirs;
  const bool held = theirs > 0 && ratio <= limit;
  // Beside JSON, on standard error, so that standard output stays JSON.
  std::fprintf(settings.json ? stderr : stdout,
               "\nwaiting Private_Dirty: %s %.0f KiB, %s %.0f KiB, %.2f x, at most %.2f: %s\n",
               measured[0].name.c_str(), ours, measured[1].name.c_str(), theirs, ratio, limit,
               held ? "held" : "OVER");
  return held ? 0 : 1;
}

// Every program round after round, so that a change in the machine's load falls on each alike.
int CompareForms(const Settings& settings) {
  std::vector<Profile> profiles = {VornProfile(settings.vorn, settings.rows)};
  if (settings.versus) profiles.push_back(OtherProfile(*settings.versus));
  std::vector<std::vector<Round>> rounds(profiles.size());
  for (int round = 0; round < settings.rounds; ++round) {
    for (std::size_t p = 0; p < profiles.size(); ++p) {
      if (!settings.json) {
        std::fprintf(stderr, "round %d of %d: %s\n", round + 1, settings.rounds,
                     profiles[p].name.c_str());
      }
      rounds[p].push_back(settings.memory ? MeasureWaitingRound(profiles[p], settings)
                                          : MeasureRound(profiles[p], settings));
    }
  }
  std::vector<Measured> measured;
  for (std::size_t p = 0; p < profiles.size(); ++p) {
    measured.push_back({profiles[p].name, CommandLine(profiles[p].arguments), Medians(rounds[p]),
                        rounds[p].front().samples});
  }
  PrintFigures(settings, measured);
  return settings.max_dirty_ratio ? HeldToDirtyRatio(settings, measured) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = ParseOptions(argc, argv);
  WriteBackProgramFile(settings.vorn);
  try {
    return settings.paste_mib > 0 ? ComparePastes(settings) : CompareForms(settings);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "form_bench: %s\n", error.what());
    return 1;
  }
}
