// SPDX-License-Identifier: MIT
// What the terminal says about the screen it shows: the program's own words, given to it when
// the terminal is opened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/screen_window.h"

struct TerminalTexts {
  // There is no terminal to open; `reason` names the device and the system's error.
  std::string (*no_terminal)(std::string_view reason) = nullptr;
  // The terminal type, by name, cannot draw a full screen, or cannot move its cursor anywhere.
  std::string (*cannot_draw)(std::string_view terminal_type) = nullptr;
  std::string (*cannot_address)(std::string_view terminal_type) = nullptr;
  // The notice shown instead of the form while the window is smaller than `minimum`, in versions
  // from the longest to the shortest, in the locale's character set: the first that fits the
  // window is shown, wrapped.
  std::vector<std::string> (*too_small)(GridSize window, GridSize minimum) = nullptr;
};
