// SPDX-License-Identifier: MIT
// The cursor the program draws itself where the terminal's own may not show on the fields: the
// cell under it as a block in the cell's text colour, its character in the cell's background.
#pragma once

#include "console/screen.h"
#include "terminal/description/cursor_look.h"
#include "terminal/description/known_terminals.h"
#include "terminal/description/terminal_caps.h"
#include "terminal/description/terminal_colors.h"

// True once every answer is in and the cursor's colour can be neither set nor given back: the
// terminal said no colour and its entry has no reset for one (Cr). Its own cursor then keeps a
// colour of its own, which may be the field's. True also for a known terminal whose own cursor
// keeps one shape, and false for one whose own shapes take the cell's colour (the Linux
// console). Never in monochrome, where the fields are drawn in the terminal's own colours, on
// which its cursor shows.
bool DrawsCursor(const TerminalCaps& caps, const CursorLook& look, ColorDepth depth,
                 const TerminalNeeds& needs);

// The drawn block on a cell of `attribute`: behind, the cell's own text colour, bright ones
// included where the terminal has sixteen colours or more (a PC background has no bright bit,
// a terminal's has); with eight, the same colour without its bright half, the nearest of the
// eight (bright yellow's is yellow). In front, the cell's background; the blink stays.
TerminalStyle DrawnBlockStyle(std::uint8_t attribute, ColorDepth depth);
