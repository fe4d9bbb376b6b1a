// SPDX-License-Identifier: MIT
// The harness itself, on small shell programs: what it reads is what a terminal shows.
#include "pty/pty_terminal.h"

#include <unistd.h>

#include <string>

#include "support/temp_directory.h"

namespace {

// The script goes to bash as one argument, so an `\\e` in these C++ literals reaches bash's own
// printf as `\e`, which turns it into ESC.
ProgramRun Shell(const TempDirectory& directory, const std::string& script) {
  ProgramRun run;
  run.arguments = {"/bin/bash", "-c", script};
  run.directory = directory.path();
  return run;
}

class PtyTerminalTest : public testing::Test {
 protected:
  // A fixture member, so it outlives the terminals, which are locals of the test bodies.
  TempDirectory directory_;
};

TEST_F(PtyTerminalTest, ReadsCharactersColoursAndAttributes) {
  // The closing `read` keeps the program alive while the cells are examined, until the Enter at
  // the end releases it.
  PtyTerminal terminal(
      Shell(directory_,
            "printf '\\e[2;3H\\e[1;33;44mA\\e[0;5;7mB\\e[0;38;5;200;48;5;17m\\u2554"
            "\\e[0;93;100mD\\e[0m '; read"));
  ASSERT_TRUE(terminal.WaitForText(2, "AB╔D"));
  // The escape sequence puts A at row 2, column 3; Cell takes the column first.
  const TerminalCell bold = terminal.Cell(3, 2);
  EXPECT_EQ(bold.character, U'A');
  EXPECT_EQ(bold.foreground, 3);
  EXPECT_EQ(bold.background, 4);
  EXPECT_TRUE(bold.bold);
  // The leading 0 in B's sequence drops A's bold and colours before 5 and 7 set blink and reverse.
  // Reverse is reported as a flag and the colours are not swapped.
  const TerminalCell blinking = terminal.Cell(4, 2);
  EXPECT_TRUE(blinking.blink);
  EXPECT_TRUE(blinking.reverse);
  EXPECT_FALSE(blinking.bold);
  EXPECT_EQ(blinking.foreground, kDefaultColor);
  EXPECT_EQ(terminal.Cell(5, 2).foreground, 200);
  EXPECT_EQ(terminal.Cell(5, 2).background, 17);
  // Bright colours count from 8: 93 is 8 + 3 = 11, and 100 is 8 + 0 = 8.
  EXPECT_EQ(terminal.Cell(6, 2).foreground, 11);
  EXPECT_EQ(terminal.Cell(6, 2).background, 8);
  EXPECT_EQ(terminal.Text(3, 2, 4), "AB╔D");
  terminal.Press(Key::kEnter);
  ASSERT_TRUE(terminal.WaitForExit());
}

TEST_F(PtyTerminalTest, FollowsCursorAndAlternateScreen) {
  PtyTerminal terminal(Shell(directory_,
                             "printf 'main'; printf '\\e[?1049h\\e[4 q\\e[?25l\\e[5;7Halt'; read; "
                             "printf '\\e[?1049l\\e[0 q\\e[?25h'"));
  ASSERT_TRUE(terminal.WaitForText(5, "alt"));
  EXPECT_TRUE(terminal.alternate_screen());
  EXPECT_FALSE(terminal.cursor_visible());
  EXPECT_EQ(terminal.cursor_shape(), CursorShape::kUnderline);
  // The text starts in column 7 and fills 7 to 9, which leaves the cursor in 10.
  EXPECT_EQ(terminal.cursor_column(), 10);
  EXPECT_EQ(terminal.cursor_row(), 5);
  terminal.Press(Key::kEnter);
  ASSERT_TRUE(terminal.WaitForExit());
  EXPECT_FALSE(terminal.alternate_screen());
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.cursor_shape(), CursorShape::kBlock);
  EXPECT_EQ(terminal.TrimmedRow(1), "main");
}

TEST_F(PtyTerminalTest, AnswersTheProgramsQueries) {
  // The reply ESC [ 3 ; 5 R is six bytes, hence count=6. Without -icanon dd would wait for a line
  // end, and -echo keeps the reply itself off the screen. `${reply#?}` cuts the ESC so that the
  // rest prints as text.
  PtyTerminal terminal(
      Shell(directory_,
            "stty -icanon -echo; printf '\\e[3;5H\\e[6n'; "
            "reply=$(dd bs=1 count=6 2>/dev/null); printf '\\rgot %s' \"${reply#?}\""));
  ASSERT_TRUE(terminal.WaitForExit());
  EXPECT_EQ(terminal.TrimmedRow(3), "got [3;5R");
}

TEST_F(PtyTerminalTest, ReportsExitStatusAndModes) {
  PtyTerminal changes_modes(Shell(directory_, "stty raw -echo; exit 3"));
  ASSERT_TRUE(changes_modes.WaitForExit());
  EXPECT_EQ(changes_modes.exit_status(), 3);
  // The shell leaves the tty raw, and the modes are still readable after its exit.
  EXPECT_NE(DescribeModes(changes_modes.ModesNow()),
            DescribeModes(changes_modes.modes_before_start()));

  PtyTerminal killed(Shell(directory_, "kill -TERM $$"));
  ASSERT_TRUE(killed.WaitForExit());
  // Death by a signal is reported as a shell does it: 128 + 15 for SIGTERM.
  EXPECT_EQ(killed.exit_status(), 143);
  EXPECT_EQ(DescribeModes(killed.ModesNow()), DescribeModes(killed.modes_before_start()));
}

TEST_F(PtyTerminalTest, StartsInTheDirectoryWithTheEnvironment) {
  // `${NO_COLOR-unset}` gives "unset" only if the variable is absent; an empty one would print
  // nothing.
  ProgramRun run = Shell(directory_, "pwd; echo \"$TERM $LC_ALL ${NO_COLOR-unset}\"; tty");
  PtyTerminal terminal(run);
  ASSERT_TRUE(terminal.WaitForExit());
  EXPECT_EQ(terminal.TrimmedRow(1), directory_.path().string());
  EXPECT_EQ(terminal.TrimmedRow(2), "xterm-256color C.UTF-8 unset");
  EXPECT_EQ(terminal.TrimmedRow(3).rfind("/dev/pts/", 0), 0U) << terminal.Dump();
}

TEST_F(PtyTerminalTest, ResizesTheWindow) {
  PtyTerminal terminal(Shell(directory_, "echo ready; read; stty size"));
  ASSERT_TRUE(terminal.WaitForText(1, "ready"));
  terminal.Resize(100, 30);
  terminal.Press(Key::kEnter);
  ASSERT_TRUE(terminal.WaitForExit());
  // Row 3, because the echoed Enter moves the cursor down from row 2. stty prints rows before
  // columns, the reverse of Resize's arguments.
  EXPECT_EQ(terminal.TrimmedRow(3), "30 100");
  EXPECT_EQ(terminal.columns(), 100);
  EXPECT_EQ(terminal.rows(), 30);
}

TEST_F(PtyTerminalTest, RunsAsAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can start a program as another user";
  // Handed over before the start: "written" appears only if that user can create a file here.
  directory_.GiveTo(65534);
  ProgramRun run = Shell(directory_, "id -u; touch mine && echo written");
  run.user = 65534;
  PtyTerminal terminal(run);
  ASSERT_TRUE(terminal.WaitForExit());
  EXPECT_EQ(terminal.TrimmedRow(1), "65534");
  EXPECT_EQ(terminal.TrimmedRow(2), "written");
}

}  // namespace
