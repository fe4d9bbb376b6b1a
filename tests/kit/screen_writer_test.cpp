// SPDX-License-Identifier: MIT
#include "kit/screen_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "console/console.h"
#include "console/cp866.h"
#include "console/io_error.h"
#include "doubles/headless_backend.h"
#include "kit/kit_state.h"
#include "support/printers.h"
#include "support/program_state.h"

namespace {

// Exercises text output, blank strings and colour roles through the global Console and Kit, with a
// headless backend in place of a terminal. SetUp paints a known background and puts the cursor
// away from the origin, so a stray write or cursor move shows as a difference. PutText is judged
// by comparing the whole screen with an expected copy through ScreenDiff. The colour tests mostly
// go through AttributeOf, which selects a scheme, runs one role operation and reads back the
// attribute. Both globals keep what a pass changed, so the loops set what they depend on again.
constexpr Cell kBackground = {'.', 0x07};

class ScreenWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState(backend_);
    Console.screen.cells.fill(kBackground);
    // The stored cursor counts from 0 while CursorColumn and CursorRow count from 1, so 33 and 11
    // here are the 34 and 12 that the PutText test expects back.
    Console.screen.cursor_x = 33;
    Console.screen.cursor_y = 11;
    StartConsole(backend_);  // again, for the attribute under the cursor
    InitScreenKit();
  }
  HeadlessBackend backend_;
};

// One PutText call and its outcome: text is asked for at column and row, and written is what must
// land from first_column on target_row. The call narrows column and row to a byte, so cases must
// keep them within 0 to 255.
struct PutTextCase {
  const char* name;
  int column;
  int row;
  std::string text;
  int first_column;  // where the cells really go
  int target_row;
  std::string written;
};

TEST_F(ScreenWriterTest, PutTextClampsToTheScreenAndNeverWraps) {
  // A start at column c leaves room for 81 - c characters: six from column 75, which cuts
  // "0123456789" to "012345", and one from column 80.
  const PutTextCase cases[] = {
      {"in range", 10, 7, "hi", 10, 7, "hi"},
      {"empty text at 0,0 becomes one blank at 1,1", 0, 0, "", 1, 1, " "},
      {"bottom-right cell keeps only the first character", 80, 25, "abc", 80, 25, "a"},
      {"cut at column 80, nothing on the next row", 75, 3, "0123456789", 75, 3, "012345"},
      {"far outside lands in the bottom-right cell", 200, 40, "x", 80, 25, "x"},
      {"column 0 counts as column 1", 0, 9, "ab", 1, 9, "ab"},
      {"row 255 counts as row 25", 4, 255, "ab", 4, 25, "ab"},
      {"a full string fills exactly one row", 1, 5, std::string(255, 'w'), 1, 5,
       std::string(80, 'w')},
      {"control bytes are cells, not actions", 20, 25, "\r\n\a\b", 20, 25, "\r\n\a\b"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    // Cells left by the previous case would be copied into expected as well and could hide a write
    // that never happened.
    Console.screen.cells.fill(kBackground);
    Console.CurrentAttr = 0x9C;
    // Copied after the fill and before the call, so a cell outside the written run must keep the
    // background.
    Screen expected = Console.screen;
    for (std::size_t i = 0; i < test_case.written.size(); ++i) {
      expected.At(test_case.first_column + static_cast<int>(i), test_case.target_row) = {
          static_cast<std::uint8_t>(test_case.written[i]), 0x9C};
    }

    PutText(static_cast<std::uint8_t>(test_case.column), static_cast<std::uint8_t>(test_case.row),
            String255::FromBytes(test_case.text));

    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
    EXPECT_EQ(Console.screen.CursorColumn(), 34);
    EXPECT_EQ(Console.screen.CursorRow(), 12);
    EXPECT_EQ(Console.CurrentAttr, 0x9C);
  }
}

// Both routines work on the same cells: Ж replaces the b that WriteText left at column 2. The
// cursor stays at column 3, where WriteText put it.
TEST_F(ScreenWriterTest, PutTextSharesTheScreenWithConsoleWrites) {
  MoveCursor(1, 2);
  WriteText("ab"_cp866);
  PutText(2, 2, "Ж"_cp866);
  EXPECT_EQ(Console.screen.At(1, 2).character, 'a');
  EXPECT_EQ(Console.screen.At(2, 2).character, 0x86);
  EXPECT_EQ(Console.screen.CursorColumn(), 3);
}

// The count is a signed 16-bit number. Zero and negative counts give an empty string, and counts
// above 255 are cut to 255 rather than wrapped, so 256 does not become 0.
TEST_F(ScreenWriterTest, SpacesGivesUpTo255Blanks) {
  const struct {
    std::int16_t count;
    std::size_t length;
  } cases[] = {{0, 0},     {-5, 0},    {-32768, 0}, {1, 1},      {21, 21},
               {255, 255}, {256, 255}, {300, 255},  {32767, 255}};
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.count);
    const String255 blanks = Spaces(test_case.count);
    EXPECT_EQ(blanks.size(), test_case.length);
    EXPECT_EQ(blanks.View(), std::string(test_case.length, ' '));
  }
}

