// SPDX-License-Identifier: MIT
// What the terminal says about the screen it shows: the program's own words, given to it when
// the terminal is opened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/screen_window.h"

// A line of the form that a terminal which may keep F10 for its menu shows otherwise: where
// the screen holds `usual` (code page 866) from `column` on in `row`, it shows `naming_ctrl_s`,
// of the same length.
struct F10Line {
  int column = 0;
  int row = 0;
  std::string_view usual;
  std::string_view naming_ctrl_s;
};

struct TerminalTexts {
  // There is no terminal to open; `reason` names the device and the system's error.
  std::string (*no_terminal)(std::string_view reason) = nullptr;
  // The terminal type, by name, cannot draw a full screen, or cannot move its cursor anywhere.
  std::string (*cannot_draw)(std::string_view terminal_type) = nullptr;
  std::string (*cannot_address)(std::string_view terminal_type) = nullptr;
  // This system has no description of the terminal type, and none of its family stands in;
  // `package`, where not empty, is the Debian package that holds the type's own.
  std::string (*no_description)(std::string_view terminal_type, std::string_view package) = nullptr;
  // Said once the form is over: the description `stand_in` stood in for the type's own, which
  // this system lacks. One or more lines, the last without its line end.
  std::string (*stood_in)(std::string_view terminal_type, std::string_view stand_in,
                          std::string_view package) = nullptr;
  // The terminal type's way back is too long to be kept ready for a crash.
  std::string (*cannot_leave)(std::string_view terminal_type) = nullptr;
  // The notice shown instead of the form while the window is smaller than `minimum`, in versions
  // from the longest to the shortest, in the locale's character set: the first that fits the
  // window is shown, wrapped.
  std::vector<std::string> (*too_small)(GridSize window, GridSize minimum) = nullptr;
  F10Line help_line;
};
