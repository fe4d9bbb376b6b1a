// SPDX-License-Identifier: MIT
// Pasting into the form, and the terminal's own input that is no key: what the fields take and
// that none of it ends, records or leaves the form.
#include <atomic>
#include <chrono>
#include <clocale>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "vorn_session.h"

namespace {

class PastingTest : public VornTest {
 protected:
  std::string DigitPositions(Field field) const {
    const FieldLayout& layout = kRecordLayout[static_cast<std::size_t>(field)];
    return DataFile().substr(layout.offset + 1, layout.positions);
  }
};

TEST_F(PastingTest, PastedLinesGoOneToAFieldAndFormattedNumbersIntoTheirGroups) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  ASSERT_TRUE(vorn.PasteBracketed());
  // The first line is longer than its field; Esc and F10 inside the second do nothing.
  vorn.Paste(
      "Long station name that goes on\r\n"
      "Ivan\x1b\x1b[21~ Petrov\n"
      "123-45-67\n"
      "08:30-17:30\n");
  ASSERT_TRUE(vorn.WaitForCursor(28, 11));  // field 10, the weekend start's hours
  EXPECT_TRUE(vorn.running());
  EXPECT_EQ(vorn.Text(40, 6, 21), "Long station name tha");
  EXPECT_EQ(vorn.Text(32, 7, 12), "Ivan Petrov ");
  EXPECT_EQ(vorn.Text(29, 9, 9), "123-45-67");
  EXPECT_EQ(vorn.Text(28, 10, 11), "08:30-17:30");
  ASSERT_TRUE(RecordForm(vorn));

  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "Long station name tha");
  EXPECT_EQ(FieldText(DataFile(), Field::kSysopName), "Ivan Petrov");
  EXPECT_EQ(DigitPositions(Field::kModemPhone), "1234567");
  EXPECT_EQ(DigitPositions(Field::kModemHours), "0830173001000700");
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_FALSE(vorn.PasteBracketed());
}

TEST_F(PastingTest, PasteEndingInEscLeavesNothingAndTheFormGoesOn) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Paste("abc\x1b");
  vorn.Send("d");
  ASSERT_TRUE(vorn.WaitForText(6, "abcd"));
  EXPECT_TRUE(vorn.running());
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_FALSE(Exists(kSubmissionFileName));
}

// The tty's INTR and SUSP characters inside a paste are dropped like any control byte: they
// neither break off the form nor stop it.
class PastedSignalCharacterTest : public PastingTest,
                                  public testing::WithParamInterface<const char*> {};

TEST_P(PastedSignalCharacterTest, IsDroppedAndTheFormGoesOn) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  ASSERT_TRUE(vorn.PasteBracketed());
  vorn.Paste(GetParam());
  vorn.Send("e");
  ASSERT_TRUE(vorn.WaitForText(6, "abcde"));
  EXPECT_TRUE(vorn.running());
  ASSERT_TRUE(RecordForm(vorn));
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "abcde");
}

INSTANTIATE_TEST_SUITE_P(Characters, PastedSignalCharacterTest,
                         testing::Values("ab\003cd", "ab\032cd"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return info.index == 0 ? "CtrlC" : "CtrlZ";
                         });

// Over a slow link the paste's end mark comes in two pieces, far apart for a typed key: the
// rest of the mark still ends the paste, types nothing, and the keys after it act.
struct SplitEndMark {
  const char* first;  // the paste and the start of its end mark
  const char* rest;
  int gap_ms;
};

void PrintTo(const SplitEndMark& split, std::ostream* out) {
  *out << testing::PrintToString(std::string(split.first)) << " " << split.gap_ms << " ms "
       << testing::PrintToString(std::string(split.rest));
}

class SplitEndMarkTest : public PastingTest, public testing::WithParamInterface<SplitEndMark> {};

