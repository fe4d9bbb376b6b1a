// SPDX-License-Identifier: MIT
#include "unreported_size.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace {

// Larger than any screen, and far from overflowing the arithmetic that places the window.
constexpr int kLargestSize = 10'000;

std::optional<int> PositiveNumber(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view text = value;
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that is no digit, so "80x" parses as 80 and only the
  // end check refuses it; a number too big for int comes back as an error.
  if (error != std::errc{} || end != text.data() + text.size() || number <= 0 ||
      number > kLargestSize) {
    return std::nullopt;
  }
  return number;
}

// A value above the limit is passed over, not cut down to it: COLUMNS=20000 with an entry of 132
// gives 132.
int OneSize(const char* environment_value, int entry_value, int pc_value) {
  if (const auto number = PositiveNumber(environment_value)) return *number;
  return entry_value > 0 && entry_value <= kLargestSize ? entry_value : pc_value;
}

}  // namespace

GridSize UnreportedSize(const TerminalCaps& caps, const char* lines_value,
                        const char* columns_value) {
  // Columns go first here, though the parameters take lines first.
  return {OneSize(columns_value, caps.entry_columns, kScreenColumns),
          OneSize(lines_value, caps.entry_rows, kScreenRows)};
}
