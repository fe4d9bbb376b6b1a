// SPDX-License-Identifier: MIT
#include "kit/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp866_glyphs.h"
#include "console/io_error.h"
#include "console/pc_keys.h"
#include "doubles/headless_backend.h"
#include "kit/keyboard.h"
#include "kit/kit_state.h"
#include "kit/screen_writer.h"
#include "support/printers.h"
#include "support/program_state.h"

namespace {

// A key as the keyboard delivers it; a plain character is an ordinary key.
struct Key {
  // The implicit conversion lets a key list mix literals with named keys, as in {kRight, 'x',
  // kEnter}. The cast to an unsigned byte keeps codes above 0x7F as they are, so '\xA0' becomes
  // 0xA0 whether or not char is signed.
  constexpr Key(char character)  // NOLINT(google-explicit-constructor)
      : code(static_cast<std::uint8_t>(character)) {}
  constexpr Key(std::uint8_t key_code, bool is_extended) : code(key_code), extended(is_extended) {}
  std::uint8_t code;
  // Part of the key's identity, since one code can stand for two keys: an extended 'H' is kUp, an
  // ordinary one is a letter. Press picks the backend call by this flag.
  bool extended = false;
};

// The flag in each constant must fit its code, because Press takes it as given. With the wrong
// flag a navigation key would reach the editor as an ordinary character.
constexpr Key kEnter{pc_key::kEnter, false};
constexpr Key kEsc{pc_key::kEsc, false};
constexpr Key kBackspace{pc_key::kBackspace, false};
constexpr Key kTab{pc_key::kTab, false};
constexpr Key kCtrlA{pc_key::kCtrlA, false};
constexpr Key kCtrlBackspace{pc_key::kCtrlBackspace, false};
constexpr Key kChar255{pc_key::kChar255, false};
constexpr Key kHome{pc_key::kHome, true};
constexpr Key kUp{pc_key::kUp, true};
constexpr Key kPgUp{pc_key::kPageUp, true};
constexpr Key kLeft{pc_key::kLeft, true};
constexpr Key kRight{pc_key::kRight, true};
constexpr Key kEnd{pc_key::kEnd, true};
constexpr Key kDown{pc_key::kDown, true};
constexpr Key kIns{pc_key::kIns, true};
constexpr Key kDel{pc_key::kDel, true};
constexpr Key kCtrlLeft{pc_key::kCtrlLeft, true};
constexpr Key kCtrlRight{pc_key::kCtrlRight, true};
constexpr Key kF1{pc_key::kF1, true};
constexpr Key kF10{pc_key::kF10, true};
constexpr Key kAlt8{pc_key::kAlt8, true};
constexpr Key kAltD{pc_key::kAltD, true};

// A field of width w covers columns kColumn to kColumn + w + 1, markers included. With width 5 the
// markers stand at 10 and 16 and the text at 11 to 15, so text position p lies at kColumn + 1 + p
// while the window is not scrolled.
constexpr int kColumn = 10;  // of the left marker
constexpr int kRow = 5;
// A dot rather than a blank, so that a cell the editor blanked can be told from one it never
// touched.
constexpr Cell kBackground = {'.', 0x07};
constexpr Cell kSentinel = {'~', 0x77};
// The three attributes differ, so a test can tell whether the current colour is the one set before
// the edit, the one used during it or the one left after it.
constexpr std::uint8_t kPanelAttr = 0x1E;
constexpr std::uint8_t kEditAttr = 0x0E;
constexpr std::uint8_t kIdleAttr = 0x0A;

struct Outcome {
  std::string text;
  // Wider than the 16-bit key and 8-bit changed flag the editor fills in, so both print as numbers
  // in a failure message and not as raw characters.
  int key;
  int changed;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of Outcome. Without it a failed comparison would print the object's bytes.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "{\"" << outcome.text << "\", key " << outcome.key << ", changed "
             << outcome.changed << "}";
}

// The field's cells as text, with the markers drawn as '#', '<' and '>'.
std::string FieldCells(const Screen& screen, int width) {
  std::string cells;
  // Reads both marker cells as well as the text, so the result is width + 2 characters long: width
  // 5 gives seven, such as "#abcde>".
  for (int column = kColumn; column <= kColumn + width + 1; ++column) {
    const std::uint8_t character = screen.At(column, kRow).character;
    switch (character) {
      case glyph::kSquare:
        cells.push_back('#');
        break;
      case glyph::kLeftTriangle:
        cells.push_back('<');
        break;
      case glyph::kRightTriangle:
        cells.push_back('>');
        break;
      // Other bytes pass through unchanged. Markers chosen by the caller, control bytes and a
      // character drawn over a marker therefore show up as themselves.
      default:
        cells.push_back(static_cast<char>(character));
    }
  }
  return cells;
}

// What the screen looked like each time the editor waited for a key.
struct WaitView {
  // Held by value, so each recorded wait keeps its own picture while the editor goes on drawing.
  Screen screen;
  // The console's current attribute at the wait, which is separate from the attributes stored in
  // the cells.
  std::uint8_t attribute;
  int CursorColumn() const { return screen.CursorColumn(); }
};

// Tests script keys on the headless backend, run an edit to its end and then look at the returned
// values, at the live console and at waits_, where the OnWait callback stored one snapshot per
// wait. Since Press puts a pause before each key, snapshot n shows the effect of keys 0 to n - 1,
// and snapshot 0 the field as first drawn.
class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }

  // The scene every edit starts from: a fresh program with the kit's defaults, no clock, a
  // dotted screen in the panel's colours, nothing recorded yet.
  void Restart() {
    ResetProgramState(backend_);
    InitScreenKit();
    // Set after InitScreenKit, which brings in the defaults. A running clock writes to row 1 and
    // would appear as column 0 in ChangedColumnsAtWait.
    Kit.ClockEnabled = 0;
    waits_.clear();
    sentinel_ = false;
    Console.screen.cells.fill(kBackground);
    Console.CurrentAttr = kPanelAttr;
    HideCursor();
    backend_.OnWait([this](auto) {
      // The snapshot is stored before the sentinel goes over the screen. In the other order the
      // marks could hide what was drawn since the previous wait.
      waits_.push_back({backend_.LastShown(), Console.CurrentAttr});
      if (sentinel_) Console.screen.cells.fill(kSentinel);
    });
  }

  // Each key comes after a pause, so that the editor waits for it and its screen is recorded.
  void Press(const std::vector<Key>& keys) {
    for (const Key& key : keys) {
      // Without a pause the editor could take the key at once, no wait would be recorded, and the
      // indices used with FieldAtWait would no longer match key numbers.
      backend_.AddPause();
      if (key.extended) {
        backend_.AddExtended(key.code);
      } else {
        backend_.AddOrdinary(key.code);
      }
    }
  }

  // Scripts the keys, edits in place and collects the results. The key list may be empty when a
  // test has already queued its keys, as the composed-key tests do. Snapshots add up over several
  // calls, so a test that wants index 0 to mean the latest edit clears waits_ first.
  Outcome Edit(std::uint8_t mode, std::string_view text, int width, int max_length,
               const std::vector<Key>& keys) {
    Press(keys);
    String255 buffer = String255::FromBytes(text);
    // Starting values that no expected outcome contains: an edit that returned without setting key
    // or changed would show -1 or 2.
    std::int16_t key = -1;
    std::uint8_t changed = 2;
    if (mode == kNumericMode) {
      EditNumber(kColumn, kRow, buffer, static_cast<std::uint8_t>(width),
                 static_cast<std::uint8_t>(max_length), buffer, key, changed);
    } else {
      EditText(kColumn, kRow, buffer, static_cast<std::uint8_t>(width),
               static_cast<std::uint8_t>(max_length), buffer, key, changed);
    }
    // A list without a final Enter thus checks two things: the edit ended by itself, and it did so
    // on the last key and not before.
    EXPECT_TRUE(backend_.ScriptDone()) << "the edit ended before its last key";
    return {std::string(buffer.View()), key, changed};
  }

  // The field as it stood when the editor waited for key number `index` (from 0).
  std::string FieldAtWait(std::size_t index, int width) const {
    return FieldCells(waits_.at(index).screen, width);
  }
  // Reads the live console, which is the only way to see what the last key drew, because no wait
  // follows it.
  std::string FieldNow(int width) const { return FieldCells(Console.screen, width); }

  // The cells that changed between two waits, as columns of the field's row; any change
  // elsewhere is reported as column 0.
  std::vector<int> ChangedColumnsAtWait(std::size_t index) const {
    // Works only with sentinel_ on and for an index of 1 or more, since at wait 0 the screen still
    // held the dotted background and not the sentinel. A cell rewritten with the content it had
    // before counts too, because the sentinel had covered it.
    std::vector<int> columns;
    const Screen& screen = waits_.at(index).screen;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        if (screen.At(column, row) == kSentinel) continue;
        columns.push_back(row == kRow ? column : 0);
      }
    }
    return columns;
  }

  HeadlessBackend backend_;
  std::vector<WaitView> waits_;
  // Restart turns this off, so a test sets it after its Restart call.
  bool sentinel_ = false;
};

