// Where the 80 x 25 screen sits in a terminal of any size.
#pragma once

#include <string>

#include "platform/terminal/terminal_texts.h"

struct TerminalLayout {
  bool fits = false;
  int left = 0;  // 0-based terminal column and row of the screen's top-left cell
  int top = 0;
  std::string notice;  // when it does not fit: one line, cut to the terminal's width
};

// Centred when the terminal is large enough; otherwise the texts' notice naming both sizes.
TerminalLayout LayoutFor(int columns, int rows, const TerminalTexts& texts);
