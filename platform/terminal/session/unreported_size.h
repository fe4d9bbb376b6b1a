// SPDX-License-Identifier: MIT
// The size to draw for when the terminal reports none (0 x 0: a serial line, a door, a pty
// nobody sized).
#pragma once

#include "console/screen_window.h"
#include "terminal/description/terminal_caps.h"

// Each of the two from the environment (LINES, COLUMNS) where it holds a positive number, else
// from the terminal's entry, else the PC's 80 x 25.
GridSize UnreportedSize(const TerminalCaps& caps, const char* lines_value,
                        const char* columns_value);
