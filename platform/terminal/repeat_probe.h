// SPDX-License-Identifier: MIT
// Whether the terminal repeats the form's glyphs right (REP), found out at start: it draws a
// frame glyph and a repeat of it at the top left, which the first screen clears, and asks where
// the cursor went. A description's `rep` is no proof: many terminals that call themselves xterm
// ignore REP, and some repeat only ASCII right.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/input/position_report.h"
#include "platform/terminal/glyph_table.h"
#include "platform/terminal/terminal_caps.h"

class RepeatProbe {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the first screen waits for the answer: a local terminal answers within a
  // millisecond, a modem line within a few dozen.
  static constexpr std::chrono::milliseconds kPatience{100};

  // The probe's bytes, and the wait for its answer from `now`; empty where the terminal cannot
  // be asked (its description has no cursor position report).
  std::string Start(const TerminalCaps& caps, const GlyphTable& glyphs, Clock::time_point now);
  // Whether the first screen still waits for the answer.
  bool Waiting(Clock::time_point now) const { return waiting_ && now < deadline_; }
  std::optional<std::chrono::milliseconds> TimeToGiveUp(Clock::time_point now) const;
  // The answer: whether it proves the repeat. The wait is over either way.
  bool Answered(const CursorPosition& report);
  // No answer in time: no repeat.
  void GiveUp() { waiting_ = false; }

 private:
  bool waiting_ = false;
  Clock::time_point deadline_{};
};
