// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>

#include "console/io_error.h"
#include "console/program_end.h"
#include "doubles/headless_backend.h"
#include "support/printers.h"
#include "support/program_state.h"

namespace {

// Drives the console routines through the global Console and reads back cells, cursor and
// attribute. The headless backend takes scripted keys and events and counts bells and screen
// updates. At and Cursor count columns and rows from 1, while the stored cursor_x and cursor_y
// count from 0. Some tests end the program on purpose: the ending arrives through EndingOf or as a
// ProgramEnded exception, so the test can examine its code, words and attribute and go on.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(backend_); }
  static const Cell& At(int column, int row) { return Console.screen.At(column, row); }
  static std::pair<int, int> Cursor() {
    return {Console.screen.CursorColumn(), Console.screen.CursorRow()};
  }
  HeadlessBackend backend_;
};

TEST_F(ConsoleTest, StartTakesTheAttributeUnderTheCursorWithoutBlink) {
  // SetUp has already started the console, so the state is emptied and StartConsole called again
  // to see it read this cell. The stored 4 and 2 are column 5, row 3.
  Console = {};
  Console.screen.cursor_x = 4;
  Console.screen.cursor_y = 2;
  Console.screen.At(5, 3) = {'x', 0x9E};
  StartConsole(backend_);
  // 0x9E with bit 7 cleared is 0x1E. The cell on the screen keeps its character.
  EXPECT_EQ(Console.CurrentAttr, 0x1E);
  EXPECT_EQ(At(5, 3).character, 'x');
}

TEST_F(ConsoleTest, WriteTextAdvancesTheCursorInCurrentAttr) {
  SetForeground(14);
  SetBackground(1);
  MoveCursor(3, 6);
  WriteText(String255::FromBytes("ab"));
  EXPECT_EQ(At(3, 6), (Cell{'a', 0x1E}));
  EXPECT_EQ(At(4, 6), (Cell{'b', 0x1E}));
  EXPECT_EQ(Cursor(), std::make_pair(5, 6));
}

TEST_F(ConsoleTest, MoveOutsideTheScreenLeavesTheCursor) {
  MoveCursor(10, 10);
  // A move is taken whole or not at all: {81, 5} has a valid row, yet the row must stay 10. The
  // valid ranges are 1 to 80 and 1 to 25.
  for (auto [column, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}}) {
    MoveCursor(column, row);
    EXPECT_EQ(Cursor(), std::make_pair(10, 10));
  }
  MoveCursor(80, 25);
  EXPECT_EQ(Cursor(), std::make_pair(80, 25));
}

TEST_F(ConsoleTest, WritingPastColumn80WrapsToTheNextRow) {
  MoveCursor(79, 3);
  WriteText(String255::FromBytes("xyz"));
  EXPECT_EQ(At(79, 3).character, 'x');
  EXPECT_EQ(At(80, 3).character, 'y');
  EXPECT_EQ(At(1, 4).character, 'z');
  EXPECT_EQ(Cursor(), std::make_pair(2, 4));
}

TEST_F(ConsoleTest, WritingPastTheLastRowScrollsInCurrentAttr) {
  MoveCursor(1, 1);
  WriteText(String255::FromBytes("top"));
  MoveCursor(1, 2);
  WriteText(String255::FromBytes("second"));
  SetBackground(4);
  MoveCursor(80, 25);
  WriteText(String255::FromBytes("!"));  // the last cell: the screen scrolls at once
  // Each row has moved up by one: "second" came from row 2, and the exclamation mark went from row
  // 25 to 24. The fresh last row is blank in the current attribute, background 4, which is 0x40.
  EXPECT_EQ(At(1, 1).character, 's');
  EXPECT_EQ(At(80, 24).character, '!');
  EXPECT_EQ(At(1, 25), (Cell{' ', 0x40}));
  EXPECT_EQ(Cursor(), std::make_pair(1, 25));
}

