// SPDX-License-Identifier: MIT
#include "kit/keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/io_error.h"
#include "console/pc_keys.h"
#include "doubles/headless_backend.h"
#include "kit/kit_state.h"
#include "kit/screen_writer.h"
#include "support/printers.h"
#include "support/program_state.h"

namespace {

using std::chrono::milliseconds;

// Each test scripts the headless backend with a time and a series of keys, pauses or a break, then
// calls ShowClock or WaitKey and checks the key returned, the screen and the waits. The clock's
// place, its colours, the insert mode and the key translations live in the global Kit, which SetUp
// initialises and single tests then change. The caller's attribute and cursor are given values
// unlike the clock's own, so a failure to restore them is visible.
constexpr Cell kBackground = {'.', 0x07};
constexpr std::uint8_t kCallerAttr = 0x9C;
constexpr int kCursorColumn = 34;
constexpr int kCursorRow = 12;
constexpr std::uint8_t kDefaultClockAttr = 0x0A;  // light green on black

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState(backend_);
    // Sets the defaults the tests rely on, such as a clock in column 73 of row 1. Cells, cursor
    // and attribute are set afterwards so that they hold whatever the initialisation did to them.
    InitScreenKit();
    Console.screen.cells.fill(kBackground);
    MoveCursor(kCursorColumn, kCursorRow);
    Console.CurrentAttr = kCallerAttr;
  }

  // The screen as it should be when only `text` was written at (column, row) in `attribute`.
  static Screen With(int column, int row, const std::string& text, std::uint8_t attribute) {
    // Starts from the live screen, so call it after the drawing; only the cells can then differ.
    // The text is not clipped and must end by column 80.
    Screen expected = Console.screen;
    expected.cells.fill(kBackground);
    for (std::size_t i = 0; i < text.size(); ++i) {
      expected.At(column + static_cast<int>(i), row) = {static_cast<std::uint8_t>(text[i]),
                                                        attribute};
    }
    return expected;
  }

  // Reads characters only, so a wrong attribute goes unnoticed here; With() covers colours.
  static std::string TextAt(int column, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text.push_back(static_cast<char>(Console.screen.At(column + i, row).character));
    return text;
  }

  HeadlessBackend backend_;
};

TEST_F(KeyboardTest, ClockShowsTwoDigitFieldsInItsColoursAndRestoresAttrAndCursor) {
  struct ClockCase {
    TimeOfDay time;
    std::string shown;
  };
  // Eight characters from column 73 end exactly in column 80. The hundredths, such as the 99 in
  // the second case, must neither show nor round the time up.
  const ClockCase cases[] = {
      {{9, 5, 3, 0}, "09:05:03"},
      {{23, 59, 59, 99}, "23:59:59"},
      {{0, 0, 0, 0}, "00:00:00"},
      {{10, 10, 10, 50}, "10:10:10"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.shown);
    Console.screen.cells.fill(kBackground);
    backend_.SetTime(test_case.time);
    ShowClock(1);
    EXPECT_EQ(ScreenDiff(Console.screen, With(73, 1, test_case.shown, kDefaultClockAttr)), "");
    EXPECT_EQ(Console.CurrentAttr, kCallerAttr);
    EXPECT_EQ(Console.screen.CursorColumn(), kCursorColumn);
    EXPECT_EQ(Console.screen.CursorRow(), kCursorRow);
  }
}

TEST_F(KeyboardTest, ClockPlaceAndColoursUseOnlyTheLowBytesOfTheSettings) {
  struct SettingsCase {
    const char* name;
    std::int16_t x, y, fg, bg;
    int column, row;
    std::uint8_t attribute;
  };
  // The background supplies the high four bits and the foreground the low ones: 14 on 1 gives
  // 0x1E. Foreground 128 + 12 is 0x8C, and with background 4 it gives 0xCC, whose top bit is the
  // blink bit. In the last case only the low bytes 5, 3, 4 and 2 count, giving column 5, row 3 and
  // 0x24.
  const SettingsCase cases[] = {
      {"the form's place", 71, 2, 10, 0, 71, 2, 0x0A},
      {"yellow on blue", 1, 25, 14, 1, 1, 25, 0x1E},
      {"a foreground of 16 or more blinks", 5, 5, 128 + 12, 4, 5, 5, 0xCC},
      {"high bytes ignored", 0x0105, 0x0203, 0x0104, 0x0302, 5, 3, 0x24},
  };
  backend_.SetTime({12, 34, 56, 0});
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Console.screen.cells.fill(kBackground);
    Kit.ClockX = test_case.x;
    Kit.ClockY = test_case.y;
    Kit.ClockFg = test_case.fg;
    Kit.ClockBg = test_case.bg;
    ShowClock(1);
    EXPECT_EQ(ScreenDiff(Console.screen,
                         With(test_case.column, test_case.row, "12:34:56", test_case.attribute)),
              "");
    EXPECT_EQ(Console.CurrentAttr, kCallerAttr);
  }
}

