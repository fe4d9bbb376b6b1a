// SPDX-License-Identifier: MIT
#include "size_notice.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <string_view>
#include <utility>

namespace {

// The bytes of the character that `text` starts with, in the locale's character set; a byte
// that starts none counts as a character of its own.
std::size_t FirstCharacterBytes(std::string_view text) {
  std::mbstate_t state{};
  const std::size_t length = std::mbrlen(text.data(), text.size(), &state);
  return length == 0 || length > text.size() ? 1 : length;
}

// The first `count` characters of `word` (all of it when shorter), and how many there are.
std::pair<std::string_view, std::size_t> FirstCharacters(std::string_view word, std::size_t count) {
  std::size_t bytes = 0;
  std::size_t characters = 0;
  while (bytes < word.size() && characters < count) {
    bytes += FirstCharacterBytes(word.substr(bytes));
    ++characters;
  }
  return {word.substr(0, bytes), characters};
}

// Greedy wrapping at blanks, counting characters; a word longer than the width is cut to it.
std::vector<std::string> Wrap(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  const auto line_width = static_cast<std::size_t>(width);
  std::string line;
  std::size_t line_characters = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t blank = std::min(text.find(' ', start), text.size());
    const auto [word, characters] = FirstCharacters(text.substr(start, blank - start), line_width);
    start = blank + 1;
    if (word.empty()) continue;
    if (!line.empty() && line_characters + 1 + characters > line_width) {
      lines.push_back(line);
      line.clear();
      line_characters = 0;
    }
    if (!line.empty()) {
      line += ' ';
      ++line_characters;
    }
    line += word;
    line_characters += characters;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::ptrdiff_t NonBlanks(std::string_view text) {
  return std::ranges::count_if(text, [](char character) { return character != ' '; });
}

// Every line in the window and no word cut.
bool Fits(const std::vector<std::string>& lines, std::string_view text, int rows) {
  if (std::cmp_greater(lines.size(), rows)) return false;
  std::ptrdiff_t kept = 0;
  for (const auto& line : lines) kept += NonBlanks(line);
  return kept == NonBlanks(text);
}

}  // namespace

std::vector<std::string> WrapNotice(const std::vector<std::string>& texts, GridSize window) {
  std::vector<std::string> lines;
  for (const auto& text : texts) {
    lines = Wrap(text, window.columns);
    if (Fits(lines, text, window.rows)) return lines;
  }
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(window.rows, 0))));
  return lines;
}
