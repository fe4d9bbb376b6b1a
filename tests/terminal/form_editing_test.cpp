// SPDX-License-Identifier: MIT
// Filling in the form with keys as the terminal sends them: what the screen shows, where the
// cursor goes next, and what both files hold afterwards.
#include <string>
#include <vector>

#include "form_screen.h"
#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "vorn_session.h"

namespace {

// Types into the form through a PtyTerminal and checks three things in turn: the cells on the
// screen, the cursor's next place, and the bytes saved. Waiting for the cursor or for text doubles
// as synchronisation, since it shows that the program has dealt with the keys sent so far. The
// files are read after the form is recorded or left, with SubmissionLine and DigitPositions
// picking out the part a test is about.
class FormEditingTest : public VornTest {
 protected:
  // The submission file's line, 1 to 16.
  Bytes SubmissionLine(std::size_t number) const {
    std::vector<Bytes> lines;
    EXPECT_TRUE(SplitCrLfLines(SubmissionFile(), lines));
    // A missing line comes back as a readable placeholder, so the caller's comparison fails with a
    // message instead of reading past the vector.
    return number <= lines.size() ? lines[number - 1] : "<no line " + std::to_string(number) + ">";
  }
  static std::string DigitPositions(const Bytes& record, Field field) {
    const FieldLayout& layout = kRecordLayout[static_cast<std::size_t>(field)];
    // Skips the length byte at the offset and takes every position, whatever that length says.
    return record.substr(layout.offset + 1, layout.positions);
  }
};

TEST_F(FormEditingTest, TelephoneAndWorkingTimeAreTypedStraightThroughTheirGroups) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kDown, 2);
  ASSERT_TRUE(vorn.WaitForCursor(29, 9));  // field 3, the first group of the modem's number
  vorn.Send("4567890");
  ASSERT_TRUE(vorn.WaitForCursor(28, 10));  // field 6, the weekday start's hours
  EXPECT_EQ(vorn.Text(29, 9, 9), "456-78-90");
  // Eight digits run through the four groups of fields 6 to 9, which make up the first half of the
  // stored hours. The second half keeps its default, 01000700.
  vorn.Send("08301730");
  ASSERT_TRUE(vorn.WaitForCursor(28, 11));  // field 10, the weekend start's hours
  EXPECT_EQ(vorn.Text(28, 10, 11), "08:30-17:30");
  ASSERT_TRUE(RecordForm(vorn));

  const Bytes record = DataFile();
  EXPECT_EQ(FieldLength(record, Field::kModemPhone), 7U);
  EXPECT_EQ(DigitPositions(record, Field::kModemPhone), "4567890");
  EXPECT_EQ(FieldLength(record, Field::kModemHours), 16U);
  EXPECT_EQ(DigitPositions(record, Field::kModemHours), "0830173001000700");
  EXPECT_EQ(SubmissionLine(3), ">M 4567890");
  EXPECT_EQ(SubmissionLine(4), ">T 0830173001000700");
}

TEST_F(FormEditingTest, LettersAreDroppedFromADigitGroup) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kDown, 5);
  ASSERT_TRUE(vorn.WaitForCursor(28, 10));  // field 6 holds 01
  vorn.Send("a7");                          // fills the group, so the edit moves on
  ASSERT_TRUE(vorn.WaitForCursor(31, 10));
  // The 7 lands in the first position and the old 1 stays in the second, giving 71. The hour is
  // expected as typed, with no check of its range.
  EXPECT_EQ(vorn.Text(28, 10, 11), "71:00-07:00");
  ASSERT_TRUE(RecordForm(vorn));

  EXPECT_EQ(DigitPositions(DataFile(), Field::kModemHours), "7100070001000700");
  EXPECT_EQ(SubmissionLine(4), ">T 7100070001000700");
}