TEST_P(SplitEndMarkTest, StillEndsThePaste) {
  const SplitEndMark& split = GetParam();
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send(std::string("\x1b[200~hello") + split.first);
  ASSERT_TRUE(vorn.WaitForText(6, "hello"));
  std::this_thread::sleep_for(std::chrono::milliseconds{split.gap_ms});
  vorn.Send(split.rest);
  ASSERT_TRUE(RecordForm(vorn));
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "hello");
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, SplitEndMarkTest,
    testing::Values(SplitEndMark{"\x1b[", "201~", 60}, SplitEndMark{"\x1b[", "201~", 100},
                    SplitEndMark{"\x1b[", "201~", 300}, SplitEndMark{"\x1b[20", "1~", 60},
                    SplitEndMark{"\x1b[20", "1~", 100}, SplitEndMark{"\x1b[20", "1~", 300},
                    SplitEndMark{"\x1b[201", "~", 60}, SplitEndMark{"\x1b[201", "~", 100},
                    SplitEndMark{"\x1b[201", "~", 300}));

// A paste whose end mark never comes has ended once it has been silent for a second: Esc then
// leaves the form.
TEST_F(PastingTest, PasteWithoutItsEndMarkEndsWhenItFallsSilent) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("\x1b[200~hello\x1b[20");
  ASSERT_TRUE(vorn.WaitForText(6, "hello"));
  vorn.Press(Key::kEsc);  // still in the paste: dropped
  std::this_thread::sleep_for(std::chrono::milliseconds{1500});
  EXPECT_TRUE(vorn.running());
  vorn.Send("!");
  ASSERT_TRUE(vorn.WaitForText(6, "hello!"));
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_FALSE(Exists(kSubmissionFileName));
}

// A hundred kilobytes of lines, then F10 typed: the paste is taken without a stall, its lines
// fill the fields, and the form is still there to be recorded by the key typed after it.
TEST_F(PastingTest, LargePasteIsTakenWholeAndTheFormStays) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  std::string text;
  constexpr std::size_t kPasteBytes = std::size_t{100} * 1024;
  while (text.size() < kPasteBytes) text += "Line of pasted text, longer than most fields are\n";
  vorn.Paste(text);
  EXPECT_TRUE(vorn.running());
  ASSERT_TRUE(RecordForm(vorn));
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "Line of pasted text, ");
  // The second time round a line goes in front of the first, in insert mode, as far as it fits.
  const std::string line = text.substr(0, text.find('\n'));
  EXPECT_EQ(FieldText(DataFile(), Field::kAboutLine3), line.substr(0, 58 - line.size()) + line);
}

// A long paste looks at the clock for each read of the terminal, not at every key: the keys
// that one read brings are taken as of that read.
TEST_F(PastingTest, LongPasteLooksAtTheClockOncePerRead) {
  ProgramRun run = Vorn();
  run.environment["LD_PRELOAD"] = VORN_CLOCK_COUNT;
  run.environment["CLOCK_COUNT_FILE"] = PathOf("clock_count");
  run.environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  PtyTerminal vorn(run);
  ASSERT_TRUE(WaitForForm(vorn));
  const std::string line = "Line of pasted text, longer than most fields are\n";
  std::string text;
  std::size_t lines = 0;
  for (; text.size() < std::size_t{256} * 1024; ++lines) text += line;
  vorn.Paste(text);
  ASSERT_TRUE(RecordForm(vorn));
  std::ifstream counts(PathOf("clock_count"));
  std::string clock_word, reads_word;
  unsigned long looks = 0;
  unsigned long reads = 0;
  ASSERT_TRUE(counts >> clock_word >> looks >> reads_word >> reads);
  EXPECT_GT(reads, 0u);
  // Every wait looks at it too (for the terminal to take a screen, among them), so the bound is
  // not the reads but the keys: fewer looks than lines pasted, where each key took several.
  EXPECT_LT(looks, lines) << looks << " looks at the clock for " << reads << " reads";
}

