// SPDX-License-Identifier: MIT
// The form in terminals smaller than its 80 x 25 screen: a window onto the screen that follows
// the field being edited, and below the usable minimum a notice, with keys that do nothing.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "form_screen.h"
#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "vorn_session.h"

namespace {

// xterm-256color's clear: the start of every whole screen.
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

// `count` characters of the UTF-8 text from character `first` on (1-based).
std::string Characters(std::string_view utf8, int first, int count) {
  std::string cut;
  int index = 0;
  for (const char byte : utf8) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++index;
    if (index >= first && index < first + count) cut += byte;
  }
  return cut;
}

// The row with the cells from character `first` on, `count` of them, as "#": the clock's
// digits change while a test looks, and a window may show only part of them.
std::string Masked(std::string_view utf8, int first, int count) {
  const int length = CharacterCount(utf8);
  if (count <= 0 || first > length) return std::string(utf8);
  return Characters(utf8, 1, first - 1) + std::string(static_cast<std::size_t>(count), '#') +
         Characters(utf8, first + count, length);
}

class WindowSizesTest : public VornTest {
 protected:
  ProgramRun VornIn(int columns, int rows) const {
    ProgramRun run = Vorn();
    run.columns = columns;
    run.rows = rows;
    return run;
  }

  // The rows of the form that a window with its top-left cell at (column, row) shows.
  static std::vector<std::string> WindowOf(const std::vector<std::string>& form, int column,
                                           int row, const PtyTerminal& terminal) {
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(terminal.rows()));
    for (int shown = 0; shown < terminal.rows(); ++shown) {
      const auto form_row = static_cast<std::size_t>(row - 1) + static_cast<std::size_t>(shown);
      rows.push_back(Characters(form[form_row], column, terminal.columns()));
    }
    return MaskClock(rows, column, row);
  }

  // Whatever part of the clock the window shows, masked.
  static std::vector<std::string> MaskClock(std::vector<std::string> rows, int column, int row) {
    const int clock_row = kClockRow - row;
    if (clock_row < 0 || clock_row >= static_cast<int>(rows.size())) return rows;
    const int first = std::max(kClockColumn, column) - column + 1;
    const int last = std::min(kClockColumn + 7, column + CharacterCount(rows[0]) - 1) - column + 1;
    auto& clock = rows[static_cast<std::size_t>(clock_row)];
    clock = Masked(clock, first, last - first + 1);
    return rows;
  }

  // The window shows the form from (column, row) on, with the cursor at the screen's
  // (cursor_column, cursor_row).
  static testing::AssertionResult ShowsWindow(PtyTerminal& terminal,
                                              const std::vector<std::string>& form, int column,
                                              int row, int cursor_column, int cursor_row) {
    const std::vector<std::string> expected = WindowOf(form, column, row, terminal);
    auto shown = terminal.WaitFor(
        "the form from column " + std::to_string(column) + ", row " + std::to_string(row),
        [&](const PtyTerminal& now) {
          std::vector<std::string> rows;
          for (int line = 1; line <= now.rows(); ++line) {
            rows.push_back(now.Row(line));
          }
          return MaskClock(rows, column, row) == expected;
        });
    if (!shown) return shown;
    const int shown_column = cursor_column - column + 1;
    const int shown_row = cursor_row - row + 1;
    return terminal.WaitForCursor(shown_column, shown_row);
  }

  static std::vector<std::string> Editing(const FormValues& values, int column, int row,
                                          int width) {
    std::vector<std::string> rows = ExpectedFormRows(values);
    PutMarkers(rows, column, row, width, "■", "■");
    return rows;
  }
};

