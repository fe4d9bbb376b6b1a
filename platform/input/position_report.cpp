// SPDX-License-Identifier: MIT
#include "platform/input/position_report.h"

namespace {

constexpr std::uint8_t kEscape = 0x1B;
// Rows and columns beyond any terminal: a longer number is no answer.
constexpr int kLargestPlace = 9999;

struct Number {
  int value = 0;
  std::size_t end = 0;  // the index after its digits
};

// Reading stops once the value passes kLargestPlace, so a long run of digits cannot overflow int:
// the most it can reach is 99999. With no digit at `at`, `end` stays equal to `at`, which the
// caller takes as a missing number.
Number DigitsFrom(std::span<const std::uint8_t> input, std::size_t at) {
  Number number{.value = 0, .end = at};
  while (number.end < input.size() && input[number.end] >= '0' && input[number.end] <= '9' &&
         number.value <= kLargestPlace) {
    number.value = number.value * 10 + (input[number.end] - '0');
    ++number.end;
  }
  return number;
}

}  // namespace

PositionReportResult ReadPositionReport(std::span<const std::uint8_t> input, bool more_may_follow) {
  const PositionReportResult none;
  PositionReportResult unfinished;
  // Without more to come, `unfinished` stays kNone, the same as `none`.
  if (more_may_follow) unfinished.outcome = PositionReportOutcome::kNeedMore;
  if (input.empty() || input[0] != kEscape) return none;
  if (input.size() < 2) return unfinished;
  if (input[1] != '[') return none;
  const Number row = DigitsFrom(input, 2);
  // Digits that reach the end of the input may go on, and input[row.end] below needs this check
  // first.
  if (row.end == input.size()) return unfinished;
  if (row.end == 2 || input[row.end] != ';' || row.value > kLargestPlace) return none;
  const Number column = DigitsFrom(input, row.end + 1);
  if (column.end == input.size()) return unfinished;
  if (column.end == row.end + 1 || input[column.end] != 'R' || column.value > kLargestPlace) {
    return none;
  }
  // For Esc [ 12;5R the row ends at index 4 and the column at 6, so 7 bytes are consumed.
  return {.outcome = PositionReportOutcome::kReport,
          .consumed = column.end + 1,
          .report = {.row = row.value, .column = column.value}};
}
