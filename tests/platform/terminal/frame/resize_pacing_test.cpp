// SPDX-License-Identifier: MIT
// When a resize's redraw may go out: once the resizes stop, and at most once a second while they
// keep coming.
#include "terminal/frame/resize_pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = ResizePacing::Clock;

// Resizes at the given milliseconds, then the moments the redraw would go out, drawing each time
// it is due, looking every 10 ms.
std::vector<int> RedrawsOf(const std::vector<int>& resizes, int until) {
  ResizePacing pacing;
  const Clock::time_point start{};
  std::vector<int> redraws;
  std::size_t next = 0;
  for (int ms = 0; ms <= until; ms += 10) {
    while (next < resizes.size() && resizes[next] == ms) {
      pacing.Resized(start + std::chrono::milliseconds(ms));
      ++next;
    }
    if (pacing.Due(start + std::chrono::milliseconds(ms))) {
      redraws.push_back(ms);
      pacing.Drawn();
    }
  }
  return redraws;
}

TEST(ResizePacing, OneResizeIsDrawnOnceItIsQuiet) {
  EXPECT_EQ(RedrawsOf({0}, 1000), (std::vector<int>{100}));
  ResizePacing pacing;
  EXPECT_FALSE(pacing.Holding(Clock::time_point{}));
  EXPECT_EQ(pacing.TimeToDue(Clock::time_point{}), std::nullopt);
  pacing.Resized(Clock::time_point{});
  EXPECT_TRUE(pacing.Holding(Clock::time_point{} + 40ms));
  EXPECT_EQ(pacing.TimeToDue(Clock::time_point{} + 40ms), 60ms);
  // Due, it needs no wake-up: a terminal that has not taken the last screen must not make the
  // wait spin.
  EXPECT_TRUE(pacing.Due(Clock::time_point{} + 100ms));
  EXPECT_EQ(pacing.TimeToDue(Clock::time_point{} + 100ms), std::nullopt);
}

TEST(ResizePacing, StormIsDrawnOnceASecondAndOnceAfterItsLastResize) {
  std::vector<int> storm;  // 40 resizes in 2 s
  for (int ms = 0; ms < 2000; ms += 50) storm.push_back(ms);
  EXPECT_EQ(RedrawsOf(storm, 4000), (std::vector<int>{1000, 2050}));
  // A pause longer than the quiet time ends one storm and lets the next be drawn on its own.
  EXPECT_EQ(RedrawsOf({0, 50, 300, 350}, 1000), (std::vector<int>{150, 450}));
}

}  // namespace