TEST_F(LineEditorTest, NumericFilterKeepsDigitsSignsAndPointsAndReadsCommaAsPoint) {
  struct FilterCase {
    std::string given;
    std::string kept;
  };
  // A comma becomes a point and a minus stays, but a plus is dropped: "7+8" gives "78". The
  // literal with \xA0 is split because a hex escape takes in as many hex digits as follow, and the
  // 7 would become part of it.
  const FilterCase cases[] = {
      {"1,5 kg", "1.5"},
      {"-3.25", "-3.25"},
      {"abc", ""},
      {"12,34,5", "12.34.5"},
      {"\xA0"
       "7+8",
       "78"},
      {"", ""},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.given);
    waits_.clear();
    const Outcome outcome = Edit(kNumericMode, test_case.given, 7, 7, {kEnter});
    // Changed is measured against the text as given, so filtering alone sets it: "1,5 kg" comes
    // back as "1.5" with 1 although nothing was typed.
    const int changed = test_case.kept == test_case.given ? 0 : 1;
    EXPECT_EQ(outcome, (Outcome{test_case.kept, pc_key::kEnter, changed}));
    // The first snapshot is already filtered, so the filter runs before the field is first drawn.
    // The padding needs kept to be at most 7 long, or the unsigned subtraction would wrap;
    // "12.34.5" is exactly 7 and gets none.
    std::string shown = "#" + test_case.kept + std::string(7 - test_case.kept.size(), ' ') + "#";
    EXPECT_EQ(FieldAtWait(0, 7), shown);
  }
}

TEST_F(LineEditorTest, FieldIsDrawnInTheEditColoursAndIdleColoursFollow) {
  const Outcome outcome = Edit(kTextMode, "ab", 4, 4, {kEnter});
  EXPECT_EQ(outcome, (Outcome{"ab", pc_key::kEnter, 0}));
  EXPECT_EQ(waits_.at(0).attribute, kEditAttr);
  // Width 4 makes six cells, columns 10 to 15, markers included. The checks after the loop show
  // that the neighbours at 9 and 16 keep the background.
  for (int column = kColumn; column <= kColumn + 5; ++column) {
    EXPECT_EQ(Console.screen.At(column, kRow).attribute, kEditAttr) << column;
  }
  EXPECT_EQ(Console.screen.At(kColumn - 1, kRow), kBackground);
  EXPECT_EQ(Console.screen.At(kColumn + 6, kRow), kBackground);
  EXPECT_EQ(FieldNow(4), "#ab  #");
  // The edit does not put back the colour it found: Restart had set kPanelAttr, and the idle
  // colour is current afterwards.
  EXPECT_EQ(Console.CurrentAttr, kIdleAttr);
}

TEST_F(LineEditorTest, FirstCharacterReplacesANumberAndAFullGroupEndsByItself) {
  // No Enter: the third digit fills the field and ends the edit.
  EXPECT_EQ(Edit(kNumericMode, "123", 3, 3, {'4', '5', '6'}), (Outcome{"456", pc_key::kEnter, 1}));
  EXPECT_EQ(FieldAtWait(1, 3), "#4  #") << "the old number is blanked by the first key";
}

