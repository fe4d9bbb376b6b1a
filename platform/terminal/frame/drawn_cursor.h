// SPDX-License-Identifier: MIT
// The cursor the program draws itself where the terminal's own may not show on the fields: the
// cell under it in its colours swapped, as a block in the cell's text colour.
#pragma once

#include "platform/console/screen.h"
#include "platform/terminal/description/cursor_look.h"
#include "platform/terminal/description/known_terminals.h"
#include "platform/terminal/description/terminal_caps.h"
#include "platform/terminal/description/terminal_colors.h"

// True once every answer is in and the cursor's colour can be neither set nor given back: the
// terminal said no colour and its entry has no reset for one (Cr). Its own cursor then keeps a
// colour of its own, which may be the field's. True also for a known terminal whose own cursor
// keeps one shape, and false for one whose own shapes take the cell's colour (the Linux
// console). Never in monochrome, where the fields are drawn in the terminal's own colours, on
// which its cursor shows.
bool DrawsCursor(const TerminalCaps& caps, const CursorLook& look, ColorDepth depth,
                 const TerminalNeeds& needs);

// `screen` with the cell under its cursor in swapped colours, where the cursor is shown.
Screen WithDrawnCursor(const Screen& screen);
