// SPDX-License-Identifier: MIT
// form_bench's command line: what to measure, how long, and on what terminal.
#pragma once

#include <chrono>
#include <optional>
#include <string>

struct Settings {
  std::optional<std::string> versus;
  int rounds = 3;
  int idle_seconds = 10;
  std::chrono::milliseconds settle{20};
  std::string term = "xterm-256color";
  int columns = 80;
  int rows = 25;
  bool json = false;
  bool trace = false;  // every key's latency and bytes on standard error
  std::string vorn = VORN_BINARY;
  int bits_per_second = 0;                // the terminal reads at a modem's pace; 0 for no limit
  int paste_mib = 0;                      // with --paste: only the paste, of this many MiB
  std::optional<std::string> old_vorn;    // the paste beside this binary
  std::optional<std::string> paste_kind;  // only this kind of paste
  bool memory = false;                    // only the run that waits: its memory and growth
  // With --vs: fail when vorn's waiting Private_Dirty over the other's is above this.
  std::optional<double> max_dirty_ratio;
};

// Ends the program with the usage on a wrong option.
Settings ParseOptions(int argc, char** argv);
