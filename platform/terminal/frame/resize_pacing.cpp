// SPDX-License-Identifier: MIT
#include "terminal/frame/resize_pacing.h"

#include <algorithm>

void ResizePacing::Resized(Clock::time_point now) {
  if (!waiting_) first_ = now;
  waiting_ = true;
  last_ = now;
}

bool ResizePacing::Due(Clock::time_point now) const {
  return waiting_ && (now - last_ >= kQuiet || now - first_ >= kInterval);
}

std::optional<std::chrono::milliseconds> ResizePacing::TimeToDue(Clock::time_point now) const {
  // Once due, the redraw waits only for the terminal to take what it has, which poll watches.
  if (!waiting_ || Due(now)) return std::nullopt;
  return std::chrono::ceil<std::chrono::milliseconds>(std::min(last_ + kQuiet, first_ + kInterval) -
                                                      now);
}
