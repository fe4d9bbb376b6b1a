// SPDX-License-Identifier: MIT
#include "app/program_flow.h"

#include <filesystem>

#include "app_test_support.h"
#include "console/cp866.h"
#include "console/pc_keys.h"
#include "submission_file.h"
#include "support/program_state.h"

namespace {

namespace fs = std::filesystem;
using namespace pc_key;

// Plays scripted keys through the whole program and checks what it leaves behind: exit code and
// closing words, the last screen, and the files vorndat.dat and ADM_VORN.ME. Keys are queued in
// backend_ before Run, because the program takes them from the script while it runs and a wait
// beyond the script's end throws. The program keeps its state in globals, so a test that runs it
// more than once calls ResetProgramState between runs, and removes the files where old contents
// could pass for new ones.
const std::string kBanner = "                    -= ■ V ■ O ■ R ■ N ■ DOS ■ v.1.3 ■ =-";

class ProgramFlowTest : public AppTest {
 protected:
  // Runs the whole program on the scripted keys and returns how it ended.
  static Ending Run() { return EndingOf(RunVorn); }
  void ExpectBannerScreen() {
    // The banner fills 57 columns, so 23 blanks complete the row. The 57 is written out because
    // size() counts bytes, and each of the seven squares takes three in UTF-8.
    EXPECT_EQ(RowText(1), kBanner + std::string(80 - 57, ' '));
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' ')) << row;
    // Column 21 holds the banner's first visible character, after its 20 leading spaces.
    EXPECT_EQ(Console.screen.At(21, 1).attribute, 0x0A);
    EXPECT_EQ(Console.screen.CursorColumn(), 1);
    EXPECT_EQ(Console.screen.CursorRow(), 2);
    EXPECT_FALSE(Console.screen.CursorVisible());
  }
  StationRecord SavedRecord() {
    StationRecord record{};
    const Bytes file = ReadBytes(Path("vorndat.dat"));
    EXPECT_GE(file.size(), sizeof record);
    // The copy is bounded by the shorter of the two sizes, so a short file fails the check above
    // and leaves the rest of the record zero instead of reading past the buffer.
    std::copy_n(file.begin(), std::min(file.size(), sizeof record),
                reinterpret_cast<std::uint8_t*>(&record));
    return record;
  }
};

TEST_F(ProgramFlowTest, EscOnAFirstRunLeavesTheDefaultRecordAndTheBanner) {
  backend_.AddOrdinary(kEsc);
  const Ending ending = Run();
  EXPECT_EQ(ending.exit_code, 0);
  // The closing words are code page 866 bytes, where the square is FE, while kBanner is UTF-8.
  // Only its 20 leading spaces are the same in both, so only they are reused.
  EXPECT_EQ(ending.words,
            kBanner.substr(0, 20) + "-= \xFE V \xFE O \xFE R \xFE N \xFE DOS \xFE v.1.3 \xFE =-\n");
  EXPECT_EQ(ending.attribute, 0x0A);
  EXPECT_EQ(ReadBytes(Path("vorndat.dat")), RecordBytes(DefaultRecord()));
  EXPECT_FALSE(fs::exists(Path("ADM_VORN.ME")));
  ExpectBannerScreen();
}

TEST_F(ProgramFlowTest, EscAfterChangesSavesNothing) {
  StationRecord record = DefaultRecord();
  station_fields::kStationName.SetText(record, "Old"_cp866);
  // A record that differs from the defaults shows that leaving with Esc neither stores the typed
  // text nor resets the file.
  WriteBytes(Path("vorndat.dat"), RecordBytes(record));
  backend_.AddText("New name\r");
  backend_.AddText("Sysop");
  backend_.AddOrdinary(kEsc);
  EXPECT_EQ(Run().exit_code, 0);
  EXPECT_EQ(ReadBytes(Path("vorndat.dat")), RecordBytes(record));
  EXPECT_FALSE(fs::exists(Path("ADM_VORN.ME")));
  ExpectBannerScreen();
}

TEST_F(ProgramFlowTest, F10OrCtrlSInTheMiddleOfAFieldSavesItInBothFiles) {
  for (const bool ctrl_s : {false, true}) {
    SCOPED_TRACE(ctrl_s ? "Ctrl+S" : "F10");
    // Without this the second round could pass on the files that the first one saved.
    fs::remove(Path("vorndat.dat"));
    fs::remove(Path("ADM_VORN.ME"));
    ResetProgramState(backend_);
    backend_.AddText("Station\r");
    // No Enter follows, so the save itself has to take over the text of the field still being
    // edited.
    backend_.AddText("Sys");
    if (ctrl_s) {
      backend_.AddOrdinary(kCtrlS);
    } else {
      backend_.AddExtended(kF10);
    }
    backend_.AddOrdinary('x');  // closes the message
    EXPECT_EQ(Run().exit_code, 0);
    EXPECT_EQ(SavedRecord().SysopName, "Sys"_cp866);
    EXPECT_EQ(SavedRecord().StationName, "Station"_cp866);
    const Bytes submission = ReadBytes(Path("ADM_VORN.ME"));
    const std::string text(submission.begin(), submission.end());
    // 24 bytes cover two whole lines and the start of the third: 12 for the station, 8 for the
    // sysop and 4 for ">M 0".
    EXPECT_EQ(text.substr(0, 24), ">N Station\r\n>S Sys\r\n>M 0");
    ExpectBannerScreen();
  }
}

