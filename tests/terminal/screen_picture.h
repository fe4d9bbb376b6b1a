// SPDX-License-Identifier: MIT
// The screen a PtyTerminal shows, drawn as SVG in the PC's colours: a monospace grid of cells,
// each with its background and its glyph, and the cursor where it stands.
#pragma once

#include <string>

#include "pty/pty_terminal.h"

inline constexpr int kPictureCellWidth = 10;
inline constexpr int kPictureCellHeight = 20;

std::string ScreenSvg(const PtyTerminal& terminal);

// The colour a palette index shows in, as "#RRGGBB": the PC's 16 colours in terminal order.
std::string PictureColour(int palette_index);