TEST_F(WindowSizesTest, In80x24TheWholeSessionShowsRows1To24) {
  PtyTerminal vorn(VornIn(80, 24));
  FormValues values;
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 39, 6, 21), 1, 1, 40, 6));
  vorn.Send("Node\r");
  values.station_name = "Node";
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 31, 7, 27), 1, 1, 32, 7));
  vorn.Press(Key::kUp, 2);  // round to the last field, the about box's third line on row 21
  std::vector<std::string> last = ExpectedFormRows(values);
  PutMarkers(last, 18, 21, 58, "│", "│");
  ASSERT_TRUE(ShowsWindow(vorn, last, 1, 1, 19, 21));
  vorn.Send("Last line");
  ASSERT_TRUE(vorn.WaitForCursor(28, 21));
  vorn.Press(Key::kF10);
  ASSERT_TRUE(WaitForClosingMessage(vorn));
  EXPECT_FALSE(vorn.cursor_visible());
  vorn.Press(Key::kEnter);
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(ShowsBanner(vorn));
  const Bytes record = DataFile();
  EXPECT_EQ(FieldText(record, Field::kStationName), "Node");
  EXPECT_EQ(FieldText(record, Field::kAboutLine3), "Last line");
  EXPECT_TRUE(Exists(kSubmissionFileName));
}

TEST_F(WindowSizesTest, In60x20TheWindowFollowsTheFieldBeingEdited) {
  PtyTerminal vorn(VornIn(60, 20));
  FormValues values;
  // Field 1's right marker is column 61: one column in from the left.
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 39, 6, 21), 2, 1, 40, 6));
  // Field 26, the modem speed, has its right marker at column 78.
  vorn.Press(Key::kDown, 25);
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 72, 12, 5), 19, 1, 73, 12));
  vorn.Send("33600");  // typed full, it moves on to field 27, which is in view already
  values.modem_speed = "33600";
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 22, 13, 55), 19, 1, 23, 13));
  // Field 28 is wider than the window: the window follows the cursor to the field's end.
  vorn.Press(Key::kDown);
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 14, 14, 63), 15, 1, 15, 14));
  const std::string addresses = "2:5020/1 2:5020/2 2:5020/3 2:5020/4 2:5020/5 2:5020/6 2:5020/7";
  ASSERT_EQ(addresses.size(), 62U);
  vorn.Send(addresses);
  values.ftn_addresses = addresses;
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 14, 14, 63), 18, 1, 77, 14));
  vorn.Press(Key::kHome);
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 14, 14, 63), 15, 1, 15, 14));

  vorn.Press(Key::kF10);
  ASSERT_TRUE(vorn.WaitFor("the closing message from the top left", [](const PtyTerminal& shown) {
    return kClosingMessageRow1.starts_with(shown.Row(1)) && !shown.cursor_visible();
  }));
  vorn.Press(Key::kEnter);
  ASSERT_TRUE(vorn.WaitForExit());
  const Bytes record = DataFile();
  EXPECT_EQ(FieldText(record, Field::kModemSpeed), "33600");
  EXPECT_EQ(FieldText(record, Field::kFtnAddresses), addresses);
}

TEST_F(WindowSizesTest, In30x8ANoticeAndKeysThatDoNothingUntilCtrlC) {
  PtyTerminal vorn(VornIn(30, 8));
  ASSERT_TRUE(vorn.WaitFor("the notice, wrapped", [](const PtyTerminal& shown) {
    return shown.TrimmedRow(1) == "The form needs a window of at" &&
           shown.TrimmedRow(2) == "least 40 x 10; this one is 30" &&
           shown.TrimmedRow(3) == "x 8. Enlarge the window, or" &&
           shown.TrimmedRow(4) == "press Ctrl+C to leave." && !shown.cursor_visible();
  }));
  // Typed blind, none of these may reach the form: a name, F10 and the key that would end the
  // closing message.
  vorn.Send("Blind\r");
  vorn.Press(Key::kF10);
  vorn.Press(Key::kEnter);
  vorn.Press(Key::kCtrlC);
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(vorn.exit_status(), 255);
  EXPECT_FALSE(Exists(kSubmissionFileName));
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "");
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
}

