// SPDX-License-Identifier: MIT
#include "app/field_table.h"
#include "app_test_support.h"
#include "console/cp866.h"
#include "console/pc_keys.h"
#include "kit/screen_writer.h"

namespace {

using pc_key::kF10;
using pc_key::kUp;

// Runs the form's field pass on one field at a time and checks what it leaves in Station and in
// Form.LastKey. Keys are queued in backend_ before EditField is called, which picks the field by
// its number from 1, so field 27 is kFieldTable[26]. SetUp has AppTest reset the state first and
// only then fills Station with the default record, which a test may change before it edits.
class FieldPassTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InitScreenKit();
    Station = DefaultRecord();
  }
  void EditField(int number) {
    Form.FieldIndex = static_cast<std::int16_t>(number);
    RunFieldPass();
  }
};

TEST_F(FieldPassTest, TableFollowsTheFormFromTopToBottom) {
  ASSERT_EQ(kFieldTable.size(), 34u);
  for (std::size_t i = 1; i < kFieldTable.size(); ++i) {
    const auto& before = kFieldTable[i - 1];
    const auto& after = kFieldTable[i];
    SCOPED_TRACE(i + 1);
    // Rows 9 to 11 hold two halves side by side: the table goes down the modem half, then jumps
    // from row 11 back up to row 9 for the voice half.
    const bool next_half = after.row == 9 && before.row == 11;  // the voice line's column
    EXPECT_TRUE(after.row > before.row ||
                (after.row == before.row && after.column > before.column) || next_half);
  }
  EXPECT_EQ(kFieldTable[26].field.offset, station_fields::kBbsSoftware.offset);
  EXPECT_EQ(kFieldTable[27].field.offset, station_fields::kFtnAddresses.offset);
}

// A field typed full ends as if Enter had been pressed.
TEST_F(FieldPassTest, FieldTypedFullMovesOnWithoutEnter) {
  struct FullCase {
    const char* name;
    int number;
    RecordField field;
    const char* typed;
    String255 stored;
  };
  const FullCase cases[] = {
      {"a digit group", 3, station_fields::kModemPhone, "456", "4560000"_cp866},
      {"the station name", 1, station_fields::kStationName, "ABCDEFGHIJKLMNOPQRSTU",
       "ABCDEFGHIJKLMNOPQRSTU"_cp866},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Station = DefaultRecord();
    station_fields::kModemPhone.SetText(Station, "1230000"_cp866);
    // No Enter is queued, so the kEnter checked below can only come from the field filling up: 3
    // digits for the group, 21 letters for the name.
    backend_.AddText(test.typed);
    EditField(test.number);
    EXPECT_EQ(Form.LastKey, pc_key::kEnter);
    EXPECT_EQ(test.field.Text(Station), test.stored);
    EXPECT_TRUE(backend_.ScriptDone());
  }
}

struct GroupCase {
  const char* name;
  const char* keys;
  const char* stored;  // positions 4-5 of the modem telephone, which held 12
};

TEST_F(FieldPassTest, TwoDigitGroupKeepsWhatTheEditLeaves) {
  const GroupCase cases[] = {
      {"one digit changes the leading position", "5\r", "52"},
      {"a blank empties the group and changes nothing", " \r", "12"},
      {"letters are dropped when the edit ends", "a7", "72"},
      {"enter at once keeps the group", "\r", "12"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The groups are cut 3-2-2, so field 4 covers the 12 in 000 12 00. It is set again for each
    // case because the edits change it.
    station_fields::kModemPhone.SetText(Station, "0001200"_cp866);
    backend_.AddText(test.keys);
    EditField(4);
    EXPECT_EQ(Form.LastKey, pc_key::kEnter);
    EXPECT_EQ(station_fields::kModemPhone.Text(Station).View().substr(3, 2), test.stored);
    EXPECT_EQ(Station.ModemPhone.length, 7);
  }
}

TEST_F(FieldPassTest, DigitGroupNeverChangesTheLengthByte) {
  Station.ModemHours.length = 3;
  // Four digits serve two edits: 23 fills field 6 and ends it, which leaves 59 for field 7. They
  // land in chars[0] to chars[3] although the length byte says 3.
  backend_.AddText("2359");
  EditField(6);
  EditField(7);
  EXPECT_EQ(Station.ModemHours.length, 3);
  EXPECT_EQ(Station.ModemHours.chars[0], '2');
  EXPECT_EQ(Station.ModemHours.chars[3], '9');
}

TEST_F(FieldPassTest, ModemSpeedKeepsDigitsAndTurnsCommaIntoPoint) {
  backend_.AddText("14,4\r");
  EditField(26);
  EXPECT_EQ(station_fields::kModemSpeed.Text(Station), "14.4"_cp866);
}

TEST_F(FieldPassTest, KeyThatLeavesTheFieldStoresWhatWasTyped) {
  for (std::uint8_t key : {kUp, kF10}) {
    SCOPED_TRACE(key);
    backend_.AddText("ab");
    backend_.AddExtended(key);
    EditField(30);
    EXPECT_EQ(Form.LastKey, key);
    EXPECT_EQ(station_fields::kFtpAddress.Text(Station), "ab"_cp866);
    // Empties the field so that the second key starts from the same state as the first.
    station_fields::kFtpAddress.SetText(Station, String255{});
  }
  // Esc stores the text as well; it does not bring back the old contents.
  backend_.AddText("xy\x1b");
  EditField(34);
  EXPECT_EQ(Form.LastKey, pc_key::kEsc);
  EXPECT_EQ(station_fields::kAboutLine3.Text(Station), "xy"_cp866);
}

TEST_F(FieldPassTest, FieldsThatAreNotEditedComeBackUnchanged) {
  station_fields::kSysopName.SetText(Station, "Пётр"_cp866);
  station_fields::kVoiceHours.SetText(Station, "0102030405060708"_cp866);
  // Comparing the whole record also catches a change to a length byte or to characters past a
  // field's length, which comparing texts could miss.
  const Bytes before = RecordBytes(Station);
  backend_.AddText("\r");
  EditField(1);
  EXPECT_EQ(RecordBytes(Station), before);
}

}  // namespace