// Several rows come in pairs that differ in one condition. In a numeric field a character as first
// key replaces the number, while after Right the same kind of key is inserted: "123" with Right
// and 4 gives "1423". Ins also uses up the first-key rule and switches to overwriting, so "12"
// with Ins and 3 gives "32".
TEST_F(LineEditorTest, KeysAndOutcomes) {
  struct EditCase {
    const char* name;
    std::uint8_t mode;
    std::string text;
    int width;
    // A typed character that brings the cursor to this length ends the edit. A full text alone
    // does not: overwriting position 1 of "123" goes on to wait for Enter, and a second 7 that
    // reaches the end finishes with "177". An insert in the middle of a full text is ignored and
    // the edit continues.
    int max_length;
    std::uint8_t insert_mode;
    std::vector<Key> keys;
    Outcome outcome;
  };
  // A case to a name and a line: mode, text, width, max_length, insert_mode, keys, outcome.
  // clang-format off
  const EditCase cases[] = {
      // Numeric mode.
      {"letters show but the filter drops them",
       kNumericMode, "", 5, 5, 1, {'1', 'a', '2', kEnter}, {"12", pc_key::kEnter, 1}},
      {"a first key that moves keeps the number",
       kNumericMode, "123", 5, 5, 1, {kRight, '4', kEnter}, {"1423", pc_key::kEnter, 1}},
      {"Ins first keeps the number too",
       kNumericMode, "12", 5, 5, 1, {kIns, '3', kEnter}, {"32", pc_key::kEnter, 1}},
      {"insert into a full number changes nothing",
       kNumericMode, "123", 3, 3, 1, {kRight, '7', kEnter}, {"123", pc_key::kEnter, 0}},
      {"overwrite inside a full number goes on",
       kNumericMode, "123", 3, 3, 0, {kRight, '7', kEnter}, {"173", pc_key::kEnter, 1}},
      {"overwrite to the end ends by itself",
       kNumericMode, "123", 3, 3, 0, {kRight, '7', '7'}, {"177", pc_key::kEnter, 1}},
      {"a blank as first key empties",
       kNumericMode, "123", 5, 5, 1, {' ', kEnter}, {"", pc_key::kEnter, 1}},
      {"a blank later empties",
       kNumericMode, "123", 5, 5, 1, {kEnd, ' ', kEnter}, {"", pc_key::kEnter, 1}},
      {"typing goes on after a blank",
       kNumericMode, "123", 5, 5, 1, {'4', ' ', '5', kEnter}, {"5", pc_key::kEnter, 1}},
      {"a blank empties in overwrite mode",
       kNumericMode, "123", 5, 5, 0, {kRight, ' ', kEnter}, {"", pc_key::kEnter, 1}},
      {"Alt+D empties and ends",
       kNumericMode, "123", 5, 5, 1, {kAltD}, {"", pc_key::kAltD, 1}},
      {"Esc returns the filtered edit",
       kNumericMode, "1", 5, 5, 1, {kEnd, 'x', '2', kEsc}, {"12", pc_key::kEsc, 1}},
      {"Up returns the filtered edit",
       kNumericMode, "", 5, 5, 1, {'7', 'x', kUp}, {"7", pc_key::kUp, 1}},
      // Text mode.
      {"text mode types before the text",
       kTextMode, "abc", 5, 5, 1, {'x', kEnter}, {"xabc", pc_key::kEnter, 1}},
      {"text mode keeps blanks",
       kTextMode, "ab", 5, 5, 1, {kEnd, ' ', 'c', kEnter}, {"ab c", pc_key::kEnter, 1}},
      {"Alt+D in text mode only ends",
       kTextMode, "ab", 5, 5, 1, {kAltD}, {"ab", pc_key::kAltD, 0}},
      {"End and a character on a full text, insert",
       kTextMode, "abcde", 5, 5, 1, {kEnd, 'x'}, {"abcde", pc_key::kEnter, 0}},
      {"End and a character on a full text, overwrite",
       kTextMode, "abcde", 5, 5, 0, {kEnd, 'x'}, {"abcde", pc_key::kEnter, 0}},
      {"insert inside a full text is ignored",
       kTextMode, "abcde", 5, 5, 1, {kRight, 'x', 'y', kEnter}, {"abcde", pc_key::kEnter, 0}},
      {"overwrite replaces",
       kTextMode, "abcde", 5, 5, 0, {kRight, 'x', kEnter}, {"axcde", pc_key::kEnter, 1}},
      {"overwrite at the end appends",
       kTextMode, "ab", 5, 5, 0, {kEnd, 'c', kEnter}, {"abc", pc_key::kEnter, 1}},
      {"typed full ends by itself",
       kTextMode, "", 3, 3, 1, {'a', 'b', 'c'}, {"abc", pc_key::kEnter, 1}},
      {"Backspace at the start deletes nothing",
       kTextMode, "abc", 5, 5, 1, {kBackspace, kEnter}, {"abc", pc_key::kEnter, 0}},
      {"Backspace deletes left of the cursor",
       kTextMode, "abc", 5, 5, 1, {kRight, kRight, kBackspace, kEnter}, {"ac", pc_key::kEnter, 1}},
      {"Backspace on an empty text",
       kTextMode, "", 5, 5, 1, {kBackspace, kEnter}, {"", pc_key::kEnter, 0}},
      {"Del at the end deletes nothing",
       kTextMode, "abc", 5, 5, 1, {kEnd, kDel, kEnter}, {"abc", pc_key::kEnter, 0}},
      {"Del deletes under the cursor",
       kTextMode, "abc", 5, 5, 1, {kRight, kDel, kEnter}, {"ac", pc_key::kEnter, 1}},
      {"Home and End",
       kTextMode, "abc", 5, 5, 1, {kEnd, 'x', kHome, 'y', kEnter}, {"yabcx", pc_key::kEnter, 1}},
      {"Left stops at the start",
       kTextMode, "abc", 5, 5, 1, {kLeft, kLeft, 'x', kEnter}, {"xabc", pc_key::kEnter, 1}},
      {"Right stops at the end",
       kTextMode, "ab", 5, 5, 1, {kRight, kRight, kRight, 'x', kEnter}, {"abx", pc_key::kEnter, 1}},
      {"an over-long text is cut, and that is a change",
       kTextMode, "abcdefg", 4, 4, 1, {kEnter}, {"abcd", pc_key::kEnter, 1}},
      {"Esc returns the edited text",
       kTextMode, "ab", 5, 5, 1, {'x', kEsc}, {"xab", pc_key::kEsc, 1}},
      {"Up ends",
       kTextMode, "ab", 5, 5, 1, {'x', kUp}, {"xab", pc_key::kUp, 1}},
      {"Down ends",
       kTextMode, "ab", 5, 5, 1, {kDown}, {"ab", pc_key::kDown, 0}},
      {"F10 ends",
       kTextMode, "ab", 5, 5, 1, {'x', kF10}, {"xab", pc_key::kF10, 1}},
      {"PgUp ends",
       kTextMode, "ab", 5, 5, 1, {kPgUp}, {"ab", pc_key::kPageUp, 0}},
      {"F1 ends",
       kTextMode, "ab", 5, 5, 1, {kF1}, {"ab", pc_key::kF1, 0}},
      {"an extended H is not a character",
       kTextMode, "ab", 5, 5, 1, {Key{'H', true}}, {"ab", pc_key::kUp, 0}},
      {"ignored keys", kTextMode, "ab", 5, 5, 1,
       {kTab, kCtrlA, kCtrlBackspace, kChar255, kAlt8, kEnter}, {"ab", pc_key::kEnter, 0}},
      {"an ignored first key uses up the first-key rule", kNumericMode, "12", 5, 5, 1,
       {kTab, kCtrlBackspace, kChar255, kAlt8, '3', kEnter}, {"312", pc_key::kEnter, 1}},
      {"Cyrillic is typed", kTextMode, "", 5, 5, 1,
       {Key{0xA0, false}, Key{0xEF, false}, kEnter}, {"\xA0\xEF", pc_key::kEnter, 1}},
  };
  // clang-format on
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    // Set for each row because Ins changes the mode for later edits too, and there is no Restart
    // between rows to put it back.
    Kit.InsertMode = test_case.insert_mode;
    waits_.clear();
    EXPECT_EQ(
        Edit(test_case.mode, test_case.text, test_case.width, test_case.max_length, test_case.keys),
        test_case.outcome);
    // The returned key code alone cannot separate kUp from the letter 'H', so the kit keeps this
    // flag beside it. The rows without Enter end on an ordinary character, and the flag is 1 there
    // as well. Needs a row with at least one key.
    EXPECT_EQ(Kit.OrdinaryKey, test_case.keys.back().extended ? 0 : 1);
  }
}