// What a paste leaves, the form's rows as shown and both files, once it has been taken and F10
// has recorded it.
struct PasteOutcome {
  std::vector<std::string> rows;
  Bytes data_file;
  Bytes submission_file;
};

class PasteAtOnceTest : public PastingTest {
 protected:
  // A record the editor puts right as it passes: letters among the modem phone's digits, and a
  // station name whose length byte is beyond its capacity.
  void PutOddRecord() const {
    Bytes record = DefaultRecord();
    SetField(record, Field::kSysopName, "Ivan");
    const FieldLayout& phone = kRecordLayout[static_cast<std::size_t>(Field::kModemPhone)];
    record.replace(phone.offset + 1, 7, "8a2b4c6");
    SetField(record, Field::kStationName, "Old station name here");
    record[kRecordLayout[static_cast<std::size_t>(Field::kStationName)].offset] = '\xff';
    PutDataFile(record);
  }

  // With `key_by_key`, each byte of the paste comes alone, long after the one before, so that
  // the program takes every key by itself; else the paste comes at once.
  PasteOutcome PasteAndRecord(const std::string& text, bool key_by_key) {
    PutOddRecord();
    PtyTerminal vorn(Vorn());
    EXPECT_TRUE(WaitForForm(vorn));
    if (key_by_key) {
      vorn.StartPaste();
      for (const char byte : text) {
        vorn.Send(std::string(1, byte));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        vorn.Drain();
      }
      vorn.EndPaste();
    } else {
      vorn.Paste(text);
    }
    EXPECT_TRUE(vorn.WaitFor("the paste taken",
                             [](const PtyTerminal& shown) { return shown.UnreadInput() == 0; }));
    // A screen goes out at most every 50 ms while keys wait; the last one once they are taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    vorn.Drain();
    PasteOutcome outcome;
    for (int row = 5; row <= 22; ++row) outcome.rows.push_back(vorn.Row(row));
    EXPECT_TRUE(RecordForm(vorn));
    outcome.data_file = DataFile();
    outcome.submission_file = SubmissionFile();
    return outcome;
  }
};

// Lines longer and shorter than their fields, runs of bare line ends that go round the form,
// digits with their separators, tabs, controls and Cyrillic: taken at once, where keys wait in
// runs, the paste leaves what it leaves taken one key at a time.
TEST_F(PasteAtOnceTest, LeavesWhatTheSameKeysLeaveOneByOne) {
  std::string text = std::string(6, '\n') + "A station name far longer than its field\nSysop\r\n";
  text += "812-34-56\n\n\n";
  text += "09:00-18:00\n\t10:00\x01-22:00\n";
  text += std::string(40, '\n');
  text += "Modem\x7f model\tUSR Courier \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\n";
  text += "28800\r\n" + std::string(12, '\r') + "Ends\n";
  for (int line = 0; line < 3; ++line)
    text += std::string(70, static_cast<char>('a' + line)) + "\n";
  text += std::string(20, '\n') + "last words without a line end";

  const PasteOutcome at_once = PasteAndRecord(text, false);
  const PasteOutcome one_by_one = PasteAndRecord(text, true);
  EXPECT_EQ(at_once.rows, one_by_one.rows);
  EXPECT_TRUE(SameBytes(one_by_one.data_file, at_once.data_file));
  EXPECT_EQ(at_once.submission_file, one_by_one.submission_file);
}

