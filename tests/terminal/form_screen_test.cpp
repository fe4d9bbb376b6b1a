// SPDX-License-Identifier: MIT
// The form as the terminal shows it: every row, the colours, the cursor, and the record's bytes
// shown as the PC's characters, whatever they are.
#include "form_screen.h"

#include <string>
#include <vector>

#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "vorn_session.h"

namespace {

class FormScreenTest : public VornTest {
 protected:
  // The rows with the station name being edited, as every run starts.
  static std::vector<std::string> EditingStationName(const FormValues& values) {
    std::vector<std::string> rows = ExpectedFormRows(values);
    PutMarkers(rows, 39, 6, 21, "■", "■");
    return rows;
  }

  static testing::AssertionResult ShowsRows(PtyTerminal& terminal,
                                            const std::vector<std::string>& rows) {
    return terminal.WaitFor("the whole form as expected",
                            [&](const PtyTerminal& shown) { return ShownRows(shown) == rows; });
  }
};

TEST_F(FormScreenTest, DefaultRecordShowsTheWholeFormInItsColours) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  EXPECT_TRUE(ShowsRows(vorn, EditingStationName(FormValues{})));
  EXPECT_TRUE(ShowsLook(vorn, ExpectedFormColours));
  EXPECT_TRUE(vorn.WaitForCursor(40, 6, CursorShape::kUnderline));
}

// A terminal that says it takes direct colour shows the PC's own colours, whatever its palette;
// asked to, the form keeps the terminal's palette.
TEST_F(FormScreenTest, DirectColourShowsThePcsOwnColoursUnlessThePaletteIsAsked) {
  ProgramRun run = Vorn();
  run.environment["COLORTERM"] = "truecolor";
  {
    PtyTerminal vorn(run);
    ASSERT_TRUE(WaitForForm(vorn));
    EXPECT_TRUE(ShowsLook(vorn, ExpectedDirectFormColours));
  }
  run.environment["VORN_PALETTE"] = "terminal";
  PtyTerminal vorn(run);
  ASSERT_TRUE(WaitForForm(vorn));
  EXPECT_TRUE(ShowsLook(vorn, ExpectedFormColours));
}

TEST_F(FormScreenTest, NoColorShowsTheFormInReverseVideoAndBold) {
  ProgramRun run = Vorn();
  run.environment["NO_COLOR"] = "1";
  PtyTerminal vorn(run);
  ASSERT_TRUE(WaitForForm(vorn));
  EXPECT_TRUE(ShowsRows(vorn, EditingStationName(FormValues{})));
  EXPECT_TRUE(ShowsLook(vorn, ExpectedMonochromeForm));
}

// ansi always wraps at the last column: the frame's bottom-right corner is drawn by inserting.
TEST_F(FormScreenTest, TerminalThatAlwaysWrapsShowsTheWholeFrame) {
  ProgramRun run = Vorn();
  run.environment["TERM"] = "ansi";
  PtyTerminal vorn(run);
  EXPECT_TRUE(ShowsRows(vorn, EditingStationName(FormValues{})));
  EXPECT_EQ(vorn.Text(79, 25, 2), "═╝");
}

TEST_F(FormScreenTest, InsSwitchesBetweenUnderlineAndBlockCursor) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  ASSERT_TRUE(vorn.WaitForCursor(40, 6, CursorShape::kUnderline));
  vorn.Press(Key::kInsert);
  EXPECT_TRUE(vorn.WaitForCursor(40, 6, CursorShape::kBlock));
  // The mode outlives the field: the next field is edited in overwrite mode too.
  vorn.Press(Key::kEnter);
  EXPECT_TRUE(vorn.WaitForCursor(32, 7, CursorShape::kBlock));
  vorn.Press(Key::kInsert);
  EXPECT_TRUE(vorn.WaitForCursor(32, 7, CursorShape::kUnderline));
}

