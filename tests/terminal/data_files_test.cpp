// SPDX-License-Identifier: MIT
// The two files through whole runs: the data file of any length as the program finds it, the
// record kept from one run to the next, and the submission file and closing message of F10.
#include <string>
#include <vector>

#include "form_screen.h"
#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "vorn_session.h"

namespace {

// Runs the whole program in a pseudo-terminal on a data file laid out beforehand, then checks the
// screen and the bytes of the files it leaves. FullRecord and FullRecordValues hold the same
// values, once as record bytes to put on disk and once as the text to expect on the form, so a
// change to one needs the same change in the other. The tests wait for the form before they send
// keys, and for the recording or the closing message before they read the files.
class DataFilesTest : public VornTest {
 protected:
  // A record with every field filled, as an earlier run may have left it.
  static Bytes FullRecord() {
    Bytes record = DefaultRecord();
    SetField(record, Field::kStationName, "Old Station");
    SetField(record, Field::kSysopName, "Sam Sysop");
    SetField(record, Field::kModemPhone, "1234567");
    // Sixteen digits are four times of HHMM, start and end on weekdays, then start and end at
    // weekends: here 22:00-06:00 and 23:00-07:00.
    SetField(record, Field::kModemHours, "2200060023000700");
    SetField(record, Field::kVoicePhone, "7654321");
    SetField(record, Field::kVoiceHours, "0900180010001400");
    SetField(record, Field::kModemModel, "USR Courier");
    SetField(record, Field::kModemSpeed, "33600");
    SetField(record, Field::kFtnAddresses, "2:5020/1");
    SetField(record, Field::kBbsSoftware, "Maximus");
    SetField(record, Field::kHttpAddress, "http://bbs.example");
    SetField(record, Field::kFtpAddress, "ftp://bbs.example");
    SetField(record, Field::kEmailAddress, "sysop@bbs.example");
    SetField(record, Field::kAboutLine1, "Files");
    SetField(record, Field::kAboutLine2, "Echoes");
    SetField(record, Field::kAboutLine3, "Doors");
    return record;
  }

  static FormValues FullRecordValues() {
    // Designated initializers must follow the order in which FormValues declares its members, so
    // bbs_software comes before ftn_addresses here, unlike in FullRecord. Digits are given bare;
    // ExpectedFormRows adds the dashes and colons.
    return {.station_name = "Old Station",
            .sysop_name = "Sam Sysop",
            .modem_phone = "1234567",
            .modem_hours = "2200060023000700",
            .voice_phone = "7654321",
            .voice_hours = "0900180010001400",
            .modem_model = "USR Courier",
            .modem_speed = "33600",
            .bbs_software = "Maximus",
            .ftn_addresses = "2:5020/1",
            .http_address = "http://bbs.example",
            .ftp_address = "ftp://bbs.example",
            .email_address = "sysop@bbs.example",
            .about_line1 = "Files",
            .about_line2 = "Echoes",
            .about_line3 = "Doors"};
  }
};

TEST_F(DataFilesTest, F10OnTheDefaultRecordWritesTheSixteenLinesAndTheClosingMessage) {
  // The old 300 bytes are more than the new contents, so a write that did not shorten the file
  // would leave a tail and fail the comparison below.
  WriteFileBytes(PathOf(kSubmissionFileName), std::string(300, 'x'));  // replaced, not appended
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kF10);
  ASSERT_TRUE(WaitForClosingMessage(vorn));

  std::vector<std::string> rows(25, std::string(80, ' '));
  rows[0] = std::string(kClosingMessageRow1) + " ";
  // The time can't be known beforehand, so the mask stands in its place; ShownRows puts the same
  // mask over the clock on the screen.
  rows[1] =
      std::string(kClosingMessageRow2) + std::string(25, ' ') + std::string(kMaskedClock) + "  ";
  // Built piece by piece because the rule character takes several bytes in UTF-8 and can't fill a
  // std::string by count; 78 of them and two blanks make the 80 columns.
  rows[2].clear();
  for (int column = 1; column <= 78; ++column) rows[2] += "─";
  rows[2] += "  ";
  EXPECT_TRUE(vorn.WaitFor("the closing message and nothing else",
                           [&](const PtyTerminal& shown) { return ShownRows(shown) == rows; }));
  EXPECT_TRUE(ShowsLook(vorn, [](int, int) { return CellLook{kAnsiLightGreen, kAnsiBlack}; }));
  EXPECT_FALSE(vorn.cursor_visible());

  const Bytes expected =
      ">N \r\n>S \r\n>M 0000000\r\n>T 0100070001000700\r\n>V 0000000\r\n"
      ">W 1900210019002100\r\n>C \r\n>L \r\n>O \r\n>F \r\n>H \r\n>A \r\n>E \r\n>1 \r\n>2 \r\n>3 "
      "\r\n";
  // Each of the 16 lines has 5 bytes besides its value: the sign, the letter, a blank, CR and LF.
  // That is 80, and the digits add 7 + 16 + 7 + 16 = 46, which makes 126.
  ASSERT_EQ(expected.size(), 126U);
  EXPECT_EQ(SubmissionFile(), expected);

  vorn.Press(Key::kF10);  // even F10 only ends the message
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(ShowsBanner(vorn));
}

struct FoundFile {
  const char* name;
  std::size_t length;  // of the data file found at start
  bool readable;       // a whole record, read; else the defaults replace it
};

