// SPDX-License-Identifier: MIT
#include "console/key_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Drain(KeyQueue& keys) {
  std::string drained;
  while (!keys.Empty()) drained += static_cast<char>(keys.Pop());
  return drained;
}

// The keys decoded while the form cannot be seen are dropped after the fact: those queued
// before stay, in order, with where they came from, wherever in the ring they lie.
TEST(KeyQueueTest, KeepOldestDropsOnlyTheKeysPushedAfter) {
  KeyQueue keys;
  // The ring's end falls between the "a" and the "b" kept.
  for (std::size_t i = 0; i < KeyQueue::kCapacity - 1; ++i) keys.PushOrdinary('-');
  for (std::size_t i = 0; i < KeyQueue::kCapacity - 2; ++i) keys.Pop();
  keys.PushOrdinary('a');
  keys.PushOrdinary('b', KeySource::kPasted);
  const std::size_t queued = keys.Size();
  for (int i = 0; i < 10; ++i) keys.PushOrdinary('x');
  keys.PushExtended(0x44);
  keys.KeepOldest(queued);
  EXPECT_EQ(keys.Size(), 3u);
  EXPECT_EQ(keys.Pop(), '-');
  EXPECT_EQ(keys.Pop(), 'a');
  EXPECT_EQ(keys.FrontSource(), KeySource::kPasted);
  EXPECT_EQ(Drain(keys), "b");
  keys.PushOrdinary('c');
  keys.KeepOldest(5);  // more than it holds: nothing changes
  EXPECT_EQ(Drain(keys), "c");
}

// An emptied queue starts again at its front; what comes next still comes out in order, and a
// whole ring of keys still fits.
TEST(KeyQueueTest, EmptiedQueueTakesAWholeRingInOrder) {
  KeyQueue keys;
  keys.PushOrdinary('a');
  keys.PushOrdinary('b');
  EXPECT_EQ(Drain(keys), "ab");
  std::string pushed;
  for (std::size_t i = 0; i < KeyQueue::kCapacity; ++i) {
    const auto byte = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(keys.PushOrdinary(static_cast<std::uint8_t>(byte)));
    pushed += byte;
  }
  EXPECT_FALSE(keys.PushOrdinary('z'));
  EXPECT_EQ(Drain(keys), pushed);
}

}  // namespace
