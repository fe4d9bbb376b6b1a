// SPDX-License-Identifier: MIT
// Which colours the form is drawn in: the PC's own where the terminal takes direct colour, its
// palette's elsewhere or when asked, none when asked.
#pragma once

#include "terminal/description/terminal_caps.h"
#include "terminal/description/terminal_colors.h"

// The environment's say: each value as getenv gives it, null when unset.
struct ColorEnvironment {
  const char* no_color = nullptr;       // NO_COLOR: set and not empty, no colours at all
  const char* palette = nullptr;        // VORN_PALETTE: "terminal" keeps the terminal's palette
  const char* colorterm = nullptr;      // COLORTERM: truecolor or 24bit, direct colour
  const char* terminal_type = nullptr;  // TERM
};

ColorEnvironment CurrentColorEnvironment();

// Direct colour where the entry says so (RGB, Tc) or COLORTERM does, unless TERM names GNU
// screen, which passes COLORTERM on but misreads direct colour.
ColorDepth ChooseDepth(const TerminalCaps& caps, const ColorEnvironment& environment);