using RoleOperation = void (*)();

// Indexed by ColorRoleIndex.
constexpr RoleOperation kRoleOperations[kRoleCount] = {SetIdleColors, SetEditColors,
                                                       SetPanelColors};

std::uint8_t AttributeOf(std::uint8_t scheme, ColorRoleIndex role) {
  Kit.ActiveScheme = scheme;
  Console.CurrentAttr = 0xFF;  // every bit must be replaced, blink cleared
  kRoleOperations[role]();
  return Console.CurrentAttr;
}

// The form is drawn in the first scheme: light green idle text, yellow edits, yellow on blue
// panels.
TEST_F(ScreenWriterTest, TheFirstSchemeGivesTheFormsColours) {
  // The low four bits hold the foreground and the bits above them the background, so 0x1E below is
  // background 1 with foreground 14.
  EXPECT_EQ(AttributeOf(0, kIdleRole), 0x0A);
  EXPECT_EQ(AttributeOf(0, kEditRole), 0x0E);
  EXPECT_EQ(AttributeOf(0, kPanelRole), 0x1E);
}

// Each role sets its table entry's colours and nothing else; the three roles of a scheme look
// different, and so do the schemes.
TEST_F(ScreenWriterTest, EachDefaultRoleIsItsEntryDistinctFromTheOthers) {
  std::set<std::array<std::uint8_t, kRoleCount>> schemes;
  for (std::uint8_t scheme = 0; scheme < kSchemeCount; ++scheme) {
    std::array<std::uint8_t, kRoleCount> attributes{};
    for (int role = 0; role < kRoleCount; ++role) {
      SCOPED_TRACE(testing::Message() << "scheme " << int{scheme} << " role " << role);
      const ColorRole& entry = Kit.ColorScheme[scheme][role];
      attributes[role] = AttributeOf(scheme, static_cast<ColorRoleIndex>(role));
      EXPECT_EQ(attributes[role], entry.Background * 16 + entry.Foreground);
      EXPECT_EQ(entry.Blink, 0);
      // A background of 8 or more would reach bit 7, which is the blink bit, and the sum above
      // would then mix the two.
      EXPECT_LT(entry.Background, 8);
    }
    // A set drops duplicates, so its size reaches kRoleCount only when no two roles share an
    // attribute.
    EXPECT_EQ(std::set(attributes.begin(), attributes.end()).size(), kRoleCount)
        << "scheme " << int{scheme};
    // The array goes in as a whole: two schemes may share the attribute of one role, but not those
    // of all three.
    schemes.insert(attributes);
  }
  EXPECT_EQ(schemes.size(), static_cast<std::size_t>(kSchemeCount));
}