TEST_F(LineEditorTest, NumericFieldShowsWhatIsTypedUntilTheFilterAtTheEnd) {
  EXPECT_EQ(Edit(kNumericMode, "", 5, 5, {'1', 'a', '2', kEnter}),
            (Outcome{"12", pc_key::kEnter, 1}));
  // Wait 3 is the one for Enter. The letter is stored and shown like any character while editing,
  // and the returned "12" shows that it goes only when the edit ends.
  EXPECT_EQ(FieldAtWait(3, 5), "#1a2  #");
}

TEST_F(LineEditorTest, BlankInANumericFieldEmptiesItToBlanks) {
  // The blank acts on the whole number wherever the cursor is: after two Rights it removes all
  // five digits, not just the third, and takes the cursor back to column 11.
  Edit(kNumericMode, "12345", 5, 5, {kRight, kRight, ' ', kEnter});
  EXPECT_EQ(FieldAtWait(3, 5), "#     #");
  EXPECT_EQ(waits_.at(3).CursorColumn(), kColumn + 1);
}

TEST_F(LineEditorTest, CharacterOnAFullTextsEndIsWrittenOnTheRightMarkerInOverwrite) {
  Kit.InsertMode = 0;
  // At the end of a full text the character ends the edit without being stored, yet overwrite mode
  // has drawn it at the cursor, which stands on the marker's cell, column 16. Insert mode draws
  // nothing there. FieldNow is used because no wait follows the x.
  Edit(kTextMode, "abcde", 5, 5, {kEnd, 'x'});
  EXPECT_EQ(FieldNow(5), "#abcdex");
  Kit.InsertMode = 1;
  Edit(kTextMode, "abcde", 5, 5, {kEnd, 'x'});
  EXPECT_EQ(FieldNow(5), "#abcde#");
}

TEST_F(LineEditorTest, ShorteningBlanksTheCellsThatFallFree) {
  Edit(kTextMode, "abcde", 5, 5, {kEnd, kBackspace, kHome, kRight, kDel, kEnter});
  // Wait 2 follows End and Backspace. Wait 5 follows Home, Right and Del, which removes the b from
  // "abcd". In both cases the freed cells must be written as blanks, or old letters would stay
  // behind the shorter text.
  EXPECT_EQ(FieldAtWait(2, 5), "#abcd #");
  EXPECT_EQ(FieldAtWait(5, 5), "#acd  #");
}

// Three Ctrl+Right, then three Ctrl+Left. Positions are cells after the left marker: the cursor
// stands before character p + 1.
TEST_F(LineEditorTest, WordJumpsStopAtEachWordAndBlankRun) {
  struct JumpCase {
    const char* text;
    int width;
    // Seven entries for seven keys: the start and the place after each of the six jumps. In "ab
    // cd" a single blank is crossed along with the next word, 2 to 5. In "a  bc d" the run of two
    // blanks adds a stop inside it, at 2, in both directions.
    std::vector<int> positions;  // at each wait
  };
  const JumpCase cases[] = {
      {"ab cd", 5, {0, 2, 5, 5, 3, 0, 0}},
      {"a  bc d", 9, {0, 1, 2, 5, 3, 2, 0}},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.text);
    // Clears the snapshots of the previous text, since the loop below turns all recorded waits
    // into positions.
    Restart();
    Edit(kTextMode, test_case.text, test_case.width, test_case.width,
         {kCtrlRight, kCtrlRight, kCtrlRight, kCtrlLeft, kCtrlLeft, kCtrlLeft, kEnter});
    std::vector<int> positions;
    for (const WaitView& wait : waits_) positions.push_back(wait.CursorColumn() - kColumn - 1);
    EXPECT_EQ(positions, test_case.positions);
  }
}

