// SPDX-License-Identifier: MIT
#include "console/screen_window.h"

#include <gtest/gtest.h>

#include <ostream>

// Checks which part of the 80 x 25 form is shown on a terminal of another size, and where its
// cells land there. WindowFor takes the previous window as an argument, so each case states where
// the window stood before and where the cursor and field should move it. Screen cells count from 1
// and terminal cells from 0. The stream operator stays outside the unnamed namespace, so that
// gtest finds it through ScreenWindow's own namespace and a failed comparison prints the window
// readably.
std::ostream& operator<<(std::ostream& out, const ScreenWindow& window) {
  return out << (window.usable ? "" : "unusable ") << "origin " << window.origin_column << ","
             << window.origin_row << " showing " << window.columns << " x " << window.rows << " at "
             << window.left << "," << window.top;
}

namespace {

// Where the editor's cursor stands at the start of a field, and the field's cells.
struct FormField {
  int column;  // of the left marker
  int row;
  // Editing adds 2 to this for the markers, so field 1 takes 23 cells, columns 39 to 61.
  int width;  // between the markers
};
constexpr FormField kStationName = {39, 6, 21};    // field 1
constexpr FormField kModemSpeed = {72, 12, 5};     // field 26
constexpr FormField kFtnAddresses = {14, 14, 63};  // field 28
constexpr FormField kAboutLine3 = {18, 21, 58};    // field 34

// The cursor `typed` characters into the field (at most onto the right marker).
WindowFocus Editing(const FormField& field, int typed = 0) {
  // The 1 steps over the left marker. With all 63 characters typed, the cursor in the FTN field is
  // at 14 + 1 + 63 = 78, the right marker's column.
  return {.cursor_column = field.column + 1 + std::min(typed, field.width),
          .cursor_row = field.row,
          .cursor_visible = true,
          .field = {.column = field.column, .row = field.row, .width = field.width + 2}};
}

// The position is still passed on, so that a case can show it has no effect while the cursor is
// hidden.
WindowFocus HiddenCursorAt(int column, int row) {
  return {.cursor_column = column, .cursor_row = row, .cursor_visible = false, .field = {}};
}

// A window onto part of the screen with its top-left cell at (column, row).
ScreenWindow Part(GridSize terminal, int column, int row) {
  // For a terminal no larger than the screen either way: the window fills it, so there is no
  // margin at the left or top.
  return {.usable = true,
          .origin_column = column,
          .origin_row = row,
          .columns = terminal.columns,
          .rows = terminal.rows,
          .left = 0,
          .top = 0};
}

const ScreenWindow kTopLeft60x20 = Part({60, 20}, 1, 1);

TEST(ScreenWindow, FollowsTheCursorAndTheFieldOnlyAsFarAsNeeded) {
  struct Case {
    const char* name;
    GridSize terminal;
    WindowFocus focus;
    // An empty one stands for no window shown yet; the others decide how far the window has to
    // move.
    ScreenWindow previous;
    ScreenWindow expected;
  };
  // The last column shown is origin + columns - 1. The modem speed's right marker is at 72 + 6 =
  // 78, so 60 columns must start at 78 - 59 = 19. The FTN field needs 65 cells and cannot fit, so
  // there the cursor alone decides: column 15 at its start, 78 at its end. An origin is also held
  // inside the screen: 60 x 20 can start no further than 80 - 59 = 21 and 25 - 19 = 6. A larger
  // terminal halves the spare cells, rounding down: 30 - 25 = 5 rows leave 2 on top.
  const Case kCases[] = {
      {"80 x 24: the first field shows rows 1-24",
       {80, 24},
       Editing(kStationName),
       {},
       Part({80, 24}, 1, 1)},
      {"80 x 24: the last field too",
       {80, 24},
       Editing(kAboutLine3, 58),
       Part({80, 24}, 1, 1),
       Part({80, 24}, 1, 1)},
      {"80 x 24: a cursor on row 25 scrolls one row",
       {80, 24},
       {.cursor_column = 1, .cursor_row = 25, .cursor_visible = true, .field = {}},
       {},
       Part({80, 24}, 1, 2)},
      {"60 x 20: field 1 ends at column 61",
       {60, 20},
       Editing(kStationName),
       kTopLeft60x20,
       Part({60, 20}, 2, 1)},
      {"60 x 20: the modem speed at column 72, markers to 78",
       {60, 20},
       Editing(kModemSpeed),
       Part({60, 20}, 2, 1),
       Part({60, 20}, 19, 1)},
      {"60 x 20: the FTN field is wider than the window: its start",
       {60, 20},
       Editing(kFtnAddresses),
       Part({60, 20}, 19, 1),
       Part({60, 20}, 15, 1)},
      {"60 x 20: the end of the 63-character FTN field",
       {60, 20},
       Editing(kFtnAddresses, 63),
       Part({60, 20}, 15, 1),
       Part({60, 20}, 19, 1)},
      {"60 x 20: typing on inside the window moves nothing",
       {60, 20},
       Editing(kFtnAddresses, 40),
       Part({60, 20}, 15, 1),
       Part({60, 20}, 15, 1)},
      {"60 x 20: row 21 scrolls one row, and the 60 cells of the field fit just",
       {60, 20},
       Editing(kAboutLine3),
       Part({60, 20}, 15, 1),
       Part({60, 20}, 18, 2)},
      {"60 x 20: a field already in view keeps the window",
       {60, 20},
       Editing(kStationName),
       Part({60, 20}, 10, 3),
       Part({60, 20}, 10, 3)},
      {"60 x 20: a field left of the window brings it back",
       {60, 20},
       Editing(kFtnAddresses),
       Part({60, 20}, 21, 6),
       Part({60, 20}, 15, 6)},
      {"hidden cursor: the top left",
       {60, 20},
       HiddenCursorAt(70, 22),
       Part({60, 20}, 19, 6),
       kTopLeft60x20},
      {"a previous window from a narrower terminal is kept inside the screen",
       {60, 20},
       Editing(kStationName),
       Part({40, 10}, 41, 16),
       Part({60, 20}, 21, 6)},
      {"larger: centred, whatever the cursor",
       {100, 30},
       Editing(kModemSpeed),
       Part({60, 20}, 19, 1),
       {.usable = true,
        .origin_column = 1,
        .origin_row = 1,
        .columns = 80,
        .rows = 25,
        .left = 10,
        .top = 2}},
      {"wider but lower: centred across, following down",
       {101, 20},
       Editing(kAboutLine3),
       {},
       {.usable = true,
        .origin_column = 1,
        .origin_row = 2,
        .columns = 80,
        .rows = 20,
        .left = 10,
        .top = 0}},
      {"the minimum, 40 x 10", {40, 10}, Editing(kModemSpeed), {}, Part({40, 10}, 39, 3)},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(WindowFor(kScreenSize, test.terminal, test.focus, test.previous), test.expected);
  }
}

TEST(ScreenWindow, BelowTheMinimumTheFormIsNotShownAndItsPlaceIsKept) {
  // The first two sizes are one short of 40 x 10 in a single direction, which is enough to make
  // the window unusable.
  for (const GridSize terminal : {GridSize{39, 10}, GridSize{40, 9}, GridSize{30, 8}, GridSize{}}) {
    SCOPED_TRACE(testing::Message() << terminal.columns << " x " << terminal.rows);
    const ScreenWindow window =
        WindowFor(kScreenSize, terminal, Editing(kModemSpeed), Part({60, 20}, 19, 1));
    EXPECT_FALSE(window.usable);
    // This cell lies within the earlier window, columns 19 to 78 and rows 1 to 20, so its place
    // alone would not hide it.
    EXPECT_FALSE(window.Shows(72, 12));
    // Back to 60 x 20, the window is where it was.
    EXPECT_EQ(WindowFor(kScreenSize, {60, 20}, Editing(kModemSpeed), window),
              Part({60, 20}, 19, 1));
  }
}

TEST(ScreenWindow, MapsScreenCellsToTerminalCells) {
  // Covers columns 19 to 78 and rows 3 to 22; the checks below take the corners and the cells just
  // past them.
  const ScreenWindow part = Part({60, 20}, 19, 3);
  EXPECT_TRUE(part.Shows(19, 3));
  EXPECT_TRUE(part.Shows(78, 22));
  EXPECT_FALSE(part.Shows(18, 3));
  EXPECT_FALSE(part.Shows(79, 22));
  EXPECT_FALSE(part.Shows(19, 23));
  // The origin's cell is terminal cell 0, so column 72 is 72 - 19 = 53 and row 12 is 12 - 3 = 9.
  EXPECT_EQ(part.TerminalColumn(72), 53);
  EXPECT_EQ(part.TerminalRow(12), 9);
  // Here the margin is added: 10 + 1 - 1 = 10 across, and 2 + 25 - 1 = 26 down.
  const ScreenWindow centred = WindowFor(kScreenSize, {100, 30}, {}, {});
  EXPECT_EQ(centred.TerminalColumn(1), 10);
  EXPECT_EQ(centred.TerminalRow(25), 26);
}

}  // namespace