TEST_F(ConsoleTest, ControlBytesActInsteadOfShowing) {
  MoveCursor(5, 5);
  // The literal is split because a hex escape takes in the hex digits that follow it, and c is
  // one. After "ab" the cursor is at column 7, and six steps back bring it to column 1.
  WriteText(
      String255::FromBytes("ab\x08\x08\x08\x08\x08\x08"
                           "c"));
  EXPECT_EQ(At(1, 5).character, 'c');  // back a column stops at column 1 and erases nothing
  EXPECT_EQ(At(6, 5).character, 'b');
  // The carriage return goes to column 1 and the line feed to row 6. The d then moves the cursor
  // to column 2, and the bell takes no cell.
  WriteText(
      String255::FromBytes("\x0d\x0a"
                           "d\x07"));
  EXPECT_EQ(At(1, 6).character, 'd');
  EXPECT_EQ(backend_.BellCount(), 1);
  EXPECT_EQ(Cursor(), std::make_pair(2, 6));
}

TEST_F(ConsoleTest, WriteGlyphsShowsControlBytesAsCharacters) {
  MoveCursor(1, 1);
  WriteGlyphs(String255::FromBytes("\x07\x08\x0a\x0d\x1b"));
  // A cell that was not written holds 0 after the reset, so a nonzero character shows that the
  // byte took up a cell.
  for (int column = 1; column <= 5; ++column) EXPECT_NE(At(column, 1).character, 0);
  EXPECT_EQ(At(3, 1).character, 0x0A);
  EXPECT_EQ(Cursor(), std::make_pair(6, 1));
  EXPECT_EQ(backend_.BellCount(), 0);
}

TEST_F(ConsoleTest, WriteLineEndsWithCarriageReturnAndLineFeed) {
  // The first line ends on row 24 and leaves the cursor on row 25. The empty line then feeds from
  // the last row, which scrolls "end" from row 24 to 23.
  MoveCursor(7, 24);
  WriteLine(String255::FromBytes("end"));
  EXPECT_EQ(Cursor(), std::make_pair(1, 25));
  WriteLine(String255{});
  EXPECT_EQ(At(7, 23).character, 'e');  // scrolled up one row
}

TEST_F(ConsoleTest, PendingErrorSilencesTextOutputOnly) {
  SetIoError(kDiskWriteError);
  MoveCursor(2, 2);
  WriteText(String255::FromBytes("no"));
  WriteLine(String255::FromBytes("no"));
  WriteGlyphs(String255::FromBytes("no"));
  EXPECT_EQ(At(2, 2).character, 0);
  EXPECT_EQ(Cursor(), std::make_pair(2, 2));
  // The error is still pending here. Colour changes and clearing go on regardless, and clearing
  // also sends the cursor home.
  SetBackground(2);
  ClearScreen();
  EXPECT_EQ(At(2, 2), (Cell{' ', 0x20}));
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
}

// One colour change: foreground chooses between SetForeground and SetBackground, and before and
// after are whole attributes.
struct ColorCase {
  std::uint8_t before;
  bool foreground;
  int color;
  std::uint8_t after;
};

TEST_F(ConsoleTest, ColoursKeepTheRestOfTheAttribute) {
  // SetForeground replaces the low four bits and sets blink when the colour exceeds 15, else
  // clears it: 200 is 0xC8, so 0x1E becomes 0x98. SetBackground uses three bits and keeps blink:
  // 12 counts as 4, so 0x0F becomes 0x4F.
  const ColorCase cases[] = {
      {0x1E, true, 10, 0x1A},  {0x1E, true, 16 + 4, 0x94}, {0x9E, true, 3, 0x13},
      {0x1E, true, 200, 0x98}, {0x1E, false, 7, 0x7E},     {0x9E, false, 15, 0xFE},
      {0x0F, false, 12, 0x4F},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.color);
    Console.CurrentAttr = test.before;
    if (test.foreground) {
      SetForeground(test.color);
    } else {
      SetBackground(test.color);
    }
    EXPECT_EQ(Console.CurrentAttr, test.after);
  }
}