TEST_F(FormScreenTest, Cp866CyrillicInTheRecordShowsAsCyrillic) {
  Bytes record = DefaultRecord();
  SetField(record, Field::kStationName, Cp866("Станция Ёлка"));
  SetField(record, Field::kSysopName, Cp866("Иван Петрович Сидоров"));
  SetField(record, Field::kModemModel, Cp866("ZyXEL Омни 288"));
  SetField(record, Field::kAboutLine3, Cp866("Эхи, файлы и игры"));
  PutDataFile(record);
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));

  FormValues values;
  values.station_name = "Станция Ёлка";
  values.sysop_name = "Иван Петрович Сидоров";
  values.modem_model = "ZyXEL Омни 288";
  values.about_line3 = "Эхи, файлы и игры";
  EXPECT_TRUE(ShowsRows(vorn, EditingStationName(values)));
}

TEST_F(FormScreenTest, ControlBytesInTheRecordShowAsGlyphsAndLeaveTheScreenIntact) {
  Bytes record = DefaultRecord();
  // Written through the console, as characters: every byte is a glyph.
  SetField(record, Field::kStationName, "A\x1b[2J\x01\x10Z");
  // Written into the cells directly: every byte is a glyph.
  SetField(record, Field::kModemModel, std::string("\x1b]0;title\x07\x1b[31m", 15));
  SetField(record, Field::kAboutLine1, std::string("\x07\x08\x0a\x0d\x11\x7f\x00\xff|", 9));
  SetField(record, Field::kEmailAddress,
           "\x1b[?1049l\x1b"
           "c");
  PutDataFile(record);
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));

  FormValues values;
  values.station_name = "A←[2J☺►Z";
  values.modem_model = "←]0;title•←[31m";
  values.about_line1 = "•◘◙♪◄⌂ \u00A0|";
  values.email_address = "←[?1049l←c";
  EXPECT_TRUE(ShowsRows(vorn, EditingStationName(values)));
  EXPECT_TRUE(ShowsLook(vorn, ExpectedFormColours));
  EXPECT_TRUE(vorn.alternate_screen());
}

TEST_F(FormScreenTest, LargerTerminalShowsTheFormCentred) {
  ProgramRun run = Vorn();
  run.columns = 100;
  run.rows = 29;
  PtyTerminal vorn(run);
  ASSERT_TRUE(WaitForForm(vorn));
  const std::vector<std::string> form = EditingStationName(FormValues{});
  std::vector<std::string> rows(29, std::string(100, ' '));
  for (std::size_t row = 0; row < form.size(); ++row) {
    rows[row + 2] = std::string(10, ' ') + form[row] + std::string(10, ' ');
  }
  EXPECT_TRUE(vorn.WaitFor("the form in columns 11-90, rows 3-27", [&](const PtyTerminal& shown) {
    return ShownRows(shown, 10, 2) == rows;
  }));
  EXPECT_TRUE(vorn.WaitForCursor(50, 8, CursorShape::kUnderline));
}

TEST_F(FormScreenTest, SmallTerminalShowsTheSizeNoticeAndTheFormComesBack) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Resize(30, 8);
  EXPECT_TRUE(
      vorn.WaitFor("a notice naming the least size and Ctrl+C", [](const PtyTerminal& shown) {
        std::string screen;
        for (int row = 1; row <= shown.rows(); ++row) screen += shown.Row(row) + "\n";
        return screen.find(kHelpText) == std::string::npos &&
               screen.find("40 x 10") != std::string::npos &&
               screen.find("Ctrl+C") != std::string::npos;
      }));
  vorn.Resize(80, 25);
  EXPECT_TRUE(ShowsRows(vorn, EditingStationName(FormValues{})));
  EXPECT_TRUE(ShowsLook(vorn, ExpectedFormColours));
  EXPECT_TRUE(vorn.WaitForCursor(40, 6, CursorShape::kUnderline));

  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(vorn.exit_status(), 0);
}

}  // namespace
