/*
 * Writes two characters from column 3 and expects them in attribute 0x1E, background 1 over
 * foreground 14, with the cursor left at column 5.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/headless_backend.h"
#include "platform/io_error.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both outlive a single test, so each test starts from fresh values.
    Console = {};
    IoError = {};
    StartConsole(backend_);
  }
  HeadlessBackend backend_;
};

TEST_F(ConsoleTest, WriteTextAdvancesTheCursorInCurrentAttr) {
  SetForeground(14);
  SetBackground(1);
  MoveCursor(3, 6);
  WriteText(String255::FromBytes("ab"));
  EXPECT_EQ(Console.screen.At(3, 6), (Cell{'a', 0x1E}));
  EXPECT_EQ(Console.screen.At(4, 6), (Cell{'b', 0x1E}));
  EXPECT_EQ(Console.screen.CursorColumn(), 5);
  EXPECT_EQ(Console.screen.CursorRow(), 6);
}

}  // namespace