TEST_F(LineEditorTest, WindowScrollsOverALongerText) {
  const Outcome outcome = Edit(kTextMode, "abcdefgh", 5, 10, {kEnd, kHome, kEnter});
  EXPECT_EQ(outcome, (Outcome{"abcdefgh", pc_key::kEnter, 0}));
  EXPECT_EQ(FieldAtWait(0, 5), "#abcde>");
  EXPECT_EQ(waits_[0].CursorColumn(), kColumn + 1);
  // End puts the cursor behind the eighth character, so a window of five starts at position 3 and
  // shows "defgh". The left marker turns into a triangle because text is hidden on that side, and
  // the right one goes back to a square.
  EXPECT_EQ(FieldAtWait(1, 5), "<defgh#");
  EXPECT_EQ(waits_[1].CursorColumn(), kColumn + 6) << "on the right marker's cell";
  EXPECT_EQ(FieldAtWait(2, 5), "#abcde>");
  EXPECT_EQ(waits_[2].CursorColumn(), kColumn + 1);
}

// Wait numbers match the key list: 0 to 5 precede the six Rights, 6 to 11 the six Lefts, 12 End,
// 13 Backspace, 14 End, and 15 to 17 the letters. So wait 6 shows the result of the sixth Right.
TEST_F(LineEditorTest, MovingAndTypingPastTheWindowScrollIt) {
  Edit(kTextMode, "abcdefgh", 5, 10,
       {kRight, kRight, kRight, kRight, kRight, kRight, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft,
        kEnd, kBackspace, kEnd, 'x', 'y', 'z'});
  EXPECT_EQ(FieldAtWait(5, 5), "#abcde>");
  // Five Rights bring the cursor to the right marker's cell without scrolling; the window moves
  // only when the cursor would go beyond that cell.
  EXPECT_EQ(waits_[5].CursorColumn(), kColumn + 6);
  EXPECT_EQ(FieldAtWait(6, 5), "<bcdef>") << "the sixth Right scrolls by one";
  EXPECT_EQ(FieldAtWait(11, 5), "<bcdef>");
  EXPECT_EQ(waits_[11].CursorColumn(), kColumn + 1);
  EXPECT_EQ(FieldAtWait(12, 5), "#abcde>") << "Left past the window's start scrolls back";
  // The window keeps its start at 3 when the h goes, so a blank appears at its end instead of a
  // letter moving in from the left.
  EXPECT_EQ(FieldAtWait(14, 5), "<defg #") << "Backspace at the end of a scrolled window";
  EXPECT_EQ(FieldAtWait(16, 5), "<defgx#");
  EXPECT_EQ(FieldAtWait(17, 5), "<efgxy#");
  // The z is the tenth character and fills the maximum of 10. The window still starts at position
  // 4 with "efgxy", so the z lands on the marker's cell, and no later redraw puts the marker back.
  EXPECT_EQ(FieldNow(5), "<efgxyz") << "typed to M, the edit ended on the right marker's cell";
}

TEST_F(LineEditorTest, TextLongerThanMaxIsCutEvenWhenScrolling) {
  // End only moves the cursor, so the changed flag of 1 comes from cutting twelve characters to
  // ten. The window then shows the last five that were kept.
  EXPECT_EQ(Edit(kTextMode, "abcdefghijkl", 5, 10, {kEnd, kEnter}),
            (Outcome{"abcdefghij", pc_key::kEnter, 1}));
  EXPECT_EQ(FieldAtWait(1, 5), "<fghij#");
}

TEST_F(LineEditorTest, WidthAboveMaxIsSwapped) {
  const std::vector<Key> keys = {kRight, kRight, kRight, kRight, kRight, kRight,
                                 'x',    kEnd,   kHome,  kDel,   kEnter};
  // Six Rights and x turn the text into "abcdefxgh", and Home with Del removes the a. If a maximum
  // of 5 were taken literally, the text would be cut to "abcde" before the first key.
  const Outcome swapped = Edit(kTextMode, "abcdefgh", 10, 5, keys);
  const Screen swapped_screen = Console.screen;
  // Copied before Restart, which clears waits_ and repaints the console.
  std::vector<WaitView> swapped_waits = waits_;

  Restart();
  const Outcome straight = Edit(kTextMode, "abcdefgh", 5, 10, keys);
  EXPECT_EQ(swapped, straight);
  EXPECT_EQ(swapped, (Outcome{"bcdefxgh", pc_key::kEnter, 1}));
  EXPECT_TRUE(SameScreen(swapped_screen, Console.screen));
  // An ASSERT and not an EXPECT, because the loop indexes both vectors by the size of one.
  ASSERT_EQ(swapped_waits.size(), waits_.size());
  for (std::size_t i = 0; i < waits_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameScreen(swapped_waits[i].screen, waits_[i].screen));
  }
}

TEST_F(LineEditorTest, CursorShowsOnlyWhileWaitingInTheShapeOfTheMode) {
  Kit.InsertMode = 1;
  Edit(kTextMode, "abc", 5, 5, {kRight, kIns, kIns, kEnter});
  // One shape per wait: at the start, after Right, after the first Ins, which changes to
  // overwriting, and after the second, which changes back.
  const CursorShape shapes[] = {CursorShape::kUnderline, CursorShape::kUnderline,
                                CursorShape::kBlock, CursorShape::kUnderline};
  ASSERT_EQ(waits_.size(), 4u);
  for (std::size_t i = 0; i < waits_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ShapeOf(waits_[i].screen), shapes[i]);
    EXPECT_EQ(waits_[i].screen.CursorRow(), kRow);
  }
  EXPECT_EQ(waits_[1].CursorColumn(), kColumn + 2);
  EXPECT_EQ(ShapeOf(Console.screen), CursorShape::kHidden);
}

TEST_F(LineEditorTest, InsPersistsIntoLaterEdits) {
  Kit.InsertMode = 1;
  EXPECT_EQ(Edit(kTextMode, "abc", 5, 5, {kIns, 'x', kEnter}), (Outcome{"xbc", pc_key::kEnter, 1}));
  EXPECT_EQ(Kit.InsertMode, 0);
  // Only the snapshots are cleared. A Restart here would undo the insert mode whose survival is
  // being checked.
  waits_.clear();
  EXPECT_EQ(Edit(kTextMode, "abc", 5, 5, {'y', kEnter}), (Outcome{"ybc", pc_key::kEnter, 1}));
  EXPECT_EQ(ShapeOf(waits_.at(0).screen), CursorShape::kBlock);
  EXPECT_EQ(Kit.InsertMode, 0);
}