TEST_F(ScreenWriterTest, AnyNonzeroBlinkSetsBitSeven) {
  for (std::uint8_t scheme = 0; scheme < kSchemeCount; ++scheme) {
    for (int role = 0; role < kRoleCount; ++role) {
      // The two values have no bit in common, so an operation that looked at a single bit of Blink
      // would fail for one of them.
      for (std::uint8_t blink : {std::uint8_t{1}, std::uint8_t{0x80}}) {
        SCOPED_TRACE(testing::Message()
                     << "scheme " << int{scheme} << " role " << role << " blink " << int{blink});
        // The blink value of the previous pass is still in the table, and steady must be measured
        // without it.
        InitScreenKit();
        const auto role_index = static_cast<ColorRoleIndex>(role);
        const std::uint8_t steady = AttributeOf(scheme, role_index);
        Kit.ColorScheme[scheme][role].Blink = blink;
        EXPECT_EQ(AttributeOf(scheme, role_index), steady | 0x80);
      }
    }
  }
}

TEST_F(ScreenWriterTest, RolesFollowTheTableAsChanged) {
  // SetUp leaves scheme 0 active, so this is the entry SetEditColors reads. It must read the table
  // at the time of the call: 7 * 16 + 15 = 0x7F.
  Kit.ColorScheme[0][kEditRole] = {.Foreground = 15, .Background = 7, .Blink = 0};
  SetEditColors();
  EXPECT_EQ(Console.CurrentAttr, 0x7F);
}

TEST_F(ScreenWriterTest, AnUnknownSchemeLeavesTheColoursAlone) {
  for (std::uint8_t scheme : {std::uint8_t{3}, std::uint8_t{200}, std::uint8_t{255}}) {
    SCOPED_TRACE(int{scheme});
    Kit.ActiveScheme = scheme;
    for (RoleOperation operation : kRoleOperations) {
      // Set again for each operation, so that a change made by one is not blamed on the next. Bit
      // 7 is set in 0xC5, which also shows that blink is not cleared.
      Console.CurrentAttr = 0xC5;
      operation();
      EXPECT_EQ(Console.CurrentAttr, 0xC5);
    }
  }
}

// Whatever was changed, InitScreenKit brings back the defaults: the same colours as at the
// start, and the clock and insert mode the form begins with.
TEST_F(ScreenWriterTest, InitScreenKitSetsEveryDefault) {
  // Taken while the table still holds what InitScreenKit stored in SetUp, so the comparison at the
  // end shows that a second call gives the same colours.
  const auto default_schemes = Kit.ColorScheme;
  Kit.ActiveScheme = 2;
  Kit.ClockEnabled = 0;
  Kit.ClockX = -1;
  Kit.ClockY = -1;
  Kit.ClockFg = -1;
  Kit.ClockBg = -1;
  Kit.InsertMode = 0;
  // Default entries have Blink 0 and a Background below 8, so an entry that InitScreenKit skipped
  // would be noticed by its 9s.
  for (auto& scheme : Kit.ColorScheme) scheme.fill({.Foreground = 9, .Background = 9, .Blink = 9});

  InitScreenKit();

  EXPECT_EQ(Kit.ActiveScheme, 0);
  EXPECT_EQ(Kit.ClockEnabled, 1);
  EXPECT_EQ(Kit.ClockX, 73);
  EXPECT_EQ(Kit.ClockY, 1);
  EXPECT_EQ(Kit.ClockFg, 10);
  EXPECT_EQ(Kit.ClockBg, 0);
  EXPECT_EQ(Kit.InsertMode, 1);
  for (std::uint8_t scheme = 0; scheme < kSchemeCount; ++scheme) {
    for (int role = 0; role < kRoleCount; ++role) {
      SCOPED_TRACE(testing::Message() << "scheme " << int{scheme} << " role " << role);
      const ColorRole& now = Kit.ColorScheme[scheme][role];
      const ColorRole& before = default_schemes[scheme][role];
      EXPECT_EQ(now.Foreground, before.Foreground);
      EXPECT_EQ(now.Background, before.Background);
      EXPECT_EQ(now.Blink, before.Blink);
    }
  }
}

}  // namespace
