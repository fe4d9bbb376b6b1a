// SPDX-License-Identifier: MIT
// A terminal that stops reading (a stalled link, a paused pane): the program never waits for
// it, so a signal to end still ends it, at once, with the terminal's modes put back.
#include <signal.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "vorn_session.h"

namespace {

using namespace std::chrono_literals;

// The start of xterm's rmcup: the one part of the leaving sequence that nothing else sends.
constexpr std::string_view kMainScreen = "\x1b[?1049l";
// libvterm's cursor as it answers the questions at start: a blinking block (1, given back as
// 0), mode 12 set.
constexpr std::string_view kCursorAsFound = "\x1b[0 q\x1b[?12h";

int TimesIn(const std::string& bytes, std::string_view part) {
  int times = 0;
  for (auto at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + 1)) {
    ++times;
  }
  return times;
}

bool WaitForState(pid_t pid, char state) {
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (StateOf(pid).state != state) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Polls `condition` until it has held `times` in a row.
testing::AssertionResult WaitUntil(std::string_view what, const std::function<bool()>& condition,
                                   int times = 1) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  for (int held = 0; held < times; held = condition() ? held + 1 : 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      return testing::AssertionFailure() << "never " << what;
    }
    std::this_thread::sleep_for(10ms);
  }
  return testing::AssertionSuccess();
}

// Each resize that no other follows for a while makes the program draw the whole form again
// (1.5 KB and more); nobody reads. Sixty of them are far more than a pty holds. The terminal is
// full once the program waits in poll and what it has sent stops growing: the rest waits in the
// program.
testing::AssertionResult FillTheTerminal(PtyTerminal& vorn) {
  for (int resize = 0; resize < 60; ++resize) {
    vorn.Resize(resize % 2 == 0 ? 100 : 90, 30);
    std::this_thread::sleep_for(120ms);  // the program's quiet time after a resize, and some
  }
  int unread = -1;
  return WaitUntil(
      "filled the terminal",
      [&vorn, &unread] {
        const int before = std::exchange(unread, vorn.UnreadBytes());
        return PollWaitOf(vorn.pid()).polling && unread > 0 && unread == before;
      },
      3);
}

// The program has read every key sent and waits, with no timeout, for the terminal to take the
// bytes it has left: every key wait of the form has a timeout, for the clock.
testing::AssertionResult WaitsForTheTerminal(const PtyTerminal& vorn) {
  return WaitUntil("waited for the terminal", [&vorn] {
    const PollWait wait = PollWaitOf(vorn.pid());
    return wait.polling && !wait.timed && vorn.UnreadInput() == 0;
  });
}

struct Stop {
  const char* name;
  const char* keys;  // pressed once the terminal is full, before the signal
  int signal_number;
  int exit_status;
  const char* words;  // written once the terminal is given back
};

void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }

class StalledTerminalTest : public VornTest, public testing::WithParamInterface<Stop> {};

TEST_P(StalledTerminalTest, SignalEndsTheProgramWhileNobodyReads) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  ASSERT_TRUE(FillTheTerminal(vorn));
  if (*GetParam().keys != '\0') {
    vorn.Send(GetParam().keys);
    // A lone Esc is taken as the key once its timer has run out; its ending then waits.
    ASSERT_TRUE(WaitsForTheTerminal(vorn));
    ASSERT_TRUE(vorn.running());
  }

  vorn.Signal(GetParam().signal_number);
  // Generous for a loaded machine; a program stuck in write would never end at all.
  ASSERT_TRUE(vorn.WaitForExitUnread(3s));
  EXPECT_EQ(vorn.exit_status(), GetParam().exit_status);
  EXPECT_EQ(DescribeModes(vorn.ModesNow()), DescribeModes(vorn.modes_before_start()));
  EXPECT_EQ(TimesIn(vorn.Received(), kMainScreen), 1);
  const std::string& received = vorn.Received();
  // The leaving sequence ends with the cursor's shape and blinking put back as the terminal
  // answered at start, and the words come last.
  EXPECT_TRUE(received.ends_with(std::string(kMainScreen) + "\x1b[23;0;0t" +
                                 std::string(kCursorAsFound) + GetParam().words))
      << testing::PrintToString(received.substr(received.rfind(kMainScreen)));
  EXPECT_TRUE(SameBytes(DefaultRecord(), DataFile()));
  EXPECT_FALSE(Exists(kSubmissionFileName));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StalledTerminalTest,
    testing::Values(Stop{"Sigterm", "", SIGTERM, 143, ""}, Stop{"Sighup", "", SIGHUP, 129, ""},
                    Stop{"Sigint", "", SIGINT, 255, "^C\r\n"},
                    // Esc's banner cannot go out: the signal's ending wins over Esc's.
                    Stop{"SigtermWhileEscWaits", "\x1b", SIGTERM, 143, ""},
                    Stop{"SigintWhileEscWaits", "\x1b", SIGINT, 255, "^C\r\n"}),
    [](const testing::TestParamInfo<Stop>& info) { return info.param.name; });

