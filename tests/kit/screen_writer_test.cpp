#include "kit/screen_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/kit_state.h"
#include "platform/console/console.h"
#include "platform/console/cp866.h"
#include "platform/console/headless_backend.h"
#include "platform/console/io_error.h"
#include "tests/support/printers.h"
#include "tests/support/program_state.h"

namespace {

constexpr Cell kBackground = {'.', 0x07};

class ScreenWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState(backend_);
    Console.screen.cells.fill(kBackground);
    Console.screen.cursor_x = 33;
    Console.screen.cursor_y = 11;
    StartConsole(backend_);  // again, for the attribute under the cursor
    InitScreenKit();
  }
  HeadlessBackend backend_;
};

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
    Console.screen.cells.fill(kBackground);
    Console.CurrentAttr = 0x9C;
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

TEST_F(ScreenWriterTest, PutTextSharesTheScreenWithConsoleWrites) {
  MoveCursor(1, 2);
  WriteText("ab"_cp866);
  PutText(2, 2, "Ж"_cp866);
  EXPECT_EQ(Console.screen.At(1, 2).character, 'a');
  EXPECT_EQ(Console.screen.At(2, 2).character, 0x86);
  EXPECT_EQ(Console.screen.CursorColumn(), 3);
}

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

struct RoleCase {
  std::uint8_t scheme;
  ColorRoleIndex role;
  RoleOperation operation;
  std::uint8_t attribute;
};

constexpr RoleCase kDefaultRoles[] = {
    {0, kIdleRole, SetIdleColors, 0x0A},   {0, kEditRole, SetEditColors, 0x0E},
    {0, kPanelRole, SetPanelColors, 0x1E}, {1, kIdleRole, SetIdleColors, 0x1A},
    {1, kEditRole, SetEditColors, 0x1E},   {1, kPanelRole, SetPanelColors, 0x30},
    {2, kIdleRole, SetIdleColors, 0x4A},   {2, kEditRole, SetEditColors, 0x4E},
    {2, kPanelRole, SetPanelColors, 0x34},
};

TEST_F(ScreenWriterTest, EachRoleOfEachDefaultSchemeGivesItsAttribute) {
  for (const auto& role_case : kDefaultRoles) {
    SCOPED_TRACE(testing::Message()
                 << "scheme " << int{role_case.scheme} << " role " << int{role_case.role});
    Kit.ActiveScheme = role_case.scheme;
    Console.CurrentAttr = 0xFF;  // every bit must be replaced, blink cleared
    role_case.operation();
    EXPECT_EQ(Console.CurrentAttr, role_case.attribute);
  }
}

TEST_F(ScreenWriterTest, AnyNonzeroBlinkSetsBitSeven) {
  for (const auto& role_case : kDefaultRoles) {
    for (std::uint8_t blink : {std::uint8_t{1}, std::uint8_t{0x80}}) {
      SCOPED_TRACE(testing::Message() << "scheme " << int{role_case.scheme} << " role "
                                      << int{role_case.role} << " blink " << int{blink});
      InitScreenKit();
      Kit.ColorScheme[role_case.scheme][role_case.role].Blink = blink;
      Kit.ActiveScheme = role_case.scheme;
      Console.CurrentAttr = 0;
      role_case.operation();
      EXPECT_EQ(Console.CurrentAttr, role_case.attribute | 0x80);
    }
  }
}

TEST_F(ScreenWriterTest, RolesFollowTheTableAsChanged) {
  Kit.ColorScheme[0][kEditRole] = {.Foreground = 15, .Background = 7, .Blink = 0};
  SetEditColors();
  EXPECT_EQ(Console.CurrentAttr, 0x7F);
}

TEST_F(ScreenWriterTest, AnUnknownSchemeLeavesTheColoursAlone) {
  for (std::uint8_t scheme : {std::uint8_t{3}, std::uint8_t{200}, std::uint8_t{255}}) {
    SCOPED_TRACE(int{scheme});
    Kit.ActiveScheme = scheme;
    for (RoleOperation operation : {SetIdleColors, SetEditColors, SetPanelColors}) {
      Console.CurrentAttr = 0xC5;
      operation();
      EXPECT_EQ(Console.CurrentAttr, 0xC5);
    }
  }
}

TEST_F(ScreenWriterTest, InitScreenKitSetsEveryDefault) {
  Kit.ActiveScheme = 2;
  Kit.ClockEnabled = 0;
  Kit.ClockX = -1;
  Kit.ClockY = -1;
  Kit.ClockFg = -1;
  Kit.ClockBg = -1;
  Kit.InsertMode = 0;
  for (auto& scheme : Kit.ColorScheme) scheme.fill({.Foreground = 9, .Background = 9, .Blink = 9});

  InitScreenKit();

  EXPECT_EQ(Kit.ActiveScheme, 0);
  EXPECT_EQ(Kit.ClockEnabled, 1);
  EXPECT_EQ(Kit.ClockX, 73);
  EXPECT_EQ(Kit.ClockY, 1);
  EXPECT_EQ(Kit.ClockFg, 10);
  EXPECT_EQ(Kit.ClockBg, 0);
  EXPECT_EQ(Kit.InsertMode, 1);
  for (const auto& role_case : kDefaultRoles) {
    const ColorRole& role = Kit.ColorScheme[role_case.scheme][role_case.role];
    EXPECT_EQ(role.Blink, 0);
    EXPECT_EQ(role.Background * 16 + role.Foreground, role_case.attribute);
  }
}

}  // namespace
