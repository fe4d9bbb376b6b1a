// SPDX-License-Identifier: MIT
#include "app/form_display.h"

#include <string>

#include "app/program_flow.h"
#include "app_test_support.h"
#include "console/cp866.h"
#include "console/cp866_glyphs.h"
#include "console/utf8.h"
#include "kit/screen_writer.h"
#include "support/program_state.h"

namespace {

using FormDisplayTest = AppTest;

// An 80-column row of blanks that texts are put into at 1-based columns.
class ExpectedRow {
 public:
  // One char32_t for each column, so a box character takes one cell here and becomes several bytes
  // only in Utf8.
  ExpectedRow() : cells_(80, U' ') {}
  // Later texts overwrite earlier ones, and the calls below rely on it. There is no bounds check:
  // a text must end by column 80.
  ExpectedRow& Put(int column, std::u32string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) cells_[column - 1 + i] = text[i];
    return *this;
  }
  ExpectedRow& Repeat(int column, char32_t character, int count) {
    return Put(column, std::u32string(count, character));
  }
  std::string Utf8() const {
    std::string out;
    for (char32_t c : cells_) AppendUtf8(out, c);
    return out;
  }

 private:
  std::u32string cells_;
};

ExpectedRow Side() { return ExpectedRow().Put(1, U"║").Put(80, U"║"); }

// The default screen while field 1 is being edited, built from the screen map.
std::vector<std::string> DefaultScreen() {
  // Row 0 is a spare, so that the index is the screen's row number; the copy at the end leaves it
  // out.
  std::vector<ExpectedRow> rows(26);
  // The order matters: the run covers columns 2 to 79, and the junction then replaces its cell at
  // 69.
  rows[1].Put(1, U"╔").Repeat(2, U'═', 78).Put(69, U"╦").Put(80, U"╗");
  for (int row = 2; row <= 24; ++row) rows[row] = Side();
  rows[2].Put(21, U"┌").Repeat(22, U'─', 38).Put(60, U"┐").Put(69, U"║");
  // Twelve characters from column 69 reach column 80, so the last one replaces the side that Side
  // put there.
  rows[3].Put(21, U"│ Заполнение анкеты на регистрацию BBS │").Put(69, U"╚══════════╣");
  rows[4].Put(21, U"└").Repeat(22, U'─', 38).Put(60, U"┘");
  // The label's last blank falls on column 39, where the first marker replaces it. The markers at
  // 39 and 61 enclose the 21 columns of the field.
  rows[6].Put(3, U"                   Название станции: ").Put(39, U"■").Put(61, U"■");
  rows[7].Put(3, U"                      СисОп: ");
  rows[9].Put(3, U" Телефон модемный         000-00-00     Телефон голосовой        000-00-00 ");
  rows[10].Put(3, U" Время работы в будни    01:00-07:00    Время работы в будни    19:00-21:00 ");
  rows[11].Put(3, U" Время работы в выходные 01:00-07:00    Время работы в выходные 19:00-21:00 ");
  rows[12].Put(3, U" Марка модема ").Put(57, U" и его скорость ");
  rows[13].Put(3, U" На каком софте BBS ");
  rows[14].Put(3, U" FTN адреса ");
  rows[15].Put(3, U"          ┌──> http ");
  rows[16].Put(3, U" Internet─┼───> ftp ");
  rows[17].Put(3, U"          └> e-mail ");
  rows[18].Put(3, U"   Немного о   ┌").Repeat(19, U'─', 58).Put(77, U"┐");
  rows[19].Put(3, U" специализации │").Put(77, U"│");
  rows[20].Put(3, U"      BBS      │").Put(77, U"│");
  rows[21].Put(3, U"  и пара слов  │").Put(77, U"│");
  rows[22].Put(3, U"   от СисОпа   └").Repeat(19, U'─', 58).Put(77, U"┘");
  rows[23].Repeat(2, U'─', 78);
  rows[24].Put(20, U"Нажмите F10 для записи анкеты. Esc - отбой");
  rows[25].Put(1, U"╚").Repeat(2, U'═', 78).Put(80, U"╝");
  std::vector<std::string> text;
  for (int row = 1; row <= 25; ++row) text.push_back(rows[row].Utf8());
  return text;
}

std::uint8_t ExpectedAttribute(int column, int row) {
  if (row >= 2 && row <= 4 && column >= 21 && column <= 60) return 0x70;  // title box
  if (row == 2 && column >= 71 && column <= 78) return 0x0A;              // clock
  // Two columns wider than the field itself, since the markers on both sides share its colour.
  if (row == 6 && column >= 39 && column <= 61) return 0x0E;              // field being edited
  return 0x1E;                                                            // panel
}

TEST_F(FormDisplayTest, DefaultScreenWhileTheFirstFieldIsEdited) {
  backend_.SetTime({9, 5, 3, 0});
  // No keys are queued, so the program draws the form, opens field 1 and throws when it asks for a
  // key, which leaves the screen as the user would first see it.
  EXPECT_THROW(RunVorn(), ScriptExhausted);  // stops at the first key wait
  const auto expected = DefaultScreen();
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(row);
    std::string actual = RowText(row);
    if (row == 2) {
      EXPECT_NE(actual.find("09:05:03"), std::string::npos);
      // The expected row has blanks under the clock. Eight ASCII bytes replace eight, so the rest
      // of the UTF-8 text stays in place.
      actual.replace(actual.find("09:05:03"), 8, "        ");
    }
    EXPECT_EQ(actual, expected[row - 1]);
    for (int column = 1; column <= 80; ++column) {
      SCOPED_TRACE(column);
      EXPECT_EQ(Console.screen.At(column, row).attribute, ExpectedAttribute(column, row));
    }
  }
  // Column 40 is the first cell of the field, just after its left marker.
  EXPECT_EQ(Console.screen.CursorColumn(), 40);
  EXPECT_EQ(Console.screen.CursorRow(), 6);
  EXPECT_TRUE(Console.screen.CursorVisible());
}

