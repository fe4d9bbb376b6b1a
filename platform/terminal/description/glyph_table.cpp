// SPDX-License-Identifier: MIT
#include "terminal/description/glyph_table.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string>

#include "console/cp866.h"
#include "console/utf8.h"

// A glyph too long is refused whole, leaving the byte with size 0 and not a character cut in the
// middle.
bool GlyphTable::Set(std::size_t byte, std::string_view glyph) {
  bytes_[byte] = {};
  const bool fits = glyph.size() <= kLongest;
  sizes_[byte] = fits ? static_cast<std::uint8_t>(glyph.size()) : 0;
  if (fits) std::copy(glyph.begin(), glyph.end(), bytes_[byte].begin());
  return fits;
}

GlyphTable Utf8Glyphs() {
  GlyphTable glyphs;
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    std::string glyph;
    AppendUtf8(glyph, kCp866Glyphs[byte]);
    glyphs.Set(byte, glyph);
  }
  return glyphs;
}

// wcrtomb follows the LC_CTYPE in force now, so setlocale has to come before this call; a table
// already made does not follow a later change.
GlyphTable LocaleGlyphs() {
  GlyphTable glyphs;
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    char bytes[MB_LEN_MAX];
    // A fresh state for each byte: a failed conversion leaves the state unspecified, and no shift
    // carries over from one glyph to the next.
    std::mbstate_t state{};
    const std::size_t size = std::wcrtomb(bytes, static_cast<wchar_t>(kCp866Glyphs[byte]), &state);
    // A glyph longer than a glyph's room, which no character set in use has, is one it lacks.
    const bool lacked = size == static_cast<std::size_t>(-1) || size == 0 ||
                        !glyphs.Set(byte, std::string_view(bytes, size));
    // Also fills the slot that a refused Set has just emptied.
    if (lacked) glyphs.Set(byte, "?");
  }
  return glyphs;
}