class FoundFileTest : public DataFilesTest, public testing::WithParamInterface<FoundFile> {};

TEST_P(FoundFileTest, F10RewritesOnlyTheFirstRecord) {
  const FoundFile& found = GetParam();
  Bytes file = FullRecord();
  // Cuts the record for a short file and lengthens it for a long one. The loop then fills the part
  // past the first record with bytes derived from their own place, such as 616 % 256 = 104 at 616,
  // so a tail that was moved or overwritten would show.
  file.resize(found.length);
  for (std::size_t at = kRecordSize; at < found.length; ++at) file[at] = static_cast<char>(at);
  PutDataFile(file);
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  std::vector<std::string> rows =
      ExpectedFormRows(found.readable ? FullRecordValues() : FormValues{});
  // The form opens with the station name being edited, so the expected rows need the edit markers
  // around that field.
  PutMarkers(rows, 39, 6, 21, "■", "■");
  EXPECT_TRUE(vorn.WaitFor("the form with the record",
                           [&](const PtyTerminal& shown) { return ShownRows(shown) == rows; }));
  vorn.Send("X");
  ASSERT_TRUE(RecordForm(vorn));

  // For a readable file the expectation keeps the whole length found, so the tail is compared as
  // well; otherwise it is a single default record. The typed X goes in front of a text already
  // there.
  Bytes expected = found.readable ? file : DefaultRecord();
  SetField(expected, Field::kStationName, found.readable ? "XOld Station" : "X");
  // An empty file has no bytes to leave behind in the record, so here too every byte can be
  // compared.
  if (found.length == 0 || found.readable) {
    EXPECT_TRUE(SameBytes(expected, DataFile()));
  } else {
    // What a short read left after the texts may stay; what the record says must be the defaults.
    EXPECT_EQ(DataFile().size(), kRecordSize);
    EXPECT_EQ(DescribeRecord(DataFile()), DescribeRecord(expected));
  }
}

// The lengths cover no record, part of one, exactly one and one with more after it. The names
// become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Lengths, FoundFileTest,
    testing::Values(FoundFile{"Empty", 0, false}, FoundFile{"Short", 100, false},
                    FoundFile{"OneRecord", 616, true}, FoundFile{"LongerWithATail", 700, true}),
    [](const testing::TestParamInfo<FoundFile>& info) { return info.param.name; });

TEST_F(DataFilesTest, SavedRecordComesBackByteForByteOnTheNextRun) {
  // Kept outside the block, whose end destroys the first terminal before the second run starts.
  // Both files are copied because the second run writes them again.
  Bytes first_record;
  Bytes first_submission;
  {
    PtyTerminal vorn(Vorn());
    ASSERT_TRUE(WaitForForm(vorn));
    vorn.Send("Станция");
    vorn.Press(Key::kEnter);
    vorn.Send("Sam");
    vorn.Press(Key::kEnter);
    vorn.Send("1112233");
    vorn.Press(Key::kUp, 4);  // from field 6 back up to field 2, then to the last line
    vorn.Press(Key::kUp, 2);
    vorn.Send("The end");
    ASSERT_TRUE(vorn.WaitForText(21, "The end"));
    ASSERT_TRUE(RecordForm(vorn));
    first_record = DataFile();
    first_submission = SubmissionFile();
  }
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  FormValues values;
  values.station_name = "Станция";
  values.sysop_name = "Sam";
  values.modem_phone = "1112233";
  values.about_line3 = "The end";
  std::vector<std::string> rows = ExpectedFormRows(values);
  PutMarkers(rows, 39, 6, 21, "■", "■");
  EXPECT_TRUE(vorn.WaitFor("the form with the saved record",
                           [&](const PtyTerminal& shown) { return ShownRows(shown) == rows; }));
  // Nothing was typed in this run, so any difference below comes from reading the record or
  // writing it back.
  ASSERT_TRUE(RecordForm(vorn));

  EXPECT_TRUE(SameBytes(first_record, DataFile()));
  EXPECT_EQ(SubmissionFile(), first_submission);
}

TEST_F(DataFilesTest, DigitFieldKeepsItsLengthByteWhateverIsTyped) {
  Bytes record = DefaultRecord();
  SetField(record, Field::kModemPhone, "123");
  // The field's length byte lies at its offset, so position 4 is at offset + 4. Only the digits
  // are replaced here, and the length stays 3.
  record.replace(kRecordLayout[2].offset + 4, 4, "4567");  // positions 4..7 past the length
  PutDataFile(record);
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  EXPECT_TRUE(vorn.WaitForText(9, "123-45-67"));  // every position shows
  vorn.Press(Key::kDown, 3);
  vorn.Send("98");  // field 4, positions 4 and 5
  ASSERT_TRUE(vorn.WaitForText(9, "123-98-67"));
  ASSERT_TRUE(RecordForm(vorn));

  const Bytes saved = DataFile();
  EXPECT_EQ(FieldLength(saved, Field::kModemPhone), 3U);
  EXPECT_EQ(saved.substr(kRecordLayout[2].offset + 1, 7), "1239867");
  std::vector<Bytes> lines;
  ASSERT_TRUE(SplitCrLfLines(SubmissionFile(), lines));
  ASSERT_EQ(lines.size(), 16U);
  // All seven positions are saved, yet the submission line takes only as many as the length byte
  // says: 123 out of 1239867.
  EXPECT_EQ(lines[2], ">M 123");
}

}  // namespace
