// SPDX-License-Identifier: MIT
// The terminal's answer to "where is the cursor" (CPR: Esc [ row ; column R), read only while
// the program waits for one: the same bytes are a modified F3 on many terminals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct CursorReport {
  int row = 0;  // 1-based, as the terminal says it
  int column = 0;
  friend constexpr bool operator==(const CursorReport&, const CursorReport&) = default;
};

enum class CursorReportOutcome : std::uint8_t {
  kReport,    // `consumed` bytes are the answer
  kNeedMore,  // the input is the start of one; wait for more bytes
  kNone,      // the input does not start with one
};

struct CursorReportResult {
  CursorReportOutcome outcome = CursorReportOutcome::kNone;
  std::size_t consumed = 0;
  CursorReport report;
};

// Reads a cursor report from the front of `input`; a start is kNeedMore only while
// `more_may_follow`.
CursorReportResult ReadCursorReport(std::span<const std::uint8_t> input, bool more_may_follow);