TEST_F(KeyboardTest, ClockPastColumn80IsCutThere) {
  backend_.SetTime({12, 34, 56, 0});
  // Columns 76..80 hold five characters, so ":56" is lost. Row 24 leaves a row below it, where
  // text that wrapped would show.
  Kit.ClockX = 76;
  Kit.ClockY = 24;
  ShowClock(1);
  EXPECT_EQ(ScreenDiff(Console.screen, With(76, 24, "12:34", kDefaultClockAttr)), "");
}

TEST_F(KeyboardTest, ClockIsDrawnOnlyWhenEnabledIsExactlyOne) {
  backend_.SetTime({12, 34, 56, 0});
  for (const std::uint8_t enabled : {0, 2, 255}) {
    SCOPED_TRACE(int{enabled});
    // One snapshot serves both ways to the clock, the direct ShowClock call and the one through
    // WaitKey, which goes by Kit.ClockEnabled.
    const Screen before = Console.screen;
    ShowClock(enabled);
    Kit.ClockEnabled = enabled;
    backend_.AddOrdinary('a');
    std::uint8_t key = 0;
    std::int16_t kind = -1;
    WaitKey(key, kind);
    EXPECT_EQ(key, 'a');
    EXPECT_EQ(ScreenDiff(Console.screen, before), "");
    EXPECT_EQ(Console.CurrentAttr, kCallerAttr);
  }
}

TEST_F(KeyboardTest, KindFlagTellsOrdinaryFromExtendedKeys) {
  struct KeyCase {
    const char* name;
    bool extended;
    std::uint8_t code;
    std::int16_t kind;
  };
  const KeyCase cases[] = {
      {"a", false, 'a', 1},
      {"Up", true, pc_key::kUp, 0},
      {"Shift+H", false, 'H', 1},
      {"F10", true, pc_key::kF10, 0},
      {"Alt+D", true, pc_key::kAltD, 0},
      {"Cyrillic a in code page 866", false, 0xA0, 1},
      {"character 255", false, pc_key::kChar255, 1},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    if (test_case.extended) {
      backend_.AddExtended(test_case.code);
    } else {
      backend_.AddOrdinary(test_case.code);
    }
    std::uint8_t key = 0;
    // Neither 0 nor 1, so a kind that WaitKey failed to set cannot pass for a result.
    std::int16_t kind = -1;
    WaitKey(key, kind);
    EXPECT_EQ(key, test_case.code);
    EXPECT_EQ(kind, test_case.kind);
    // One call must consume the whole key, including the scan code of an extended one, or the next
    // WaitKey would report the rest as a key of its own.
    EXPECT_TRUE(Console.keys.Empty()) << "a scan code was left behind";
  }
}

TEST_F(KeyboardTest, TranslationsChangeOnlyTheirOwnKeysAndOnlyWhileSet) {
  using pc_key::kCtrlS, pc_key::kF1, pc_key::kF10;
  // A translation matches on the code together with the extended flag. Codes 19 and 59 each occur
  // in both forms below, and only the form listed here may change.
  const KeyTranslation translations[] = {{Ordinary(kCtrlS), Extended(kF10)},
                                         {Extended(kF1), Ordinary('h')}};
  struct TranslationCase {
    const char* name;
    PcKey pressed;
    PcKey reported;
  };
  const TranslationCase cases[] = {
      {"Ctrl+S", Ordinary(kCtrlS), Extended(kF10)},
      {"F1", Extended(kF1), Ordinary('h')},
      {"Alt+R, extended 19, is another key", Extended(kCtrlS), Extended(kCtrlS)},
      {"\";\", ordinary 59, is another key", Ordinary(kF1), Ordinary(kF1)},
  };
  // The unset pass comes second to show that clearing the translations restores the plain keys. It
  // also leaves Kit with an empty span once the local array is gone.
  for (const bool set : {true, false}) {
    Kit.KeyTranslations =
        set ? std::span<const KeyTranslation>(translations) : std::span<const KeyTranslation>();
    for (const auto& test_case : cases) {
      SCOPED_TRACE(std::string(test_case.name) + (set ? ", set" : ", none set"));
      if (test_case.pressed.extended) {
        backend_.AddExtended(test_case.pressed.code);
      } else {
        backend_.AddOrdinary(test_case.pressed.code);
      }
      std::uint8_t key = 0;
      std::int16_t kind = -1;
      WaitKey(key, kind);
      const PcKey expected = set ? test_case.reported : test_case.pressed;
      EXPECT_EQ(key, expected.code);
      EXPECT_EQ(kind, expected.extended ? 0 : 1);
    }
  }
}

