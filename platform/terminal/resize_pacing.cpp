// SPDX-License-Identifier: MIT
#include "platform/terminal/resize_pacing.h"

#include <algorithm>

void ResizePacing::Resized(Clock::time_point now) {
  // Kept from the burst's first resize, so that resizes that keep coming cannot put off Due beyond
  // kInterval.
  if (!waiting_) first_ = now;
  waiting_ = true;
  last_ = now;
}

bool ResizePacing::Due(Clock::time_point now) const {
  return waiting_ && (now - last_ >= kQuiet || now - first_ >= kInterval);
}

std::optional<std::chrono::milliseconds> ResizePacing::TimeToDue(Clock::time_point now) const {
  if (!waiting_) return std::nullopt;
  const Clock::time_point due = std::min(last_ + kQuiet, first_ + kInterval);
  // Rounded up, as a wait cut short would end before Due holds; zero, not negative, once overdue.
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(due - now),
                  std::chrono::milliseconds{0});
}