// The screen is overwritten with a sentinel at every wait, so what a key changed is what
// differs from it at the next wait.
TEST_F(LineEditorTest, WritesOnlyWhatAKeyChanges) {
  struct WriteCase {
    const char* name;
    std::uint8_t insert_mode;
    std::vector<Key> before;  // keys that set the scene
    Key key;
    std::vector<int> columns;  // of the field's row that the key rewrites
  };
  // Even a key that changes nothing, such as Tab, rewrites both marker cells, so they are in each
  // expected list. A cursor move inside the window adds nothing, and overwriting at position 1
  // adds just column 12.
  const int left = kColumn;
  const int right = kColumn + 6;
  const WriteCase cases[] = {
      {"Right", 1, {}, kRight, {left, right}},
      {"Left", 1, {kEnd}, kLeft, {left, right}},
      {"Left at the window's start redraws", 1, {}, kLeft, {left, 11, 12, 13, 14, 15, right}},
      {"Ctrl+Right", 1, {}, kCtrlRight, {left, right}},
      {"Ctrl+Left", 1, {kEnd}, kCtrlLeft, {left, right}},
      {"Alt+8", 1, {}, kAlt8, {left, right}},
      {"Tab", 1, {}, kTab, {left, right}},
      {"typing in overwrite mode", 0, {kRight}, 'x', {left, 12, right}},
      {"typing in insert mode redraws", 1, {kRight}, 'x', {left, 11, 12, 13, 14, 15, right}},
      {"Right past the window redraws",
       1,
       {kRight, kRight, kRight, kRight, kRight},
       kRight,
       {left, 11, 12, 13, 14, 15, right}},
      {"Right at the text's end", 1, {kEnd}, kRight, {left, right}},
      {"Home", 1, {kEnd}, kHome, {left, 11, 12, 13, 14, 15, right}},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Restart();
    // This and the insert mode come after Restart, which would reset them.
    sentinel_ = true;
    Kit.InsertMode = test_case.insert_mode;
    std::vector<Key> keys = test_case.before;
    keys.push_back(test_case.key);
    keys.push_back(kEsc);
    // The text has nine characters and a maximum of ten, so one x can be inserted in the middle
    // without being ignored and the edit still waits for Esc.
    Edit(kTextMode, "ab cd efg", 5, 10, keys);
    // The last key is Esc, so the wait before it shows what test_case.key alone wrote: the keys in
    // before were covered by the sentinel at the preceding wait.
    EXPECT_EQ(ChangedColumnsAtWait(keys.size() - 1), test_case.columns);
  }
}

TEST_F(LineEditorTest, ClockTicksDuringTheEditWithoutMovingCursorOrColours) {
  Kit.ClockEnabled = 1;
  // The time 09:05:03 takes eight cells, columns 73 to 80 of row 1, so the checks below look at
  // its first and last digit.
  backend_.SetTime({9, 5, 3, 0});
  Edit(kTextMode, "ab", 5, 5, {kRight, kEnter});
  const WaitView& wait = waits_.at(1);
  EXPECT_EQ(wait.screen.At(73, 1).character, '0');
  EXPECT_EQ(wait.screen.At(80, 1).character, '3');
  EXPECT_EQ(wait.screen.At(80, 1).attribute, 0x0A);
  // The clock is drawn in 0x0A while the edit is going on, so the edit colour and the cursor's
  // place in the field have to be the same again when the editor waits.
  EXPECT_EQ(wait.attribute, kEditAttr);
  EXPECT_EQ(wait.CursorColumn(), kColumn + 2);
}

TEST_F(LineEditorTest, PendingErrorEndsTheProgramAtTheFirstWrite) {
  SetIoError(kDiskWriteError);
  // The result is a separate string here, so "keep" shows that nothing was returned. With the
  // background still at kColumn, the program ended before even the left marker was drawn.
  String255 result = String255::FromBytes("keep");
  std::int16_t key = -1;
  std::uint8_t changed = 2;
  const Ending ending = EndingOf(
      [&] { EditText(kColumn, kRow, String255::FromBytes("ab"), 5, 5, result, key, changed); });
  EXPECT_EQ(ending.exit_code, 101);
  // The 18 characters are exactly the length of "Runtime error 101 "; the rest of the message is
  // not compared.
  EXPECT_EQ(ending.words.substr(0, 18), "Runtime error 101 ");
  EXPECT_EQ(result.View(), "keep");
  EXPECT_EQ(key, -1);
  EXPECT_EQ(Console.screen.At(kColumn, kRow), kBackground);
}

TEST_F(LineEditorTest, ErrorLeftDuringAWaitEndsTheProgramAtTheNextWrite) {
  // The error appears only once the editor waits, so the first drawing succeeds. Right is still
  // read, and the drawing after it ends the program with 100.
  backend_.OnWait([](auto) { SetIoError(kDiskReadError); });
  Press({kRight, kEnter});
  String255 buffer = String255::FromBytes("ab");
  std::int16_t key = -1;
  std::uint8_t changed = 2;
  EXPECT_EQ(
      EndingOf([&] { EditText(kColumn, kRow, buffer, 5, 5, buffer, key, changed); }).exit_code,
      100);
  EXPECT_FALSE(backend_.ScriptDone()) << "Enter was never read";
}

TEST_F(LineEditorTest, CtrlBreakWhileEditingEndsWith255AndReturnsNothing) {
  backend_.AddOrdinary('x');
  backend_.AddEvent(InputEvent::kBreak);
  String255 buffer = String255::FromBytes("ab");
  std::int16_t key = -1;
  std::uint8_t changed = 2;
  EXPECT_EQ(
      EndingOf([&] { EditText(kColumn, kRow, buffer, 5, 5, buffer, key, changed); }).exit_code,
      255);
  // The x was typed before the break, yet the buffer still holds "ab" although it serves as input
  // and result at once. The editor therefore works on text of its own and writes the results back
  // only when an edit ends normally.
  EXPECT_EQ(buffer.View(), "ab");
  EXPECT_EQ(key, -1);
  EXPECT_EQ(changed, 2);
}