// The clock is drawn even though no wait takes place, so a user who types without pausing still
// sees it move.
TEST_F(KeyboardTest, KeyAlreadyWaitingIsReturnedAfterOneClockWithoutWaiting) {
  backend_.SetTime({9, 5, 3, 0});
  backend_.AddExtended(pc_key::kDown);
  std::uint8_t key = 0;
  std::int16_t kind = -1;
  WaitKey(key, kind);
  EXPECT_EQ(key, pc_key::kDown);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(backend_.WaitCount(), 0);
  EXPECT_EQ(ScreenDiff(Console.screen, With(73, 1, "09:05:03", kDefaultClockAttr)), "");
}

TEST_F(KeyboardTest, WaitSleepsUntilTheClocksNextSecond) {
  struct TimeoutCase {
    std::uint16_t hundredths;
    milliseconds timeout;
  };
  // The timeout is what remains of the current second: at 37 hundredths, 100 - 37 = 63 hundredths,
  // or 630 ms. At 0 it is a full second and not zero.
  const TimeoutCase cases[] = {
      {0, milliseconds(1000)}, {37, milliseconds(630)}, {99, milliseconds(10)}};
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.hundredths);
    backend_.SetTime({8, 0, 0, test_case.hundredths});
    // Without the pause the key would already be waiting, and WaitKey would return with no wait to
    // measure.
    backend_.AddPause();
    backend_.AddOrdinary('x');
    std::uint8_t key = 0;
    std::int16_t kind = -1;
    WaitKey(key, kind);
    EXPECT_EQ(key, 'x');
    // An assertion rather than an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(backend_.LastTimeout().has_value());
    EXPECT_EQ(*backend_.LastTimeout(), test_case.timeout);
  }
}

TimeOfDay Later(const TimeOfDay& time, milliseconds by) {
  constexpr long kHundredthsPerDay = 24L * 60 * 60 * 100;
  // Works in hundredths since midnight: 23:59:58.40 is 8639840, and 600 ms adds 60 to give
  // 23:59:59.00. A further 1000 ms reaches 8640000, a whole day, which the remainder turns into
  // 00:00:00.
  const long start = ((time.hour * 60L + time.minute) * 60 + time.second) * 100 + time.hundredths;
  const long later = (start + by.count() / 10) % kHundredthsPerDay;
  return {static_cast<std::uint16_t>(later / 360000), static_cast<std::uint16_t>(later / 6000 % 60),
          static_cast<std::uint16_t>(later / 100 % 60), static_cast<std::uint16_t>(later % 100)};
}

