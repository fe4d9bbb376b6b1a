// SPDX-License-Identifier: MIT
#include "terminal/frame/final_words.h"

#include <cstdint>

namespace {

// Builds the text line by line, taking each byte's output from the caller's glyph table; newlines
// stay outside the colour.
void AppendLine(std::string& text, std::string_view line, WordsColor color,
                const GlyphTable& glyphs) {
  if (line.empty()) return;
  text += color.set;
  // Without the cast, a signed char such as 0x80 would index at -128, before the table.
  for (const char byte : line) text += glyphs[static_cast<std::uint8_t>(byte)];
  if (!color.set.empty()) text += color.reset;
}

}  // namespace

std::string FinalWordsText(std::string_view words, const GlyphTable& glyphs, WordsColor color) {
  std::string text;
  while (!words.empty()) {
    const auto line_end = words.find('\n');
    AppendLine(text, words.substr(0, line_end), color, glyphs);
    if (line_end == std::string_view::npos) break;
    text.push_back('\n');
    words.remove_prefix(line_end + 1);
  }
  return text;
}
