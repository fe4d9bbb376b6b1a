// SPDX-License-Identifier: MIT
#include "platform/terminal/description/glyph_table.h"

#include <climits>
#include <cwchar>

#include "platform/console/cp866.h"
#include "platform/console/utf8.h"

GlyphTable Utf8Glyphs() {
  GlyphTable glyphs(kGlyphCount);
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte)
    AppendUtf8(glyphs[byte], kCp866Glyphs[byte]);
  return glyphs;
}

GlyphTable LocaleGlyphs() {
  GlyphTable glyphs(kGlyphCount);
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t size = std::wcrtomb(bytes, static_cast<wchar_t>(kCp866Glyphs[byte]), &state);
    glyphs[byte] = size == static_cast<std::size_t>(-1) || size == 0 ? std::string("?")
                                                                     : std::string(bytes, size);
  }
  return glyphs;
}
