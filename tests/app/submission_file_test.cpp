// SPDX-License-Identifier: MIT
#include "submission_file.h"

#include <filesystem>
#include <string>

#include "app_test_support.h"
#include "console/cp866.h"
#include "console/pc_keys.h"
#include "kit/screen_writer.h"

namespace {

namespace fs = std::filesystem;

// Checks the text that WriteSubmissionFile makes from the global Station and the message that
// ShowSubmissionMessage puts on the screen. SetUp prepares the screen kit and a default record, so
// a test sets only the fields it is about and then reads ADM_VORN.ME back as raw code page 866
// bytes.
class SubmissionFileTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InitScreenKit();
    Station = DefaultRecord();
  }
  std::string Written() {
    const Bytes bytes = ReadBytes(Path("ADM_VORN.ME"));
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(SubmissionFileTest, DefaultRecordGivesTheSixteenBareLines) {
  WriteSubmissionFile();
  EXPECT_EQ(TakeIoError(), kNoIoError);
  const std::string expected =
      ">N \r\n>S \r\n>M 0000000\r\n>T 0100070001000700\r\n>V 0000000\r\n"
      ">W 1900210019002100\r\n>C \r\n>L \r\n>O \r\n>F \r\n>H \r\n>A \r\n>E \r\n"
      ">1 \r\n>2 \r\n>3 \r\n";
  // Sixteen lines of 5 bytes for tag, space and line end make 80, and the default phones and hours
  // add 7 + 16 + 7 + 16 = 46. Other tests rely on this size.
  EXPECT_EQ(expected.size(), 126u);
  EXPECT_EQ(Written(), expected);
}

TEST_F(SubmissionFileTest, FieldsAreWrittenWholeInTheFormsOrderAndTheirOwnBytes) {
  const std::string ftn(63, 'f');
  station_fields::kStationName.SetText(Station, "Станция номер двадцать"_cp866);  // 22: cut to 21
  station_fields::kFtnAddresses.SetText(Station, String255::FromBytes(ftn));
  station_fields::kBbsSoftware.SetText(Station, "Софт"_cp866);
  WriteSubmissionFile();
  const std::string text = Written();
  // View gives one byte per letter in code page 866, so the expected text matches the file and not
  // this source's UTF-8.
  const std::string name = ">N " + std::string("Станция номер двадцат"_cp866.View()) + "\r\n";
  EXPECT_EQ(text.substr(0, name.size()), name);
  const std::string software = ">O " + std::string("Софт"_cp866.View()) + "\r\n";
  const auto software_at = text.find(software);
  const auto ftn_at = text.find(">F " + ftn + "\r\n");
  ASSERT_NE(software_at, std::string::npos);
  ASSERT_NE(ftn_at, std::string::npos);
  // The order of the lines is that of the form: software comes before the addresses.
  EXPECT_LT(software_at, ftn_at);
  EXPECT_EQ(static_cast<unsigned char>(text[3]), 0x91);  // С in code page 866
}

TEST_F(SubmissionFileTest, ExistingFileIsReplaced) {
  // Longer than the new text, so a write that did not cut the old file off would leave 5000 bytes.
  WriteBytes(Path("ADM_VORN.ME"), Bytes(5000, 'x'));
  WriteSubmissionFile();
  EXPECT_EQ(Written().size(), 126u);
}

TEST_F(SubmissionFileTest, ExistingFileNamedInAnyCaseIsTheOneReplaced) {
  WriteBytes(Path("adm_vorn.me"), Bytes(10, 'x'));
  WriteSubmissionFile();
  EXPECT_FALSE(fs::exists(Path("ADM_VORN.ME")));
  EXPECT_EQ(ReadBytes(Path("adm_vorn.me")).size(), 126u);
}

TEST_F(SubmissionFileTest, PendingErrorLeavesTheFileEmpty) {
  // An error pending beforehand keeps the lines out of the file and must still be there for the
  // caller to take.
  SetIoError(kDiskWriteError);
  WriteSubmissionFile();
  EXPECT_EQ(TakeIoError(), kDiskWriteError);
  EXPECT_EQ(Written().size(), 0u);
}

TEST_F(SubmissionFileTest, MessageRowsAndRuleThenWaitForAKey) {
  SetIdleColors();  // as the last edit leaves them
  Kit.ClockX = 71;
  Kit.ClockY = 2;
  backend_.AddExtended(pc_key::kF10);
  ShowSubmissionMessage();
  const std::string row1 =
      "Ваша регистрационная форма сформирована. Отошлите файл \"ADM_VORN.ME\" по одному  ";
  const std::string row2 = "из адресов, указанных в файле \"ADM_VORN.TXT\"!";
  EXPECT_EQ(RowText(1), row1);
  EXPECT_EQ(RowText(2).substr(0, row2.size()), row2);
  std::string rule;
  // Appended in a loop because the line character is several bytes long in UTF-8 and cannot be a
  // repeated char.
  for (int i = 0; i < 78; ++i) rule += "─";
  EXPECT_EQ(RowText(3), rule + "  ");
  EXPECT_EQ(Console.screen.At(1, 1).attribute, 0x0A);
  EXPECT_EQ(Console.CurrentAttr, 0x0E);
  // The rule stops at column 78, so the cursor rests just after it on the same row.
  EXPECT_EQ(Console.screen.CursorColumn(), 79);
  EXPECT_EQ(Console.screen.CursorRow(), 3);
  EXPECT_TRUE(backend_.ScriptDone());
}

// Only a damaged file can hold a length byte beyond the field: it is read as the field's capacity.
TEST_F(SubmissionFileTest, LengthByteBeyondTheFieldIsReadAsFull) {
  station_fields::kStationName.SetText(Station, "ABCDEFGHIJKLMNOPQRSTU"_cp866);
  // Set directly, past SetText, which cuts text to the field's 21 characters.
  Station.StationName.length = 200;
  WriteSubmissionFile();
  // Tag and space, 21 letters and the line end: 3 + 21 + 2 = 26 bytes.
  EXPECT_EQ(Written().substr(0, 26), ">N ABCDEFGHIJKLMNOPQRSTU\r\n");
}

}  // namespace
