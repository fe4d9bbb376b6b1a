// SPDX-License-Identifier: MIT
// A terminal that shows the form on the user's own screen, having no alternate one or ignoring
// the switch to it, gets that screen back in its own colours, however the program ends.
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>

#include "pty/pty_terminal.h"
#include "vorn_session.h"

namespace {

constexpr std::size_t kBannerColumns = 57;

struct OneScreenTerminal {
  const char* name;
  const char* term;
  bool alternate_screen;  // whether the terminal honours the entry's switch to it
};

void PrintTo(const OneScreenTerminal& terminal, std::ostream* out) { *out << terminal.name; }

// The cells not in the terminal's own colours: any background, and a foreground outside the
// banner, which is written in its own from its first column on row 1.
testing::AssertionResult InOwnColours(const PtyTerminal& terminal) {
  std::ostringstream coloured;
  int count = 0;
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (int column = 1; column <= terminal.columns(); ++column) {
      const TerminalCell cell = terminal.Cell(column, row);
      const bool in_banner = row == 1 && column <= static_cast<int>(kBannerColumns);
      const bool own =
          cell.background == kDefaultColor && (in_banner || cell.foreground == kDefaultColor);
      if (own) continue;
      if (count++ < 3) {
        coloured << " (" << column << ", " << row << ") in " << cell.foreground << " on "
                 << cell.background << ";";
      }
    }
  }
  if (count == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << count << " cells in the program's colours:" << coloured.str() << "\n"
         << terminal.Dump();
}

class ScreenGivenBackTest : public VornTest, public testing::WithParamInterface<OneScreenTerminal> {
 protected:
  ProgramRun OnOneScreen(int rows = 25) const {
    ProgramRun run = Vorn();
    run.environment["TERM"] = GetParam().term;
    run.alternate_screen = GetParam().alternate_screen;
    run.rows = rows;
    return run;
  }
};

// Both exits end on the banner in row 1 of a screen cleared in the terminal's own colours, the
// cursor below it for the shell; bce or not, no blank keeps the form's black.
TEST_P(ScreenGivenBackTest, ClosingBannerStandsOnTheTerminalsOwnColours) {
  PtyTerminal vorn(OnOneScreen(30));
  ASSERT_TRUE(WaitForHelpLine(vorn));
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());

  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_EQ(vorn.TrimmedRow(1), kBanner) << vorn.Dump();
  // Light green: bright, or bold where the entry has eight colours.
  const TerminalCell letter = vorn.Cell(21, 1);
  EXPECT_TRUE(letter.foreground == 10 || (letter.foreground == 2 && letter.bold)) << vorn.Dump();
  EXPECT_TRUE(InOwnColours(vorn));
  EXPECT_EQ(vorn.cursor_row(), 2);
  EXPECT_EQ(vorn.cursor_column(), 1);
}

// A break, a signal or a crash leaves no part of the form behind either; a crash's bytes are
// worked out beforehand, here for the size the window has grown to.
TEST_P(ScreenGivenBackTest, BreakSignalAndCrashLeaveNoFormBehind) {
  for (const int ending : {0, SIGTERM, SIGUSR1}) {
    SCOPED_TRACE(ending == 0 ? "Ctrl-C" : strsignal(ending));
    PtyTerminal vorn(OnOneScreen());
    ASSERT_TRUE(WaitForHelpLine(vorn));
    if (ending == 0) {
      vorn.Press(Key::kCtrlC);
    } else {
      vorn.Resize(80, 40);
      ASSERT_TRUE(vorn.WaitFor("the form centred in 40 rows", [](const PtyTerminal& shown) {
        return shown.Row(31).find("F10") != std::string::npos;
      }));
      vorn.Signal(ending);
    }
    ASSERT_TRUE(vorn.WaitForExit());

    EXPECT_TRUE(LeftTerminalAsFound(vorn));
    EXPECT_EQ(RowMatching(vorn, ".*F10.*"), "") << vorn.Dump();
    EXPECT_TRUE(InOwnColours(vorn));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ScreenGivenBackTest,
    testing::Values(
        // No alternate screen in the entry; erasing fills with the pen's background (bce).
        OneScreenTerminal{"Linux", "linux", true},
        // GNU screen as it comes: its entry has the switch, which it ignores; blanks are written.
        OneScreenTerminal{"GnuScreen", "screen", false},
        // An xterm told to stay on one screen, with bce and sixteen colours.
        OneScreenTerminal{"XtermOneScreen", "xterm-256color", false}),
    [](const testing::TestParamInfo<OneScreenTerminal>& info) { return info.param.name; });

}  // namespace
