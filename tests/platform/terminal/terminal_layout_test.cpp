/*
 * Pins down what LayoutFor gives for the 80 by 25 screen: its offsets in terminals that hold it,
 * and fits turned false when either dimension falls short.
 */
#include "platform/terminal/terminal_layout.h"

#include <gtest/gtest.h>

#include "tests/platform/terminal/test_texts.h"

namespace {

TEST(TerminalLayout, CentresTheScreenInALargerTerminal) {
  struct Case {
    int columns, rows, left, top;
  };
  // Each offset is half the spare space, rounded down: 200 x 60 leaves 120 columns and 35 rows, so
  // left is 60 and top is 17.
  constexpr Case kCases[] = {{80, 25, 0, 0}, {100, 30, 10, 2}, {81, 26, 0, 0}, {200, 60, 60, 17}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    const TerminalLayout layout = LayoutFor(c.columns, c.rows, kTestTexts);
    EXPECT_TRUE(layout.fits);
    EXPECT_EQ(layout.left, c.left);
    EXPECT_EQ(layout.top, c.top);
    EXPECT_TRUE(layout.notice.empty());
  }
}

TEST(TerminalLayout, TooSmallNamesBothSizes) {
  // Short by one column, by one row, then in both directions.
  for (const auto& [columns, rows] : {std::pair{79, 25}, {80, 24}, {70, 20}}) {
    const TerminalLayout layout = LayoutFor(columns, rows, kTestTexts);
    EXPECT_FALSE(layout.fits);
    EXPECT_EQ(layout.notice,
              "Needs 80 x 25; has " + std::to_string(columns) + " x " + std::to_string(rows) + ".");
  }
}

TEST(TerminalLayout, NoticeIsCutToTheTerminalWidth) {
  EXPECT_EQ(LayoutFor(20, 5, kTestTexts).notice, "Needs 80 x 25; has 2");
  EXPECT_EQ(LayoutFor(0, 0, kTestTexts).notice, "");
}

}  // namespace
