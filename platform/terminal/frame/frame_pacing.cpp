// SPDX-License-Identifier: MIT
#include "terminal/frame/frame_pacing.h"

#include <algorithm>

// Combines the repeat probe's wait and the resize wait into one answer, the probe named first when
// both hold.
FramePacing::Hold FramePacing::HeldBy(Clock::time_point now) const {
  if (probe_.Waiting(now)) return Hold::kRepeatAnswer;
  if (resizes_.Holding(now)) return Hold::kResize;
  return Hold::kNone;
}

std::optional<std::chrono::milliseconds> FramePacing::TimeToRelease(Clock::time_point now) const {
  const auto probe = probe_.TimeToGiveUp(now);
  const auto resize = resizes_.TimeToDue(now);
  // The sooner wait wins: 40 ms and 90 ms give 40, though the other may still hold then.
  if (probe && resize) return std::min(*probe, *resize);
  return probe ? probe : resize;
}

void FramePacing::Release() {
  probe_.GiveUp();
  resizes_ = {};
}
