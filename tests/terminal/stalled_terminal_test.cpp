// A terminal that stops reading (a stalled link, a paused pane): the program never waits for
// it, so a signal to end still ends it, at once, with the terminal's modes put back.
#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/terminal/pty_terminal.h"
#include "tests/terminal/vorn_session.h"

namespace {

using namespace std::chrono_literals;

struct Stop {
  const char* name;
  int signal_number;
  int exit_status;
};

class StalledTerminalTest : public VornTest, public testing::WithParamInterface<Stop> {};

// Each resize makes the program draw the whole form again (3 KB and more); nobody reads. A
// hundred of them are far more than a pty holds (its reader's 4 KB and 64 KB in flight).
void FillTheTerminal(PtyTerminal& vorn) {
  for (int resize = 0; resize < 100; ++resize) {
    vorn.Resize(resize % 2 == 0 ? 100 : 90, 30);
    std::this_thread::sleep_for(5ms);
  }
}

TEST_P(StalledTerminalTest, SignalEndsTheProgramWhileNobodyReads) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  FillTheTerminal(vorn);
  ASSERT_GE(vorn.UnreadBytes(), 4095) << "the terminal never filled up";

  vorn.Signal(GetParam().signal_number);
  // Generous for a loaded machine; a program stuck in write would never end at all.
  ASSERT_TRUE(vorn.WaitForExitUnread(3s));
  EXPECT_EQ(vorn.exit_status(), GetParam().exit_status);
  EXPECT_EQ(DescribeModes(vorn.ModesNow()), DescribeModes(vorn.modes_before_start()));
  EXPECT_FALSE(Exists(kSubmissionFileName));
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledTerminalTest,
                         testing::Values(Stop{"Sigterm", SIGTERM, 143}, Stop{"Sighup", SIGHUP, 129},
                                         Stop{"Sigint", SIGINT, 255}),
                         [](const testing::TestParamInfo<Stop>& info) { return info.param.name; });

// Leaving the closing message, the program waits for the terminal to take its last screen; a
// Ctrl-C typed meanwhile still ends that wait.
class StalledLeavingTest : public VornTest {};

TEST_F(StalledLeavingTest, TypedCtrlCEndsTheWaitForTheLastScreen) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kF10);
  ASSERT_TRUE(WaitForClosingMessage(vorn));
  FillTheTerminal(vorn);
  ASSERT_GE(vorn.UnreadBytes(), 4095) << "the terminal never filled up";
  vorn.Press(Key::kEnter);
  ASSERT_FALSE(vorn.WaitForExitUnread(300ms)) << "the terminal took everything after all";

  vorn.Press(Key::kCtrlC);
  ASSERT_TRUE(vorn.WaitForExitUnread(3s));
  EXPECT_EQ(DescribeModes(vorn.ModesNow()), DescribeModes(vorn.modes_before_start()));
  EXPECT_TRUE(Exists(kSubmissionFileName));
}

}  // namespace