TEST_F(LineEditorTest, EditFieldUsesTheCallersMarkers) {
  Press({kEnd, kEnter});
  String255 buffer = String255::FromBytes("abcdefgh");
  std::int16_t key = -1;
  std::uint8_t changed = 2;
  // The four characters are the left and right markers at the text's ends, then the left and right
  // ones for text hidden on that side. At the start "[" and "}" show, after End "{" and "]".
  EditField(kColumn, kRow, buffer, 5, 10, kTextMode, '[', ']', '{', '}', buffer, key, changed);
  EXPECT_EQ(FieldAtWait(0, 5), "[abcde}");
  EXPECT_EQ(FieldAtWait(1, 5), "{defgh]");
  EXPECT_EQ(key, 13);

  // Any mode other than 0 is text mode.
  waits_.clear();
  Press({'x', kEnter});
  buffer = String255::FromBytes("1a");
  EditField(kColumn, kRow, buffer, 5, 5, 9, '[', ']', '{', '}', buffer, key, changed);
  // The a survives and the x goes in front of the 1. In numeric mode the x would have replaced the
  // text as first key and then been filtered out.
  EXPECT_EQ(buffer.View(), "x1a");
}

TEST_F(LineEditorTest, ControlBytesInTheTextShowAsCharactersInTheirCells) {
  // Six bytes for a width of 6: the field is full from the start, which does not end the edit. If
  // any of them acted on the cursor, the cells or the cursor column after End would be off.
  const std::string text = "a\x1B\r\n\a\b";
  EXPECT_EQ(Edit(kTextMode, text, 6, 6, {kEnd, kEnter}), (Outcome{text, pc_key::kEnter, 0}));
  EXPECT_EQ(FieldAtWait(0, 6), "#" + text + "#");
  EXPECT_EQ(waits_.at(1).CursorColumn(), kColumn + 7);
  EXPECT_EQ(waits_.at(1).screen.CursorRow(), kRow);
  EXPECT_EQ(Console.screen.At(1, kRow + 1), kBackground) << "no line feed acted";
}

// ---- Pasted text: one edit after another, as the form's fields take it.

struct FieldStep {
  std::uint8_t mode;
  std::string given;
  int width;  // the maximum length too
};

class PastedTextTest : public LineEditorTest {
 protected:
  // Runs the edits one after another on the keys scripted so far.
  std::vector<Outcome> EditFields(const std::vector<FieldStep>& steps) {
    std::vector<Outcome> outcomes;
    for (const FieldStep& step : steps) {
      String255 buffer = String255::FromBytes(step.given);
      std::int16_t key = -1;
      std::uint8_t changed = 2;
      const auto width = static_cast<std::uint8_t>(step.width);
      if (step.mode == kNumericMode) {
        EditNumber(kColumn, kRow, buffer, width, width, buffer, key, changed);
      } else {
        EditText(kColumn, kRow, buffer, width, width, buffer, key, changed);
      }
      outcomes.push_back({std::string(buffer.View()), key, changed});
    }
    EXPECT_TRUE(backend_.ScriptDone()) << "keys were left over";
    return outcomes;
  }
};

TEST_F(PastedTextTest, LinesStayOneToATextField) {
  // The first line fills its field and the rest of it is dropped with its line end; the second
  // fits exactly, so only its line end goes; a tab is a blank.
  backend_.AddPasted("abcdefgh\r12345\r\tx\r");
  // "fgh" and its line end are dropped after the first field. The third text, " x", does not fill
  // its field, so its own line end is the Enter that finishes it.
  EXPECT_EQ(EditFields({{kTextMode, "", 5}, {kTextMode, "", 5}, {kTextMode, "", 5}}),
            (std::vector<Outcome>{{"abcde", 13, 1}, {"12345", 13, 1}, {" x", 13, 1}}));
}

TEST_F(PastedTextTest, FormattedNumberAndTimeRunThroughTheirDigitGroups) {
  // The old digits are replaced although a separator comes before a group's first digit, and
  // the line end after the last group is dropped.
  backend_.AddPasted("123-45-67\r");
  backend_.AddPasted("01:00 - 07:00\r");
  // The typed z checks the end of the paste: if the line end after the last "00" were left over,
  // it would finish the text field with an empty result.
  backend_.AddText("z\r");
  EXPECT_EQ(EditFields({{kNumericMode, "999", 3},
                        {kNumericMode, "99", 2},
                        {kNumericMode, "99", 2},
                        {kNumericMode, "99", 2},
                        {kNumericMode, "99", 2},
                        {kNumericMode, "99", 2},
                        {kNumericMode, "99", 2},
                        {kTextMode, "", 5}}),
            (std::vector<Outcome>{{"123", 13, 1},
                                  {"45", 13, 1},
                                  {"67", 13, 1},
                                  {"01", 13, 1},
                                  {"00", 13, 1},
                                  {"07", 13, 1},
                                  {"00", 13, 1},
                                  {"z", 13, 1}}));
}

// The dropping ends with the paste, at a typed key as at the next paste.
TEST_F(PastedTextTest, TypedKeysAndTheNextPasteAreTakenWhole) {
  backend_.AddPasted("abcdefg");
  backend_.AddText("xy\r");
  backend_.AddPasted("abcde");
  // A separate AddPasted call is a new paste, so "fg" is kept even though the paste before it had
  // just filled a field. In the first paste the same letters are the rest of a full field and are
  // dropped.
  backend_.AddPasted("fg\r");
  EXPECT_EQ(
      EditFields({{kTextMode, "", 5}, {kTextMode, "", 5}, {kTextMode, "", 5}, {kTextMode, "", 5}}),
      (std::vector<Outcome>{{"abcde", 13, 1}, {"xy", 13, 1}, {"abcde", 13, 1}, {"fg", 13, 1}}));
}

TEST_F(PastedTextTest, TypedKeysKeepTheirOwnMeaning) {
  // A typed tab changes nothing and a typed blank empties a numeric field.
  backend_.AddText("a\tb\r");
  backend_.AddText("12 3\r");
  backend_.AddPasted("4 5\r");
  // The same blank means two things: typed after "12" it empties the field and leaves "3", pasted
  // between 4 and 5 it is skipped and leaves "45".
  EXPECT_EQ(EditFields({{kTextMode, "", 5}, {kNumericMode, "", 5}, {kNumericMode, "", 5}}),
            (std::vector<Outcome>{{"ab", 13, 1}, {"3", 13, 1}, {"45", 13, 1}}));
}

}  // namespace