// Each script edits one field from the first and saves; the field that got the text tells
// where the keys moved the form.
struct MoveCase {
  const char* name;
  // Pressed before the Enters; both kinds of key come before the "Q" that marks the field reached.
  std::vector<std::uint8_t> extended_keys;
  int enters;
  RecordField expected_field;
};

TEST_F(ProgramFlowTest, KeysMoveBetweenFieldsWithWrapAround) {
  const MoveCase cases[] = {
      {"up on the first field goes to the last", {kUp}, 0, station_fields::kAboutLine3},
      {"down on the last field goes to the first", {kUp, kDown}, 0, station_fields::kStationName},
      {"enter moves on", {}, 1, station_fields::kSysopName},
      {"two ups go to the second last", {kUp, kUp}, 0, station_fields::kAboutLine2},
      {"other extended keys keep the field",
       {kF1, kPageUp, kShiftTab},
       0,
       station_fields::kStationName},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The "Q" of the case before would otherwise be loaded again and blur which field got this
    // one.
    fs::remove(Path("vorndat.dat"));
    ResetProgramState(backend_);
    for (std::uint8_t key : test.extended_keys) backend_.AddExtended(key);
    for (int i = 0; i < test.enters; ++i) backend_.AddOrdinary('\r');
    backend_.AddText("Q");
    backend_.AddExtended(kF10);
    // Closes the message that follows the save.
    backend_.AddOrdinary(' ');
    EXPECT_EQ(Run().exit_code, 0);
    EXPECT_EQ(test.expected_field.Text(SavedRecord()), "Q"_cp866);
  }
}

TEST_F(ProgramFlowTest, TypingATelephoneNumberRunsThroughItsGroups) {
  // Two Enters pass the station and sysop names and reach field 3, the first group of the modem's
  // number. From there no Enter is needed: a full group hands the next digit to the following
  // field.
  backend_.AddOrdinary('\r');
  backend_.AddOrdinary('\r');
  backend_.AddText("1234567");  // fields 3, 4 and 5
  backend_.AddText("0930");     // fields 6 and 7
  backend_.AddExtended(kF10);
  backend_.AddOrdinary(' ');
  EXPECT_EQ(Run().exit_code, 0);
  EXPECT_EQ(SavedRecord().ModemPhone, "1234567"_cp866);
  // Only the first four digits are typed; the other twelve come from the default 0100070001000700.
  EXPECT_EQ(SavedRecord().ModemHours, "0930070001000700"_cp866);
}

TEST_F(ProgramFlowTest, CtrlBreakInTheFormSavesNothing) {
  backend_.AddText("Changed");
  backend_.AddEvent(InputEvent::kBreak);
  const Ending ending = Run();
  EXPECT_EQ(ending.exit_code, 255);
  EXPECT_EQ(ending.words, "^C\n");
  // The file exists because opening it already wrote the default record; the typed text never
  // reached it.
  EXPECT_EQ(ReadBytes(Path("vorndat.dat")), RecordBytes(DefaultRecord()));
  EXPECT_FALSE(fs::exists(Path("ADM_VORN.ME")));
}

TEST_F(ProgramFlowTest, UnwritableDataFileEndsBeforeTheFormWithTheReport) {
  // A directory under the data file's name makes opening fail with error 5, access denied, even
  // for root.
  fs::create_directory(Path("vorndat.dat"));
  const Ending ending = Run();
  EXPECT_EQ(ending.exit_code, 5);
  EXPECT_TRUE(ending.words.starts_with("Runtime error 005 at ")) << ending.words;
  EXPECT_EQ(backend_.WaitCount(), 0);  // no key was ever awaited
  EXPECT_NE(RowText(6).find("   "), std::string::npos);
  EXPECT_EQ(RowText(6).find("Название"), std::string::npos);
}

TEST_F(ProgramFlowTest, FullDiskForTheSubmissionIsReportedAfterTheMessageWait) {
  // /dev/full can be opened, but each write to it fails for lack of space. The error therefore
  // arises while the submission is written, and the program reports it only after the message has
  // taken its key.
  fs::create_symlink("/dev/full", Path("ADM_VORN.ME"));
  backend_.AddExtended(kF10);
  backend_.AddOrdinary(kEsc);
  const Ending ending = Run();
  EXPECT_EQ(ending.exit_code, 101);
  EXPECT_TRUE(ending.words.starts_with("Runtime error 101 at ")) << ending.words;
  EXPECT_TRUE(backend_.ScriptDone());  // the message wait took its key
  EXPECT_EQ(ReadBytes(Path("vorndat.dat")), RecordBytes(DefaultRecord()));
}

TEST_F(ProgramFlowTest, SameFailingCheckGivesTheSamePlace) {
  fs::create_directory(Path("vorndat.dat"));
  const std::string first = Run().words;
  // The directory stays in place, so the second run fails at the same check. The whole text is
  // compared, including the place named after "at".
  ResetProgramState(backend_);
  EXPECT_EQ(Run().words, first);
}

}  // namespace