TEST_F(ConsoleTest, KeysArriveAsBytesWithExtendedKeysAfterAZero) {
  backend_.AddOrdinary('a');
  backend_.AddExtended(72);
  EXPECT_EQ(NextKeyByte(), 'a');
  EXPECT_EQ(NextKeyByte(), 0);
  EXPECT_EQ(NextKeyByte(), 72);
  EXPECT_FALSE(KeyAvailable());
  // With the script used up the backend throws instead of waiting, so the test cannot hang on a
  // missing key.
  EXPECT_THROW(NextKeyByte(), ScriptExhausted);
  EXPECT_GE(backend_.ShowCount(), 1);  // the screen is shown before the program sleeps
}

TEST_F(ConsoleTest, BreakWritesCaretCAtTheCursorAndEndsWith255) {
  MoveCursor(10, 4);
  // A pending error silences WriteText, yet the caret and C must still appear when the program is
  // broken off.
  SetIoError(kDiskWriteError);
  backend_.AddEvent(InputEvent::kBreak);
  const Ending ending = EndingOf([] { KeyAvailable(); });
  EXPECT_EQ(ending.exit_code, 255);
  EXPECT_EQ(ending.words, "^C\n");
  EXPECT_EQ(At(10, 4).character, '^');
  EXPECT_EQ(At(11, 4).character, 'C');
  EXPECT_EQ(Cursor(), std::make_pair(1, 5));
}

TEST_F(ConsoleTest, SignalsEndTheProgramWithTheirCodes) {
  // The codes are 128 plus the signal number, 15 for termination and 1 for hangup. After a hangup
  // the terminal is not to be touched.
  for (auto [event, code, touch] : {std::tuple{InputEvent::kTerminate, 143, true},
                                    std::tuple{InputEvent::kHangup, 129, false}}) {
    backend_.AddEvent(event);
    const Ending ending = EndingOf([] { KeyAvailable(); });
    EXPECT_EQ(ending.exit_code, code);
    EXPECT_EQ(ending.touch_terminal, touch);
  }
}

TEST_F(ConsoleTest, NormalEndSaysWhatTheScreenSays) {
  SetForeground(10);
  ClearScreen();
  WriteLine(String255::FromBytes("   banner \xFE  "));
  const Ending ending = EndingOf([] { ExitProgram(0); });
  EXPECT_EQ(ending.exit_code, 0);
  // Leading blanks stay and trailing ones go, the blank rows below add no lines, and 0xFE is still
  // a code page byte.
  EXPECT_EQ(ending.words, "   banner \xFE\n");
  EXPECT_EQ(ending.attribute, 0x0A);
}

// The report stays alone in the words for standard output; why it failed goes beside it.
TEST_F(ConsoleTest, ErrorCheckEndsWithTheReportAndItsCause) {
  SetIoError(kAccessDenied, EACCES, "vorndat.dat");
  try {
    CheckIoError();
    // Reached only if CheckIoError returns; with an error pending it must throw.
    FAIL();
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.ending.exit_code, 5);
    EXPECT_TRUE(std::regex_match(ended.ending.words,
                                 std::regex("Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
        << ended.ending.words;
    EXPECT_EQ(ended.ending.diagnostic, "vorn: vorndat.dat: Permission denied\n");
  }
}

TEST_F(ConsoleTest, CursorTypeIsKeptOnTheScreen) {
  SetCursorType(32, 0);
  EXPECT_EQ(ShapeOf(Console.screen), CursorShape::kHidden);
  SetCursorType(5, 6);
  EXPECT_EQ(ShapeOf(Console.screen), CursorShape::kUnderline);
  SetCursorType(0, 4);
  EXPECT_EQ(ShapeOf(Console.screen), CursorShape::kBlock);
}

}  // namespace
