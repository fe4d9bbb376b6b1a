// SPDX-License-Identifier: MIT
// Why a frame waits: the first screen for the repeat probe's answer, then a storm of resizes;
// and when the wait runs out, on one clock.
#include "terminal/frame/frame_pacing.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Hold = FramePacing::Hold;

TEST(FramePacing, HoldsForTheProbeFirstThenTheResizeAndWakesAtTheNearerEnd) {
  const FramePacing::Clock::time_point start{};
  FramePacing pacing;
  pacing.Start(true, start);
  pacing.Resized(start + 150ms);
  EXPECT_EQ(pacing.HeldBy(start + 160ms), Hold::kRepeatAnswer);
  EXPECT_EQ(pacing.TimeToRelease(start + 160ms), 40ms) << "the probe gives up before the quiet";
  EXPECT_EQ(pacing.HeldBy(start + 210ms), Hold::kResize);
  EXPECT_EQ(pacing.TimeToRelease(start + 210ms), 40ms);
  EXPECT_EQ(pacing.HeldBy(start + 260ms), Hold::kNone);

  pacing.Resized(start + 300ms);
  pacing.Release();
  EXPECT_EQ(pacing.HeldBy(start + 300ms), Hold::kNone);
  EXPECT_EQ(pacing.TimeToRelease(start + 300ms), std::nullopt);
}

TEST(FramePacing, NothingHoldsWhereTheProbeWasNotAsked) {
  FramePacing pacing;
  pacing.Start(false, {});
  EXPECT_EQ(pacing.HeldBy({}), Hold::kNone);
  EXPECT_EQ(pacing.TimeToRelease({}), std::nullopt);
}

}  // namespace
