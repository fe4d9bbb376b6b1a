// SPDX-License-Identifier: MIT
// What goes to the terminal next: the newest screen, or the notice in a window too small for
// the form, on the time it is given.
#include "terminal/frame/screen_show.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "terminal/description/terminfo.h"
#include "test_texts.h"

namespace {

using namespace std::chrono_literals;
using Clock = ScreenShow::Clock;

// Far from the steady clock's present either way, so that a show that read the clock itself
// would judge otherwise.
const Clock::time_point kLongAgo = Clock::time_point{} + 1h;

// Writes only the characters and leaves each cell's attribute as it was, so two screens made this
// way differ just where their text does.
void Put(Screen& screen, int column, int row, std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    screen.At(column + static_cast<int>(at), row).character = static_cast<std::uint8_t>(text[at]);
  }
}

class ScreenShowTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto caps = TerminalCapsOf("xterm-256color");
    // Skipping here also skips the test's body, which is why the tests can use show_ without
    // asking whether it was built.
    if (!caps) GTEST_SKIP() << "no terminfo entry for xterm-256color";
    // Both texts are nine characters long, the second blank after ^S making up for the shorter key
    // name, so one covers the other cell for cell.
    texts_.help_line = {.column = 1, .row = 25, .usual = "F10 Leave", .naming_ctrl_s = "^S  Leave"};
    show_.emplace(*caps, ColorDepth::kSixteen, Utf8Glyphs(), texts_);
    show_->Relayout({80, 25});
    screen_.cells.fill({' ', 0x17});
  }
  // Copies the bytes into a string of its own, so a result can still be searched after the next
  // draw. Unless a test passes a time, its draws all happen at the same moment.
  std::string Draw(bool name_ctrl_s = false, Clock::time_point now = kLongAgo) {
    return std::string(show_->Draw(name_ctrl_s, now));
  }

  TerminalTexts texts_ = kTestTexts;
  std::optional<ScreenShow> show_;
  Screen screen_{};
};

TEST_F(ScreenShowTest, SendsTheNewestScreenOnceAndThenOnlyWhatChanged) {
  Put(screen_, 1, 1, "FIRST");
  show_->Offer(screen_);
  Put(screen_, 1, 1, "NEWER");
  show_->Offer(screen_);
  ASSERT_TRUE(show_->Due());
  const std::string first = Draw();
  EXPECT_NE(first.find("NEWER"), std::string::npos);
  EXPECT_EQ(first.find("FIRST"), std::string::npos) << "only the newest screen goes out";
  EXPECT_FALSE(show_->Due());
  EXPECT_TRUE(show_->FormSeen());

  show_->Redraw();
  EXPECT_TRUE(show_->Due());
  EXPECT_EQ(Draw(), "") << "the terminal shows it already";

  Put(screen_, 1, 1, "NEWEST");
  show_->Offer(screen_);
  // NEWER and NEWEST share their first four letters, so only two cells differ: R becomes S, and
  // the blank after it becomes T. Finding NEWES would mean the word was sent from its start.
  const std::string update = Draw();
  EXPECT_NE(update.find('T'), std::string::npos);
  EXPECT_EQ(update.find("NEWES"), std::string::npos) << "the unchanged cells are not sent again";
}

TEST_F(ScreenShowTest, ATooSmallWindowGetsTheNoticeOnceAndTheFormAgainWhenLarger) {
  Put(screen_, 1, 1, "FORM");
  show_->Offer(screen_);
  show_->Relayout({30, 8});
  EXPECT_NE(Draw().find("TOO SMALL 30x8"), std::string::npos);
  EXPECT_FALSE(show_->FormSeen());
  show_->Offer(screen_);
  EXPECT_EQ(Draw(), "") << "the notice stands as it is";
  EXPECT_FALSE(show_->FormSeen());

  // No screen is offered after this, so the form has to come from the one kept while the notice
  // stood.
  show_->Relayout({80, 25});
  EXPECT_NE(Draw().find("FORM"), std::string::npos);
  EXPECT_TRUE(show_->FormSeen());
}

TEST_F(ScreenShowTest, TheHelpLineNamesCtrlSOnlyWhereItHoldsItsUsualText) {
  struct Case {
    const char* about;
    std::string_view row_text;
    bool name_ctrl_s;
    const char* shown;
  };
  const Case kCases[] = {
      {"named", "F10 Leave", true, "^S  Leave"},
      {"not asked", "F10 Leave", false, "F10 Leave"},
      {"another text", "F10 Other", true, "F10 Other"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.about);
    // Without this the second case would send only F10, as the blank and Leave already stand there
    // from the first, and the search for the whole text would fail.
    show_->Relayout({80, 25});  // all drawn again
    Screen screen = screen_;
    Put(screen, 1, 25, test.row_text);
    show_->Offer(screen);
    EXPECT_NE(Draw(test.name_ctrl_s).find(test.shown), std::string::npos);
  }
}

TEST_F(ScreenShowTest, ShowingIsDueFiftyMillisecondsAfterTheLastDrawOnTheTimeGiven) {
  EXPECT_TRUE(show_->ShowingDue(kLongAgo)) << "nothing drawn yet";
  show_->Offer(screen_);
  // The 50 ms count from the time given here, and the limit itself is due: 49 ms is too early, 50
  // is enough.
  Draw(false, kLongAgo);
  EXPECT_FALSE(show_->ShowingDue(kLongAgo + 49ms));
  EXPECT_TRUE(show_->ShowingDue(kLongAgo + 50ms));
}

TEST_F(ScreenShowTest, TheFirstScreenIsHeldForTheRepeatProbeUntilReleased) {
  show_->StartPacing(true, kLongAgo);
  EXPECT_TRUE(show_->HeldAt(kLongAgo));
  EXPECT_NE(show_->TimeToRelease(kLongAgo), std::nullopt);
  // The time asked about is the same before and after, so it is this call that ends the hold and
  // not a wait running out.
  show_->Release();
  EXPECT_FALSE(show_->HeldAt(kLongAgo));
  EXPECT_EQ(show_->TimeToRelease(kLongAgo), std::nullopt);
}

}  // namespace
