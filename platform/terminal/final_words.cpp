// SPDX-License-Identifier: MIT
#include "platform/terminal/final_words.h"

#include <climits>
#include <cstdint>
#include <cwchar>

#include "platform/console/cp866.h"
#include "platform/console/utf8.h"

namespace {

// Turns code page 866 text into output bytes line by line: FinalWordsText splits at '\n',
// AppendLine adds the colour and maps each byte to a glyph, and the charset picks the encoder.
constexpr std::string_view kResetSgr = "\x1b[0m";

void AppendInLocale(std::string& text, char32_t code_point) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t size = std::wcrtomb(bytes, static_cast<wchar_t>(code_point), &state);
  // On failure wcrtomb leaves nothing usable in `bytes`, and -1 taken as a length would read far
  // past it.
  if (size == static_cast<std::size_t>(-1)) {
    text.push_back('?');
  } else {
    text.append(bytes, size);
  }
}

void AppendLine(std::string& text, std::string_view line, std::string_view sgr,
                WordsCharset charset) {
  if (line.empty()) return;
  text += sgr;
  for (const char byte : line) {
    const char32_t glyph = kCp866Glyphs[static_cast<std::uint8_t>(byte)];
    if (charset == WordsCharset::kUtf8) {
      AppendUtf8(text, glyph);
    } else {
      AppendInLocale(text, glyph);
    }
  }
  if (!sgr.empty()) text += kResetSgr;
}

}  // namespace

std::string FinalWordsText(std::string_view words, std::string_view sgr, WordsCharset charset) {
  std::string text;
  while (!words.empty()) {
    const auto line_end = words.find('\n');
    AppendLine(text, words.substr(0, line_end), sgr, charset);
    // A last line without '\n' gets none added. Going on would loop forever: npos + 1 wraps to 0,
    // so nothing would be removed.
    if (line_end == std::string_view::npos) break;
    text.push_back('\n');
    words.remove_prefix(line_end + 1);
  }
  return text;
}