// ---- A typed character spelt in several (… as "..."): its rest stays in its field.

TEST_F(PastedTextTest, TypedSpellingThatFillsItsFieldDropsItsRest) {
  // "ab" and the first dot of "..." fill the field, which ends by itself; the other two dots
  // are dropped, and the next typed key goes to the next field. A spelling that fits goes whole.
  backend_.AddText("ab.");
  // The source marks a key as the continuation of the typed character before it. An ordinary dot
  // would instead start the next field's text.
  backend_.AddOrdinary('.', KeySource::kSpelled);
  backend_.AddOrdinary('.', KeySource::kSpelled);
  backend_.AddText("x1/");
  // The "x1/" leaves room in a field of 5, so here the continuation is stored and the result is
  // "x1/2".
  backend_.AddOrdinary('2', KeySource::kSpelled);
  backend_.AddText("\r");
  EXPECT_EQ(EditFields({{kTextMode, "", 3}, {kTextMode, "", 5}}),
            (std::vector<Outcome>{{"ab.", 13, 1}, {"x1/2", 13, 1}}));
}

// ---- A letter a mark typed after it makes (й of и and a breve): it takes the typed one's place.

namespace {

constexpr Key kCp866I{0xA8, false};          // и
// A bare code and not a Key, because Press cannot pass on a key source.
constexpr std::uint8_t kCp866ShortI = 0xA9;  // й

// A key that is the letter a mark made of the character typed before it.
struct ComposedKeyTest : LineEditorTest {
  void PressComposed() {
    // As in Press, the pause gives this key a wait of its own, which keeps the snapshot numbering
    // in step with the keys.
    backend_.AddPause();
    backend_.AddOrdinary(kCp866ShortI, KeySource::kComposes);
  }
};

TEST_F(ComposedKeyTest, ReplacesTheLetterJustTypedInEitherMode) {
  struct Case {
    const char* name;
    bool insert;
    const char* given;
    // The literals are split after \xA9 because b and c are hex digits and would be read as part
    // of the escape.
    const char* stored;
  };
  // Overwriting, the letter after the cursor stays: a Backspace and a new letter would have lost
  // it ("aйd").
  for (const Case& test_case : {Case{"insert", true, "abcd",
                                     "a\xA9"
                                     "bcd"},
                                Case{"overwrite", false, "abcd",
                                     "a\xA9"
                                     "cd"}}) {
    SCOPED_TRACE(test_case.name);
    Restart();
    Kit.InsertMode = test_case.insert ? 1 : 0;
    Press({kHome, kRight, kCp866I});
    PressComposed();
    Press({kEnter});
    // The keys were queued above, so the list is empty. In insert mode the text is already at its
    // maximum of 5 when the mark arrives; an inserted character would be ignored there, while a
    // replacement needs no room.
    EXPECT_EQ(Edit(kTextMode, test_case.given, 5, 5, {}), (Outcome{test_case.stored, 13, 1}));
    // The cursor stayed after the changed letter, which the window shows.
    EXPECT_EQ(waits_.back().CursorColumn(), kColumn + 3);
    std::string shown = test_case.stored;
    shown.resize(5, ' ');
    EXPECT_EQ(FieldAtWait(waits_.size() - 1, 5), "#" + shown + "#");
  }
}

TEST_F(ComposedKeyTest, ChangesTheTypedLetterWhereAScrolledWindowShowsIt) {
  Press({'a', 'b', 'c', kCp866I});
  PressComposed();
  Press({kEnter});
  EXPECT_EQ(Edit(kTextMode, "", 3, 10, {}), (Outcome{"abc\xA9", 13, 1}));
  // Four letters in a window of 3 leave the a hidden, so the changed letter is the fourth of the
  // text but the third one shown. The cursor stays behind it, on the marker's cell.
  EXPECT_EQ(FieldAtWait(waits_.size() - 1, 3), "<bc\xA9#");
  EXPECT_EQ(waits_.back().CursorColumn(), kColumn + 4);
}

// After another key, or with no letter of this edit's typed, the mark's letter is no key at all:
// in a numeric field the next character is still the first key.
TEST_F(ComposedKeyTest, GivesNothingWithoutALetterJustTyped) {
  Press({kCp866I, kLeft});
  PressComposed();
  Press({kEnter});
  // Left came between the letter and the mark, so the stored letter stays \xA8 even though it is
  // still the only one in the text.
  EXPECT_EQ(Edit(kTextMode, "", 5, 5, {}), (Outcome{"\xA8", 13, 1}));

  Restart();
  PressComposed();
  Press({'3', kEnter});
  // An ignored Tab would have used up the first-key rule and given "312". This key does not count
  // at all, so the 3 still replaces the number.
  EXPECT_EQ(Edit(kNumericMode, "12", 5, 5, {}), (Outcome{"3", 13, 1}));
}

// A letter that typed its field full ended the edit: the mark changes nothing in the next field,
// and in overwrite mode a letter shown on the full field's right marker was never stored.
TEST_F(ComposedKeyTest, LetterThatEndedTheEditIsNotChanged) {
  for (const bool insert : {true, false}) {
    SCOPED_TRACE(insert ? "insert" : "overwrite");
    Restart();
    Kit.InsertMode = insert ? 1 : 0;
    Press({kEnd, kCp866I});
    PressComposed();
    Press({'x', kEnter});
    // Both starting texts make the letter the last key of the first field. Inserted after "a" it
    // fills the two places and is stored; after the full "ab" it ends the edit unstored.
    String255 first = String255::FromBytes(insert ? "a" : "ab");
    String255 second;
    std::int16_t key = 0;
    std::uint8_t changed = 0;
    // Called directly and not through Edit, which would report the keys meant for the second field
    // as left over.
    EditText(kColumn, kRow, first, 2, 2, first, key, changed);
    EXPECT_EQ(first.View(), insert ? "a\xA8" : "ab");
    EXPECT_EQ(key, 13);
    EditText(kColumn, kRow, second, 2, 2, second, key, changed);
    EXPECT_EQ(second.View(), "x");
    EXPECT_TRUE(backend_.ScriptDone());
  }
}

}  // namespace