// Ctrl-Z waits for the terminal to take the leaving bytes; SIGTERM cuts that wait short just as
// the terminal reads again (the program is stopped meanwhile, so the order is certain). The
// leaving bytes go out once for Ctrl-Z and once for the end: a second copy for Ctrl-Z would move
// the cursor to the last row of the shell's screen.
using StalledSuspendTest = VornTest;

TEST_F(StalledSuspendTest, SignalCuttingCtrlZsWaitShortLeavesOnce) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  ASSERT_TRUE(FillTheTerminal(vorn));
  vorn.Signal(SIGTSTP);  // as Ctrl-Z raises it
  ASSERT_TRUE(WaitsForTheTerminal(vorn));

  vorn.Signal(SIGSTOP);
  ASSERT_TRUE(WaitForState(vorn.pid(), 'T'));
  vorn.Signal(SIGTERM);
  // The pty hands what it holds on to its reader in steps: read until nothing more comes.
  do {
    vorn.Drain();
    std::this_thread::sleep_for(50ms);
  } while (vorn.UnreadBytes() > 0);
  vorn.Signal(SIGCONT);

  ASSERT_TRUE(vorn.WaitForExit(3s));
  EXPECT_EQ(vorn.exit_status(), 143);
  EXPECT_EQ(DescribeModes(vorn.ModesNow()), DescribeModes(vorn.modes_before_start()));
  EXPECT_EQ(TimesIn(vorn.Received(), kMainScreen), 2);
  EXPECT_FALSE(vorn.alternate_screen());
}

// Leaving the closing message, the program waits for the terminal to take its last screen; a
// Ctrl-C typed meanwhile still ends that wait.
class StalledLeavingTest : public VornTest {};

TEST_F(StalledLeavingTest, TypedCtrlCEndsTheWaitForTheLastScreen) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kF10);
  ASSERT_TRUE(WaitForClosingMessage(vorn));
  ASSERT_TRUE(FillTheTerminal(vorn));
  vorn.Press(Key::kEnter);
  ASSERT_TRUE(WaitsForTheTerminal(vorn));

  // A Ctrl-C pasted is text here as everywhere; one typed after an Esc still breaks.
  vorn.Paste("a\003b");
  ASSERT_TRUE(WaitsForTheTerminal(vorn));
  ASSERT_TRUE(vorn.running()) << "a pasted Ctrl-C ended the wait";
  vorn.Send("\x1b\003");
  ASSERT_TRUE(vorn.WaitForExitUnread(3s));
  EXPECT_EQ(vorn.exit_status(), 255);  // the break wins; the saved files stay
  EXPECT_EQ(DescribeModes(vorn.ModesNow()), DescribeModes(vorn.modes_before_start()));
  EXPECT_TRUE(Exists(kSubmissionFileName));
}

// Continued again and again while nobody reads, the program asks the terminal once to take it
// back, instead of piling up a copy for each SIGCONT.
TEST_F(StalledLeavingTest, ContinuesWhileNobodyReadsQueueTheEnteringSequenceOnce) {
  constexpr std::string_view kAlternateScreen = "\x1b[?1049h";  // xterm's smcup
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  ASSERT_TRUE(FillTheTerminal(vorn));
  for (int signal = 0; signal < 200; ++signal) {
    vorn.Signal(SIGCONT);
    std::this_thread::sleep_for(1ms);
  }
  do {
    vorn.Drain();
    std::this_thread::sleep_for(50ms);
  } while (vorn.UnreadBytes() > 0);
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit(3s));
  EXPECT_EQ(TimesIn(vorn.Received(), kAlternateScreen), 2);  // at the start, and once more
}

}  // namespace
