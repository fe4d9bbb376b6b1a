// SPDX-License-Identifier: MIT
// Code page 866 bytes as the terminal's character set writes them.
#pragma once

#include <array>
#include <string>

using GlyphTable = std::array<std::string, 256>;

GlyphTable Utf8Glyphs();
// In LC_CTYPE's character set (UTF-8, KOI8-R, ...); a glyph it lacks becomes "?".
GlyphTable LocaleGlyphs();
