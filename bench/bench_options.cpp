// SPDX-License-Identifier: MIT
#include "bench_options.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Turns the command line into Settings, starting from the defaults and overwriting what each
// option names. Numbers pass through Positive or PositiveRatio, and a wrong one ends the program
// in Usage with status 2, so the caller gets back settings that passed these checks. When an
// option is repeated, the last value stands.
[[noreturn]] void Usage(const char* problem) {
  std::fprintf(stderr,
               "form_bench: %s\n"
               "usage: form_bench [--vs dialog|COMMAND] [--rounds N] [--idle SECONDS]\n"
               "                  [--settle MS] [--term NAME] [--size COLUMNSxROWS] [--json]\n"
               "                  [--trace] [--vorn PATH] [--bps N]\n"
               "       form_bench --memory [--vs dialog|COMMAND] [--max-dirty-ratio R]\n"
               "                  [--rounds N] [--idle SECONDS] [--json] [--vorn PATH]\n"
               "       form_bench --paste MIB [--kind lines|line_ends|bytes] [--old PATH]\n"
               "                  [--rounds N] [--vorn PATH]\n",
               problem);
  std::exit(2);
}

int Positive(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // An empty or wordy text leaves end at text, and "12x" leaves it at the x. A number too big for
  // long comes back as the largest long, so the upper limit refuses it too and the cast to int
  // loses nothing.
  if (end == text || *end != '\0' || value <= 0 || value > 100000) Usage("not a positive number");
  return static_cast<int>(value);
}

// A ratio such as 0.70.
double PositiveRatio(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // Written as !(value > 0) so that "nan" is refused as well: a comparison with NaN is false.
  // "inf" falls to the upper limit.
  if (end == text || *end != '\0' || !(value > 0) || value > 100) Usage("not a positive ratio");
  return value;
}

}  // namespace

Settings ParseOptions(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // These flags take no value, so they are handled before the next argument is consumed. The
    // conditional yields the chosen member itself, which is then set to true.
    if (option == "--json" || option == "--trace" || option == "--memory") {
      (option == "--json"    ? settings.json
       : option == "--trace" ? settings.trace
                             : settings.memory) = true;
      continue;
    }
    if (i + 1 >= argc) Usage("an option lacks its value");
    // The next argument is the value whatever it looks like: "--vs --json" makes "--json" the
    // command.
    const char* value = argv[++i];
    if (option == "--vs") {
      settings.versus = value;
    } else if (option == "--rounds") {
      settings.rounds = Positive(value);
    } else if (option == "--idle") {
      settings.idle_seconds = Positive(value);
    } else if (option == "--settle") {
      settings.settle = std::chrono::milliseconds(Positive(value));
    } else if (option == "--term") {
      settings.term = value;
    } else if (option == "--vorn") {
      settings.vorn = value;
    } else if (option == "--bps") {
      // Positive refuses 0, so no limit is had by leaving the option out.
      settings.bits_per_second = Positive(value);
    } else if (option == "--paste") {
      settings.paste_mib = Positive(value);
    } else if (option == "--kind") {
      settings.paste_kind = value;
    } else if (option == "--old") {
      settings.old_vorn = value;
    } else if (option == "--max-dirty-ratio") {
      settings.max_dirty_ratio = PositiveRatio(value);
    } else if (option == "--size") {
      if (std::sscanf(value, "%dx%d", &settings.columns, &settings.rows) != 2 ||
          settings.columns < 20 || settings.rows < 10) {
        Usage("--size takes COLUMNSxROWS, such as 80x24");
      }
    } else {
      Usage(("unknown option " + option).c_str());
    }
  }
  // Checked after the loop, so the two options may come in either order.
  if (settings.max_dirty_ratio && !settings.versus) Usage("--max-dirty-ratio needs --vs");
  return settings;
}
