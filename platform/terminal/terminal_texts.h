// What the terminal says about the screen it shows: the program's own words, given to it when
// the terminal is opened.
#pragma once

#include <string>
#include <string_view>

struct TerminalTexts {
  // There is no terminal to open; `reason` names the device and the system's error.
  std::string (*no_terminal)(std::string_view reason) = nullptr;
  // The terminal type, by name, cannot draw a full screen, or cannot move its cursor anywhere.
  std::string (*cannot_draw)(std::string_view terminal_type) = nullptr;
  std::string (*cannot_address)(std::string_view terminal_type) = nullptr;
  // The notice shown while the terminal is smaller than the screen: its size and the screen's.
  std::string (*too_small)(int columns, int rows, int needed_columns, int needed_rows) = nullptr;
};
