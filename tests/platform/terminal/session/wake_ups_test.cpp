// SPDX-License-Identifier: MIT
// The terminal's one wait: what wakes it, and what it leaves out.
#include "terminal/session/wake_ups.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "terminal/session/terminal_signals.h"

namespace {

using namespace std::chrono_literals;

// A pipe that closes itself.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(ends), 0); }
  ~Pipe() {
    close(ends[0]);
    close(ends[1]);
  }
  // A copy would close the same two descriptors a second time, when their numbers could already
  // belong to other files.
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int ends[2] = {-1, -1};
};

class WakeUpsTest : public testing::Test {
 protected:
  // SIGWINCH is ignored by default, so without the handlers raising it would wake nothing.
  void SetUp() override { ASSERT_TRUE(InstallTerminalSignals()); }
  void TearDown() override { RemoveTerminalSignals(); }
};

TEST_F(WakeUpsTest, WakesForKeysRoomOrASignalAndSaysWhich) {
  Pipe keys;
  Pipe output;
  const auto woken_by = [&](bool typed, int output_fd) {
    if (typed) {
      EXPECT_EQ(write(keys.ends[1], "k", 1), 1);
    }
    // With no time to wait, whatever should wake it must be there before the call.
    return WaitForWakeUp(keys.ends[0], output_fd, 0ms);
  };

  WakeUps woken = woken_by(false, -1);
  EXPECT_FALSE(woken.keys || woken.signal || woken.output || woken.failed) << "nothing came";

  woken = woken_by(true, -1);
  EXPECT_TRUE(woken.keys);
  EXPECT_FALSE(woken.output) << "the terminal's room is left out unless asked for";

  char byte = 0;
  // Takes the key out again, as an unread byte would keep the pipe readable and set keys in the
  // next wait too.
  ASSERT_EQ(read(keys.ends[0], &byte, 1), 1);
  woken = woken_by(false, output.ends[1]);
  EXPECT_TRUE(woken.output);
  EXPECT_FALSE(woken.keys);

  // The handler has run by the time raise returns, so the wait finds the signal at once.
  raise(SIGWINCH);
  woken = woken_by(false, -1);
  EXPECT_TRUE(woken.signal);
  EXPECT_TRUE(PopTerminalSignal(TerminalSignal::kResize));
  DrainWakeUps();
  EXPECT_FALSE(woken_by(false, -1).signal) << "drained";
}

}  // namespace
