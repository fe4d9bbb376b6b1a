// SPDX-License-Identifier: MIT
// The terminal's answer to "where is the cursor" (CPR: Esc [ row ; column R), read only while
// the program waits for one: the same bytes are a modified F3 on many terminals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct CursorPosition {
  int row = 0;  // 1-based, as the terminal says it
  int column = 0;
  friend constexpr bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

enum class PositionReportOutcome : std::uint8_t {
  kReport,    // `consumed` bytes are the answer
  kNeedMore,  // the input is the start of one; wait for more bytes
  kNone,      // the input does not start with one
};

struct PositionReportResult {
  PositionReportOutcome outcome = PositionReportOutcome::kNone;
  std::size_t consumed = 0;
  CursorPosition report;
};

// Reads a position report from the front of `input`; a start is kNeedMore only while
// `more_may_follow`.
PositionReportResult ReadPositionReport(std::span<const std::uint8_t> input, bool more_may_follow);