// A paste that keeps coming: the fields are seen filling while it is still being read, not only
// once it is over.
TEST_F(PastingTest, EndlessPasteIsShownWhileItIsRead) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  const std::string line = "Line of pasted text, longer than most fields are\n";
  std::string chunk;
  while (chunk.size() < std::size_t{16} * 1024) chunk += line;
  vorn.StartPaste();
  std::atomic<bool> stop = false;
  // Writing as fast as the terminal takes it, the paste never runs dry.
  std::thread paster([&] {
    while (!stop) vorn.Send(chunk);
  });
  const bool shown = vorn.WaitFor(
      "the pasted line in the first field",
      [](const PtyTerminal& shown) { return shown.Text(40, 6, 21) == "Line of pasted text, "; },
      std::chrono::milliseconds(5000));
  stop = true;
  paster.join();
  vorn.EndPaste();
  EXPECT_TRUE(shown);
  ASSERT_TRUE(RecordForm(vorn));
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "Line of pasted text, ");
}

// A colour reply, an OSC title, mouse reports of three kinds: none of it types or ends anything.
TEST_F(PastingTest, TerminalRepliesAndMouseReportsTypeNothing) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("ab\x1b]11;rgb:0000/0000/0000\x1b\\cd\x1b[M !!ef\x1b[<0;10;20Mgh\x1b[32;5;6Mij");
  vorn.Send("\x1b]0;title\x07kl\xc3\xa9m");
  ASSERT_TRUE(vorn.WaitForText(6, "abcdefghijklem"));
  EXPECT_TRUE(vorn.running());
  ASSERT_TRUE(RecordForm(vorn));
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "abcdefghijklem");
}

// A line copied from a web page: typographic quotes and dashes, Ukrainian letters, an accent,
// the ellipsis, no-break and soft hyphens, a letter and its breve apart. Each character stores
// its nearest spelling, and the field's capacity counts what is stored: the ellipsis's first dot
// fills the station's name, and the rest of that line goes.
TEST_F(PastingTest, LineFromAWebPageStoresTheNearestSpellingOfEachCharacter) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Paste(
      "«Київ» — і Ґ é, Ї, Ў… и т. д.\r\n"
      "Андреи\u0306\u00A0Ко\u00ADвальчук\u2009— SysOp\n");
  ASSERT_TRUE(vorn.WaitForCursor(29, 9));  // the modem's telephone number
  EXPECT_EQ(vorn.Text(40, 6, 21), "\"Київ\" - i Г e, Ї, Ў.");
  ASSERT_TRUE(RecordForm(vorn));
  // ї, Ї and Ў are 0xF5, 0xF4 and 0xF6.
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName),
            Cp866("\"Ки") + "\xF5" + Cp866("в\" - i Г e, ") + "\xF4, \xF6.");
  EXPECT_EQ(FieldText(DataFile(), Field::kSysopName), Cp866("Андрей Ковальчук - SysOp"));
}

// The same letters as KOI8-R bytes in a KOI8-R locale, read as the screen is written.
TEST_F(PastingTest, CyrillicTypedInAKoi8LocaleIsStoredInCodePage866) {
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  const bool installed = std::setlocale(LC_CTYPE, "ru_RU.KOI8-R") != nullptr;
  std::setlocale(LC_CTYPE, previous.c_str());
  if (!installed) GTEST_SKIP() << "the ru_RU.KOI8-R locale is not installed here";
  ProgramRun run = Vorn();
  run.environment["LANG"] = run.environment["LC_ALL"] = "ru_RU.KOI8-R";
  PtyTerminal vorn(run);
  // The screen comes in KOI8-R, which the UTF-8 terminal cannot read: wait for the cursor.
  ASSERT_TRUE(vorn.WaitFor("the form waiting in a field", [](const PtyTerminal& shown) {
    return shown.alternate_screen() && shown.cursor_visible();
  }));
  vorn.Send("\xf0\xd2\xc9\xd7\xc5\xd4, \xb3\xd6");  // "Привет, Ёж"
  vorn.Press(Key::kF10);
  ASSERT_TRUE(vorn.WaitFor("the submission file",
                           [this](const PtyTerminal&) { return Exists(kSubmissionFileName); }));
  vorn.Press(Key::kEnter);
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), Cp866("Привет, Ёж"));
}

}  // namespace
