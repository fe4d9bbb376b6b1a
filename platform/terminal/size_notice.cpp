// SPDX-License-Identifier: MIT
#include "platform/terminal/size_notice.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

namespace {

// Greedy wrapping at blanks; a word longer than the width is cut to it.
std::vector<std::string> Wrap(std::string_view text, int width) {
  std::vector<std::string> lines;
  // Leaving here also keeps a negative width from turning into a huge size_t.
  if (width <= 0) return lines;
  const auto line_width = static_cast<std::size_t>(width);
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    // Without another blank, find gives npos and min makes it the text's end; start then passes
    // the end and the loop stops.
    const std::size_t blank = std::min(text.find(' ', start), text.size());
    std::string_view word = text.substr(start, blank - start);
    start = blank + 1;
    if (word.empty()) continue;
    word = word.substr(0, line_width);
    // The 1 is the joining blank: at width 10, words of 5 and 4 share a line (5 + 1 + 4), while 5
    // and 5 need two.
    if (!line.empty() && line.size() + 1 + word.size() > line_width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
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
  // Wrapping drops only blanks, so a smaller count of the rest means that Wrap cut a word.
  return kept == NonBlanks(text);
}

}  // namespace

// The first text that fits whole wins, so their order is the order of preference. If none fits,
// the last one's lines are kept, as many as the window has rows.
std::vector<std::string> WrapNotice(const std::vector<std::string>& texts, GridSize window) {
  std::vector<std::string> lines;
  for (const auto& text : texts) {
    lines = Wrap(text, window.columns);
    if (Fits(lines, text, window.rows)) return lines;
  }
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(window.rows, 0))));
  return lines;
}