// Draws the form without running the program, so no field is being edited and the markers around
// field 1 are absent.
class DrawnFormTest : public AppTest {
 protected:
  void Draw() {
    InitScreenKit();
    Station = DefaultRecord();
    DrawFormFrame();
    DrawFormFields();
  }
};

TEST_F(DrawnFormTest, FieldsLeaveTheCursorAfterTheSysopRowInPanelColours) {
  Draw();
  EXPECT_EQ(Console.screen.CursorColumn(), 60);
  EXPECT_EQ(Console.screen.CursorRow(), 7);
  EXPECT_EQ(Console.CurrentAttr, 0x1E);
}

// The 21 letters take columns 40 to 60. Column 61 must stay blank, which shows that the name does
// not spill over.
TEST_F(DrawnFormTest, FullStationNameFillsItsColumnsExactly) {
  Draw();
  station_fields::kStationName.SetText(Station, "ABCDEFGHIJKLMNOPQRSTU"_cp866);
  DrawFormFields();
  EXPECT_EQ(CellsText(40, 6, 21), "ABCDEFGHIJKLMNOPQRSTU");
  EXPECT_EQ(Console.screen.At(61, 6).character, ' ');
}

TEST_F(DrawnFormTest, DigitFieldsShowTheirPositionsWhateverTheLengthByte) {
  Draw();
  station_fields::kModemPhone.SetText(Station, "1234567"_cp866);
  // Two is less than the seven digits present, yet all seven must show: the drawing goes by
  // position, not by length.
  Station.ModemPhone.length = 2;
  station_fields::kVoiceHours.SetText(Station, "12345678abcdefgh"_cp866);
  // Sixteen positions are chars[0] to chars[15], so these two lie just past the hours and must not
  // appear after the last group.
  Station.VoiceHours.chars[16] = 'X';
  Station.VoiceHours.chars[17] = 'Y';
  DrawFormFields();
  EXPECT_EQ(CellsText(29, 9, 9), "123-45-67");
  EXPECT_EQ(CellsText(67, 10, 12), "12:34-56:78 ");
  EXPECT_EQ(CellsText(67, 11, 12), "ab:cd-ef:gh ");
  EXPECT_EQ(RowText(11).find('X'), std::string::npos);
}

TEST_F(DrawnFormTest, AboutBoxStaysClosedWhateverTheLinesHold) {
  Draw();
  // The box is 58 columns wide inside, 19 to 76, so this line touches both borders. With a short
  // second line and an empty third, the right border is tested after a full, a partly filled and a
  // blank row.
  station_fields::kAboutLine1.SetText(Station, String255::FromBytes(std::string(58, 'z')));
  station_fields::kAboutLine2.SetText(Station, "short"_cp866);
  DrawFormFields();
  for (int row = 19; row <= 21; ++row) {
    EXPECT_EQ(Console.screen.At(77, row).character, glyph::kLightVertical) << row;
    EXPECT_EQ(Console.screen.At(18, row).character, glyph::kLightVertical) << row;
  }
}

TEST_F(DrawnFormTest, ControlBytesInTextShowAsTheirGlyphsInTheirOwnCells) {
  Draw();
  // Nine bytes for columns 40 to 48. A console that obeyed them would clear the screen at \x1b[2J
  // and move the cursor at \x0d and \x0a; here each one takes a cell, and column 49 is the first
  // blank after them.
  station_fields::kStationName.SetText(Station, String255::FromBytes("a\x1b[2Jb\x07\x0d\x0a"));
  station_fields::kModemModel.SetText(Station, String255::FromBytes("\x1b\x08\x09z"));
  DrawFormFields();
  EXPECT_EQ(Console.screen.At(40, 6).character, 'a');
  EXPECT_EQ(Console.screen.At(41, 6).character, 0x1B);
  EXPECT_EQ(Console.screen.At(47, 6).character, 0x0D);
  EXPECT_EQ(Console.screen.At(48, 6).character, 0x0A);
  EXPECT_EQ(Console.screen.At(49, 6).character, ' ');
  // The row below keeps its left side, so the carriage return and line feed did not carry the
  // drawing there.
  EXPECT_EQ(Console.screen.At(1, 7).character, glyph::kDoubleVertical);
  EXPECT_EQ(Console.screen.At(60, 6).character, ' ');
  EXPECT_EQ(Console.screen.At(80, 6).character,
            glyph::kDoubleVertical);  // the frame is still whole
  EXPECT_EQ(Console.screen.At(17, 12).character, 0x1B);
  EXPECT_EQ(Console.screen.At(21, 12).character, ' ');
}

TEST_F(FormDisplayTest, PendingErrorStopsTheFrameAtItsFirstConsoleWrite) {
  InitScreenKit();
  SetIoError(kAccessDenied);
  const Ending ending = EndingOf(DrawFormFrame);
  EXPECT_EQ(ending.exit_code, kAccessDenied);
  // Only the first 21 characters are compared; what follows "at " is left open.
  EXPECT_EQ(ending.words.substr(0, 21), "Runtime error 005 at ");
  // The corner shows that the box itself is drawn in spite of the pending error. Column 69 still
  // has the box's plain line, so the program ended before the junction was put over it.
  EXPECT_EQ(Console.screen.At(1, 1).character, glyph::kDoubleDownRight);    // the box is there
  EXPECT_EQ(Console.screen.At(69, 1).character, glyph::kDoubleHorizontal);  // "╦" was never written
}

}  // namespace
