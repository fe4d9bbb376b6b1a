// SPDX-License-Identifier: MIT
// Code page 866 bytes as the terminal's character set writes them.
#pragma once

#include <string>
#include <vector>

// One glyph for each byte 0 to 255. Held apart from whoever keeps it, so that handing it on
// moves a pointer rather than 256 strings through the stack.
using GlyphTable = std::vector<std::string>;
inline constexpr std::size_t kGlyphCount = 256;

GlyphTable Utf8Glyphs();
// In LC_CTYPE's character set (UTF-8, KOI8-R, ...); a glyph it lacks becomes "?".
GlyphTable LocaleGlyphs();