TEST_F(FormEditingTest, ModemSpeedStoresACommaAsAPoint) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kUp, 9);  // 1 wraps to 34, then up to 26
  ASSERT_TRUE(vorn.WaitForCursor(73, 12));
  vorn.Send("14,4");
  // The comma still shows during the edit; the point appears once Enter has ended it.
  ASSERT_TRUE(vorn.WaitForText(12, "14,4"));
  vorn.Press(Key::kEnter);
  ASSERT_TRUE(vorn.WaitForCursor(23, 13));  // field 27, the BBS software
  EXPECT_EQ(vorn.Text(73, 12, 5), "14.4 ");
  ASSERT_TRUE(RecordForm(vorn));

  EXPECT_EQ(FieldText(DataFile(), Field::kModemSpeed), "14.4");
  EXPECT_EQ(SubmissionLine(8), ">L 14.4");
}

TEST_F(FormEditingTest, TextFieldTypedFullMovesOnByItself) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  // 21 letters, the last one a letter that a mark may change: it fills the field all the same.
  const std::string name = "Узел Фидо в Киеве все";
  ASSERT_EQ(Cp866(name).size(), 21U);
  vorn.Send(name);
  ASSERT_TRUE(vorn.WaitForCursor(32, 7));  // field 2, the SysOp's name
  EXPECT_EQ(vorn.Text(40, 6, 22), name + " ");
  ASSERT_TRUE(RecordForm(vorn));

  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), Cp866(name));
  EXPECT_EQ(SubmissionLine(1), ">N " + Cp866(name));
}

TEST_F(FormEditingTest, UpFromTheFirstFieldGoesToTheLastAndDownComesBack) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kUp);
  ASSERT_TRUE(vorn.WaitForCursor(19, 21));  // field 34, the third line about the station
  EXPECT_EQ(vorn.Cell(19, 21).background, kAnsiBlack);  // in the edit colours
  EXPECT_EQ(vorn.Cell(40, 6).background, kAnsiBlue);    // the first field back at rest
  vorn.Press(Key::kDown);
  ASSERT_TRUE(vorn.WaitForCursor(40, 6));
  EXPECT_EQ(vorn.Cell(19, 21).background, kAnsiBlue);
}

TEST_F(FormEditingTest, F10InTheMiddleOfAChangedFieldSavesItInBothFiles) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kDown);
  ASSERT_TRUE(vorn.WaitForCursor(32, 7));
  vorn.Send("Иван");
  ASSERT_TRUE(RecordForm(vorn));

  EXPECT_EQ(FieldText(DataFile(), Field::kSysopName), Cp866("Иван"));
  EXPECT_EQ(SubmissionLine(2), ">S " + Cp866("Иван"));
}

TEST_F(FormEditingTest, EscAfterChangesLeavesTheDataFileAsItWas) {
  Bytes earlier = DefaultRecord();
  SetField(earlier, Field::kStationName, "Earlier");
  SetField(earlier, Field::kAboutLine1, "kept");
  PutDataFile(earlier);
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("Изменено ");
  vorn.Press(Key::kEnter);
  vorn.Send("Кто-то другой");
  vorn.Press(Key::kDown);
  vorn.Send("999");
  ASSERT_TRUE(vorn.WaitForCursor(33, 9));  // field 4: the typing reached the record
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());

  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(ShowsBanner(vorn));
  EXPECT_TRUE(SameBytes(earlier, DataFile()));
  EXPECT_FALSE(Exists(kSubmissionFileName));
}

TEST_F(FormEditingTest, CyrillicTypedInTheTerminalIsStoredInCodePage866) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("Привет, Ёж");
  ASSERT_TRUE(vorn.WaitForText(6, "Привет, Ёж"));
  vorn.Press(Key::kEnter);
  vorn.Send("Сысоп Андреи");
  ASSERT_TRUE(vorn.WaitForText(7, "Сысоп Андреи"));
  // A breve typed after the и, on its own, makes it й in its place; the cursor stays after it.
  vorn.Send("\u0306");
  ASSERT_TRUE(vorn.WaitForText(7, "Сысоп Андрей"));
  EXPECT_TRUE(vorn.WaitForCursor(44, 7));
  ASSERT_TRUE(RecordForm(vorn));

  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), Cp866("Привет, Ёж"));
  EXPECT_EQ(FieldText(DataFile(), Field::kSysopName), Cp866("Сысоп Андрей"));
  EXPECT_EQ(SubmissionLine(1), ">N " + Cp866("Привет, Ёж"));
  EXPECT_EQ(SubmissionLine(2), ">S " + Cp866("Сысоп Андрей"));
}

}  // namespace
