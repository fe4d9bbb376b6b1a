// SPDX-License-Identifier: MIT
// The terminal's own keyboard protocol, with a stand-in terminal that answers for it and sends
// its reports: the program's flags stand on the form's screen only, and every report is the
// PC's key.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pty/pty_terminal.h"
#include "vorn_session.h"

namespace {

constexpr std::string_view kEnterAlternate = "\x1b[?1049h";
constexpr std::string_view kLeaveAlternate = "\x1b[?1049l";
constexpr std::string_view kPush = "\x1b[>5u";
constexpr std::string_view kPop = "\x1b[<u";

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// Each entering of the form's screen is followed by a push before it is left, and each leaving
// has a pop before it.
testing::AssertionResult FlagsStandOnTheFormsScreenOnly(std::string_view received) {
  std::size_t from = 0;
  for (auto entered = received.find(kEnterAlternate, from); entered != std::string_view::npos;
       entered = received.find(kEnterAlternate, from)) {
    const auto left = received.find(kLeaveAlternate, entered);
    if (left == std::string_view::npos) return testing::AssertionFailure() << "never left";
    const std::string_view on_screen = received.substr(entered, left - entered);
    const auto push = on_screen.find(kPush);
    const auto pop = on_screen.rfind(kPop);
    if (push == std::string_view::npos || pop == std::string_view::npos || pop < push ||
        Count(on_screen, kPush) != Count(on_screen, kPop)) {
      return testing::AssertionFailure()
             << "between entering and leaving: " << testing::PrintToString(std::string(on_screen));
    }
    from = left;
  }
  if (from == 0) return testing::AssertionFailure() << "the form's screen never entered";
  return testing::AssertionSuccess();
}

class KeyboardProtocolTest : public VornTest {
 protected:
  ProgramRun Answering() const {
    ProgramRun run = Vorn();
    run.keyboard_flags_answer = "\x1b[?0u";
    return run;
  }
};

TEST_F(KeyboardProtocolTest, ReportedKeysEditTheFormAndCtrlCBreaksOff) {
  PtyTerminal vorn(Answering());
  ASSERT_TRUE(WaitForForm(vorn));
  ASSERT_TRUE(vorn.WaitFor("the flags pushed", [](const PtyTerminal& shown) {
    return shown.Received().find(kPush) != std::string::npos;
  }));
  // a, keypad 1 with NumLock on, keypad Left, b, Ctrl+Backspace (which the editor ignores).
  vorn.Send("a\x1b[57400;129u\x1b[57417ub\x1b[127;5u");
  ASSERT_TRUE(vorn.WaitForText(6, "ab1"));
  vorn.Send("\x1b[57414u");  // keypad Enter
  ASSERT_TRUE(vorn.WaitForCursor(32, 7));
  vorn.Send("\x1b[99;5u");  // Ctrl+C
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(vorn.exit_status(), 255);
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_TRUE(FlagsStandOnTheFormsScreenOnly(vorn.Received()));
  EXPECT_FALSE(Exists(kSubmissionFileName));
}

// With no job-control shell above, Ctrl-Z gives the terminal back and takes it again at once:
// the flags go with the form's screen and come back with it. Esc's report then leaves at once.
TEST_F(KeyboardProtocolTest, CtrlZReportedGivesTheFlagsBackAndEscLeaves) {
  PtyTerminal vorn(Answering());
  ASSERT_TRUE(WaitForForm(vorn));
  ASSERT_TRUE(vorn.WaitFor("the flags pushed", [](const PtyTerminal& shown) {
    return shown.Received().find(kPush) != std::string::npos;
  }));
  vorn.Send("\x1b[122;5u");
  ASSERT_TRUE(vorn.WaitFor("the form taken back", [](const PtyTerminal& shown) {
    return Count(shown.Received(), kPush) == 2;
  }));
  vorn.Send("\x1b[27u");
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_EQ(Count(vorn.Received(), kEnterAlternate), 2u);
  EXPECT_TRUE(FlagsStandOnTheFormsScreenOnly(vorn.Received()));
}

TEST_F(KeyboardProtocolTest, TerminalThatDoesNotAnswerKeepsItsKeyboardModes) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("a");
  ASSERT_TRUE(vorn.WaitForText(6, "a"));
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_EQ(vorn.Received().find(kPush), std::string::npos);
  EXPECT_EQ(vorn.Received().find(kPop), std::string::npos);
}

}  // namespace
