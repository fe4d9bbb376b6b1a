// SPDX-License-Identifier: MIT
// When the next frame may go out: held back for one reason at a time (the first screen waiting
// for the repeat probe's answer, a storm of resizes), every reason read on one clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "terminal/frame/repeat_probe.h"
#include "terminal/frame/resize_pacing.h"

class FramePacing {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Hold : std::uint8_t { kNone, kRepeatAnswer, kResize };

  // The repeat probe's question went out at `now` (when `asked`).
  void Start(bool asked, Clock::time_point now) { probe_.Start(asked, now); }
  // Why the next frame waits at `now`, if it does.
  Hold HeldBy(Clock::time_point now) const;
  // How long until the reason to hold a frame back runs out; none when nothing is held.
  std::optional<std::chrono::milliseconds> TimeToRelease(Clock::time_point now) const;

  void Resized(Clock::time_point now) { resizes_.Resized(now); }
  void Drawn() { resizes_.Drawn(); }
  // The repeat probe's answer (a position report): whether it proves the repeat.
  bool RepeatAnswered(const TerminalAnswer& report) { return probe_.Answered(report); }
  // Nothing is held any more: the program is leaving, and its last screen goes out now.
  void Release();

 private:
  RepeatProbe probe_;
  ResizePacing resizes_;
};
