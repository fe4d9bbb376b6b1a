// SPDX-License-Identifier: MIT
// Whether the terminal repeats the form's glyphs right (REP), found out at start: it draws a
// frame glyph and a repeat of it at the start of the second row, which the first screen clears,
// and asks where the cursor went. Not the first row: a position report there is also a key
// (Esc [ 1 ; 3 R is xterm's Alt+F3). A description's `rep` is no proof: many terminals that call
// themselves xterm ignore REP, and some repeat only ASCII right.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "input/terminal_answers.h"
#include "terminal/description/glyph_table.h"
#include "terminal/description/terminal_caps.h"

// The probe's bytes, asked right after entering the alternate screen; empty where the terminal
// cannot be asked (its description has no cursor position report).
std::string RepeatQuestion(const TerminalCaps& caps, const GlyphTable& glyphs);

class RepeatProbe {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the first screen waits for the answer: a local terminal answers within a
  // millisecond; at 2400 bit/s the question (after the alternate screen's 18 bytes) and its
  // answer take about 155 ms on the line.
  static constexpr std::chrono::milliseconds kPatience{200};
  // An answer later than that still turns the repeat on for the screens after. The answers to
  // every question asked at start are read as answers this long at most.
  static constexpr std::chrono::milliseconds kListening{3000};

  // The question went out at `now` (when `asked`).
  void Start(bool asked, Clock::time_point now);
  // Whether the first screen still waits for the answer.
  bool Waiting(Clock::time_point now) const { return answer_due_ && now < asked_ + kPatience; }
  std::optional<std::chrono::milliseconds> TimeToGiveUp(Clock::time_point now) const;
  // The answer (a position report): whether it proves the repeat. The wait is over either way.
  bool Answered(const TerminalAnswer& report);
  // No more waiting: the program is leaving.
  void GiveUp() { answer_due_ = false; }

 private:
  bool answer_due_ = false;
  Clock::time_point asked_{};
};