// A terminal that reports 0 x 0 gets the form for the size LINES and COLUMNS give, else its
// entry's, else 80 x 25; typing works, and a real size, once reported, wins.
TEST_F(WindowSizesTest, UnreportedSizeComesFromTheEnvironmentTheEntryOrThePc) {
  struct Case {
    const char* name;
    const char* type;
    std::map<std::string, std::string> environment;
    int columns;
    int rows;
    int window_column;  // where the window onto the form starts
  };
  for (const Case& test : {
           Case{"the entry's 80 x 24", "xterm-256color", {}, 80, 24, 1},
           Case{"LINES and COLUMNS",
                "xterm-256color",
                {{"LINES", "20"}, {"COLUMNS", "60"}},
                60,
                20,
                2},
           Case{"one of them, the other from the entry",
                "xterm-256color",
                {{"LINES", "25"}},
                80,
                25,
                1},
           Case{"an entry without a size", "linux", {{"COLUMNS", "zero"}}, 80, 25, 1},
       }) {
    SCOPED_TRACE(test.name);
    ProgramRun run = VornIn(test.columns, test.rows);
    run.size_reported = false;
    run.environment["TERM"] = test.type;
    run.environment.insert(test.environment.begin(), test.environment.end());
    std::filesystem::remove(PathOf(kDataFileName));
    PtyTerminal vorn(run);
    FormValues values;
    ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 39, 6, 21), test.window_column, 1, 40, 6));
    vorn.Send("Sized");
    values.station_name = "Sized";
    ASSERT_TRUE(vorn.WaitForCursor(45 - test.window_column + 1, 6));
    vorn.Resize(100, 30);
    ASSERT_TRUE(vorn.WaitForCursor(55, 8));  // centred
    vorn.Resize(80, 25);
    ASSERT_TRUE(RecordForm(vorn));
    EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "Sized");
  }
}

TEST_F(WindowSizesTest, ResizingRedrawsAtOnceAndKeysTypedUnderTheNoticeAreDropped) {
  PtyTerminal vorn(Vorn());
  FormValues values;
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 39, 6, 21), 1, 1, 40, 6));
  vorn.Resize(60, 20);
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 39, 6, 21), 2, 1, 40, 6));
  vorn.Resize(30, 8);
  ASSERT_TRUE(vorn.WaitForText(4, "press Ctrl+C to leave."));
  vorn.Send("Blind");
  vorn.Resize(100, 30);
  // Centred again, the station name as it was.
  std::vector<std::string> centred(30, std::string(100, ' '));
  const std::vector<std::string> form = Editing(values, 39, 6, 21);
  for (std::size_t row = 0; row < form.size(); ++row) {
    centred[row + 2] = std::string(10, ' ') + form[row] + std::string(10, ' ');
  }
  ASSERT_TRUE(vorn.WaitFor("the form centred", [&](const PtyTerminal& shown) {
    return ShownRows(shown, 10, 2) == centred;
  }));
  ASSERT_TRUE(vorn.WaitForCursor(50, 8));
  vorn.Send("Seen");
  ASSERT_TRUE(vorn.WaitForCursor(54, 8));
  vorn.Resize(80, 24);
  values.station_name = "Seen";
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 39, 6, 21), 1, 1, 44, 6));
  ASSERT_TRUE(RecordForm(vorn));
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "Seen");
}

// Thirty resizes in a fraction of a second: the form is drawn whole once they stop, not thirty
// times over a link that would carry every one of them.
TEST_F(WindowSizesTest, ResizeStormIsDrawnWholeOnceItIsOver) {
  PtyTerminal vorn(Vorn());
  FormValues values;
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 39, 6, 21), 1, 1, 40, 6));
  const std::size_t before = vorn.Received().size();
  for (int resize = 0; resize < 30; ++resize) {
    vorn.Resize(resize % 2 == 0 ? 100 : 90, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  vorn.Resize(60, 20);
  ASSERT_TRUE(ShowsWindow(vorn, Editing(values, 39, 6, 21), 2, 1, 40, 6));
  const std::string drawn = vorn.Received().substr(before);
  int whole_screens = 0;
  for (auto at = drawn.find(kClearScreen); at != std::string::npos;
       at = drawn.find(kClearScreen, at + 1)) {
    ++whole_screens;
  }
  // One, or two on a machine so loaded that a gap between resizes took the quiet time.
  EXPECT_LE(whole_screens, 2);
}

}  // namespace
