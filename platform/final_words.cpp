/*
 * Turns code page 866 text into UTF-8 line by line. The splitting loop copies each '\n' itself and
 * hands the bytes between to a helper, which puts the colour and its reset around them, so both
 * stay inside the line.
 */
#include "platform/final_words.h"

#include <cstdint>

#include "platform/cp866.h"

namespace {

constexpr std::string_view kResetSgr = "\x1b[0m";

void AppendUtf8(std::string& text, char32_t code_point) {
  auto put = [&](unsigned value) { text.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

void AppendLine(std::string& text, std::string_view line, std::string_view sgr) {
  if (line.empty()) return;
  text += sgr;
  // Without the cast, bytes from 0x80 up would be negative indexes where char is signed.
  for (const char byte : line) AppendUtf8(text, kCp866Glyphs[static_cast<std::uint8_t>(byte)]);
  if (!sgr.empty()) text += kResetSgr;
}

}  // namespace

std::string FinalWordsText(std::string_view words, std::string_view sgr) {
  std::string text;
  while (!words.empty()) {
    const auto line_end = words.find('\n');
    AppendLine(text, words.substr(0, line_end), sgr);
    // The last piece gets no '\n' the input lacked: "a\nb" stays two lines without a final line
    // end.
    if (line_end == std::string_view::npos) break;
    text.push_back('\n');
    words.remove_prefix(line_end + 1);
  }
  return text;
}
