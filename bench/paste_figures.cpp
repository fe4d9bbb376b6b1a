// SPDX-License-Identifier: MIT
#include "paste_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "figures_report.h"
#include "form_rounds.h"
#include "form_run.h"

namespace {

using std::chrono::milliseconds;

// What a paste may hold: lines of text longer than most fields, bare line ends (each a move to
// the next field), and every byte value in turn.
struct PasteKind {
  const char* name;
  std::string (*make)(std::size_t bytes);
};

// Only whole units go in, so the text is the longest run of them that fits in `bytes`. The 67-byte
// line fills 1 MiB (1048576 bytes) with 15650 copies, 1048550 bytes, while the 256-byte unit fits
// exactly 4096 times. `unit` must not be empty, or the loop would never end.
std::string Cycled(std::string_view unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() + unit.size() <= bytes) text += unit;
  return text;
}

std::string EveryByte() {
  std::string bytes;
  // Bytes are appended as single chars, so the zero byte is kept like the rest. The counter is an
  // int because an 8-bit one could never reach 256.
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

const PasteKind kPasteKinds[] = {
    {"lines",
     [](std::size_t bytes) {
       return Cycled("A line of a file pasted by mistake, longer than most of the fields\n", bytes);
     }},
    {"line_ends", [](std::size_t bytes) { return std::string(bytes, '\n'); }},
    {"bytes", [](std::size_t bytes) { return Cycled(EveryByte(), bytes); }},
};

// The floors: the same bytes through the same pty into `cat` in raw mode, which writes them back
// for the terminal to show, and into a reader that drops them (`head -c` ends each once it has
// them all).
struct Floor {
  const char* name;
  // Joined directly to the byte count in the shell command. The leading space matters: digits
  // touching `>` can be read as a descriptor number instead of head's count.
  const char* output;
  const char* about;
};

// The cat floor must stay first, since ComparePastes divides by the first floor's time.
const Floor kFloors[] = {
    {"cat", "", "cat in raw mode through the same pty, writing the paste back to the terminal"},
    {"reader", " >/dev/null", "the same, but dropping the paste: what the pty alone costs"},
};

double FloorSeconds(const Floor& floor, const std::string& text, const Settings& settings) {
  // "ready" is printed only once stty has set raw mode, so seeing it means the paste will not meet
  // line editing or echo. With exec, head takes the shell's place, and its exit after exactly
  // text.size() bytes ends the program.
  PtyProgram cat(Launch{.arguments = {"/bin/sh", "-c",
                                      "stty raw -echo && printf ready && exec head -c " +
                                          std::to_string(text.size()) + floor.output},
                        .directory = std::filesystem::temp_directory_path(),
                        .term = settings.term,
                        .columns = settings.columns,
                        .rows = settings.rows});
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
  while (cat.ScreenText().find("ready") == std::string::npos) {
    if (cat.ended() || Clock::now() > give_up) throw std::runtime_error("cat never came up");
    cat.ReadAnswer(milliseconds(1), milliseconds(100));
  }
  // The clock starts after the shell is up, which keeps start-up out of the figure.
  const Clock::time_point start = Clock::now();
  cat.PasteWhileReading(text);
  while (!cat.ended()) cat.ReadAnswer(milliseconds(1), milliseconds(100));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A paste of `text`, then Esc: how long until the program has taken it all and left, and how
// often it drew meanwhile.
void Paste(Run& run, const std::string& kind, const std::string& text, Figures& figures) {
  PtyProgram& program = run.program();
  const Clock::time_point start = Clock::now();
  const std::vector<Clock::time_point> drawn = program.PasteWhileReading(text);
  const Clock::time_point written = Clock::now();
  // Esc queues behind the paste, so the program reaches it only after the pasted bytes.
  program.Send("\x1b");
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(600);
  while (!program.ended() && Clock::now() < give_up) {
    program.ReadAnswer(milliseconds(5), milliseconds(100));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The wait for the first screen counts as a gap too, and with no screen drawn the whole writing
  // time does. Screens at 40, 90 and 300 ms give gaps of 40, 50 and 210, so 210 is kept.
  Clock::duration largest_gap = drawn.empty() ? written - start : drawn.front() - start;
  for (std::size_t i = 1; i < drawn.size(); ++i) {
    largest_gap = std::max(largest_gap, drawn[i] - drawn[i - 1]);
  }
  // ComparePastes finds this figure by its position, third from the end, so the order and number
  // of these three matter.
  Put(figures, kind + "_paste_seconds", seconds);
  Put(figures, kind + "_screens_while_pasting", static_cast<double>(drawn.size()));
  Put(figures, kind + "_largest_gap_between_screens_ms", Ms(largest_gap));
}

}  // namespace

int ComparePastes(const Settings& settings) {
  std::vector<std::pair<std::string, std::string>> binaries = {{"vorn", settings.vorn}};
  if (settings.old_vorn) binaries.emplace_back("old", *settings.old_vorn);
  const std::size_t programs = binaries.size();
  // Binaries come first, then floors. With an old binary the indexes are 0 vorn, 1 old, 2 cat, 3
  // reader.
  std::vector<std::vector<Round>> rounds(programs + std::size(kFloors));
  const std::size_t bytes = static_cast<std::size_t>(settings.paste_mib) << 20;
  for (int round = 0; round < settings.rounds; ++round) {
    std::vector<Round> measured(rounds.size());
    for (const PasteKind& kind : kPasteKinds) {
      if (settings.paste_kind && *settings.paste_kind != kind.name) continue;
      const std::string text = kind.make(bytes);
      const std::string name = kind.name;
      std::fprintf(stderr, "round %d of %d: %d MiB of %s\n", round + 1, settings.rounds,
                   settings.paste_mib, kind.name);
      for (std::size_t f = 0; f < std::size(kFloors); ++f) {
        Figures& figures = measured[programs + f].figures;
        Put(figures, name + "_paste_seconds", FloorSeconds(kFloors[f], text, settings));
        // Floors have no such figures. NAN fills their places so that each kind has the same four
        // names in the same order in every column.
        for (const char* figure :
             {"_screens_while_pasting", "_largest_gap_between_screens_ms", "_paste_over_cat"}) {
          Put(figures, name + figure, NAN);
        }
      }
      // Each kind has just added four figures to cat's list, so the fourth from the end is this
      // kind's time, whichever kinds ran before.
      const double cat_seconds =
          measured[programs].figures[measured[programs].figures.size() - 4].second;
      for (std::size_t b = 0; b < programs; ++b) {
        const Profile profile = VornProfile(binaries[b].second, settings.rows);
        Run run(profile, settings);
        run.WaitForForm();
        Figures& figures = measured[b].figures;
        Paste(run, name, text, figures);
        run.Finish();
        // Paste has just added three figures, the time first among them. A paste of 0.5 s against
        // cat's 0.2 s gives 2.5.
        Put(figures, name + "_paste_over_cat", figures[figures.size() - 3].second / cat_seconds);
      }
    }
    for (std::size_t b = 0; b < rounds.size(); ++b) rounds[b].push_back(measured[b]);
  }
  // Added only now, after the loops over real binaries, so that the names line up with the columns
  // of `rounds`.
  for (const Floor& floor : kFloors) binaries.emplace_back(floor.name, floor.about);
  std::vector<Measured> measured;
  for (std::size_t b = 0; b < binaries.size(); ++b) {
    measured.push_back({binaries[b].first, binaries[b].second, Medians(rounds[b]), {}});
  }
  PrintFigures(settings, measured);
  return 0;
}
