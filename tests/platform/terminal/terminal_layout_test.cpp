#include "platform/terminal/terminal_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalLayout, CentresTheScreenInALargerTerminal) {
  struct Case {
    int columns, rows, left, top;
  };
  constexpr Case kCases[] = {{80, 25, 0, 0}, {100, 30, 10, 2}, {81, 26, 0, 0}, {200, 60, 60, 17}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    const TerminalLayout layout = LayoutFor(c.columns, c.rows);
    EXPECT_TRUE(layout.fits);
    EXPECT_EQ(layout.left, c.left);
    EXPECT_EQ(layout.top, c.top);
    EXPECT_TRUE(layout.notice.empty());
  }
}

TEST(TerminalLayout, TooSmallNamesBothSizes) {
  for (const auto& [columns, rows] : {std::pair{79, 25}, {80, 24}, {70, 20}}) {
    const TerminalLayout layout = LayoutFor(columns, rows);
    EXPECT_FALSE(layout.fits);
    EXPECT_EQ(layout.notice, "The form needs a terminal of 80 x 25; this one is " +
                                 std::to_string(columns) + " x " + std::to_string(rows) + ".");
  }
}

TEST(TerminalLayout, NoticeIsCutToTheTerminalWidth) {
  EXPECT_EQ(LayoutFor(20, 5).notice, "The form needs a ter");
  EXPECT_EQ(LayoutFor(0, 0).notice, "");
}

}  // namespace