// A clock that moves on by each wait's timeout: every wait shows the second that has just begun.
TEST_F(KeyboardTest, ClockShownAtEachWaitIsCurrentToTheSecond) {
  TimeOfDay now = {23, 59, 58, 40};
  backend_.SetTime(now);
  std::vector<std::string> shown;
  std::vector<milliseconds> timeouts;
  backend_.OnWait([&](std::optional<milliseconds> timeout) {
    // Reads what the backend was last shown and not Console.screen, so a clock that was drawn but
    // not yet presented before the wait would fail.
    const Screen& screen = backend_.LastShown();
    std::string clock;
    for (int column = 73; column <= 80; ++column) {
      clock.push_back(static_cast<char>(screen.At(column, 1).character));
    }
    shown.push_back(clock);
    // A wait without a timeout is recorded as -1, which matches none of the expected values.
    timeouts.push_back(timeout.value_or(milliseconds(-1)));
    now = Later(now, timeout.value_or(milliseconds(0)));
    backend_.SetTime(now);
  });
  // Three pauses make three waits. The last moves the time on to 00:00:01, which must be on the
  // screen by the time 'q' is returned.
  backend_.AddPause();
  backend_.AddPause();
  backend_.AddPause();
  backend_.AddOrdinary('q');
  std::uint8_t key = 0;
  std::int16_t kind = -1;
  WaitKey(key, kind);
  EXPECT_EQ(key, 'q');
  EXPECT_EQ(shown, (std::vector<std::string>{"23:59:58", "23:59:59", "00:00:00"}));
  EXPECT_EQ(timeouts,
            (std::vector<milliseconds>{milliseconds(600), milliseconds(1000), milliseconds(1000)}));
  EXPECT_EQ(TextAt(73, 1, 8), "00:00:01") << "the clock is drawn again before the key is read";
}

TEST_F(KeyboardTest, CtrlBreakDuringTheWaitEndsTheProgramWith255) {
  backend_.AddPause();
  // Queued ahead of 'a', so the program ends before that key is read and key keeps its 0. The
  // echoed ^C lands at the caller's cursor, showing that drawing the clock did not move it.
  backend_.AddEvent(InputEvent::kBreak);
  backend_.AddOrdinary('a');
  std::uint8_t key = 0;
  std::int16_t kind = -1;
  EXPECT_EQ(EndingOf([&] { WaitKey(key, kind); }).exit_code, 255);
  EXPECT_EQ(TextAt(kCursorColumn, kCursorRow, 2), "^C");
  EXPECT_EQ(key, 0);
}

TEST_F(KeyboardTest, ToggleInsertSetsOverwriteOnlyFromExactlyOne) {
  struct ToggleCase {
    std::uint8_t before;
    std::uint8_t after;
    int start_line;
    int end_line;
  };
  const ToggleCase cases[] = {{1, 0, 0, 4}, {0, 1, 5, 6}, {2, 1, 5, 6}, {255, 1, 5, 6}};
  for (const auto& test_case : cases) {
    SCOPED_TRACE(int{test_case.before});
    // Gives the cursor a shape that no case expects, so ToggleInsert has to set the new one
    // itself.
    HideCursor();
    Kit.InsertMode = test_case.before;
    ToggleInsert();
    EXPECT_EQ(Kit.InsertMode, test_case.after);
    EXPECT_EQ(Console.screen.cursor_start, test_case.start_line);
    EXPECT_EQ(Console.screen.cursor_end, test_case.end_line);
  }
}

TEST_F(KeyboardTest, CursorIsHiddenOrShapedByTheInsertMode) {
  HideCursor();
  // A start line of 32 sets the bit that turns the cursor off on PC text hardware.
  EXPECT_EQ(Console.screen.cursor_start, 32);
  EXPECT_EQ(Console.screen.cursor_end, 0);
  EXPECT_EQ(ShapeOf(Console.screen), CursorShape::kHidden);

  Kit.InsertMode = 1;
  ShowCursor();
  EXPECT_EQ(Console.screen.cursor_start, 5);
  EXPECT_EQ(Console.screen.cursor_end, 6);
  EXPECT_EQ(ShapeOf(Console.screen), CursorShape::kUnderline);

  // ToggleInsert is stricter: there 2 and 255 count as not inserting and become 1.
  Kit.InsertMode = 7;  // any nonzero value is insert
  HideCursor();
  ShowCursor();
  EXPECT_EQ(Console.screen.cursor_start, 5);

  Kit.InsertMode = 0;
  ShowCursor();
  EXPECT_EQ(Console.screen.cursor_start, 0);
  EXPECT_EQ(Console.screen.cursor_end, 4);
  EXPECT_EQ(ShapeOf(Console.screen), CursorShape::kBlock);

  // The high byte is the start line and the low byte the end line: 0x0C is 12 and 0x0D is 13.
  SetCursorShape(0x0C0D);
  EXPECT_EQ(Console.screen.cursor_start, 12);
  EXPECT_EQ(Console.screen.cursor_end, 13);
  EXPECT_EQ(Console.screen.CursorColumn(), kCursorColumn) << "shapes never move the cursor";
}

}  // namespace
