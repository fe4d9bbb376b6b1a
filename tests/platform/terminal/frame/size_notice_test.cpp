// SPDX-License-Identifier: MIT
#include "size_notice.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using Lines = std::vector<std::string>;

// Ordered from longest to shortest, since the first text that fits is taken and the last is the
// one cut when none does.
const std::vector<std::string> kTexts = {
    "The form needs a window of at least 40 x 10; this one is 30 x 8. Enlarge the window, or "
    "press Ctrl-C to leave.",
    "Too small: enlarge it, or Ctrl-C to leave.", "Ctrl-C: leave."};

TEST(SizeNotice, WrapsTheFirstTextThatFitsAtBlanks) {
  struct Case {
    GridSize window;
    Lines lines;
  };
  // In 30 columns the first line is 29 wide and "least" would make it 35, so that word moves down;
  // the text then needs four of the 8 rows. In 6 columns even "Ctrl-C:" is one character too wide,
  // so the last text is cut and loses its colon.
  const Case kCases[] = {
      {{30, 8},
       {"The form needs a window of at", "least 40 x 10; this one is 30",
        "x 8. Enlarge the window, or", "press Ctrl-C to leave."}},
      {{79, 2},
       {"The form needs a window of at least 40 x 10; this one is 30 x 8. Enlarge the",
        "window, or press Ctrl-C to leave."}},
      // Too few rows for the first text: the shorter one stands in.
      {{30, 3}, {"Too small: enlarge it, or", "Ctrl-C to leave."}},
      {{6, 3}, {"Ctrl-C", "leave."}},
  };
  for (const auto& [window, lines] : kCases) {
    SCOPED_TRACE(testing::Message() << window.columns << " x " << window.rows);
    EXPECT_EQ(WrapNotice(kTexts, window), lines);
  }
}

TEST(SizeNotice, WhenNothingFitsTheLastTextIsCutToTheWindow) {
  EXPECT_EQ(WrapNotice(kTexts, {5, 1}), Lines{"Ctrl-"});
  // The rest of a cut word is dropped, not carried to the next row, although seven of the nine
  // rows stay free.
  EXPECT_EQ(WrapNotice(kTexts, {4, 9}), (Lines{"Ctrl", "leav"}));
  EXPECT_EQ(WrapNotice(kTexts, {0, 0}), Lines{});
  EXPECT_EQ(WrapNotice(kTexts, {80, 0}), Lines{});
}

TEST(SizeNotice, RunsOfBlanksDoNotMakeEmptyLines) {
  EXPECT_EQ(WrapNotice({"  one   two  "}, {3, 5}), (Lines{"one", "two"}));
}

// Translated notices come in the locale's character set: Cyrillic in UTF-8 is two bytes a letter.
TEST(SizeNotice, CountsTheLocalesCharactersAndNeverCutsOne) {
  // Copied, because a later setlocale call may overwrite the string this one returns.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const std::vector<std::string> texts = {"Окно мало: увеличьте его.",
                                          "Мало места. Ctrl+C: выход."};
  // The first line is exactly 10 characters but 18 bytes, so counting bytes would break it after
  // its first word.
  EXPECT_EQ(WrapNotice(texts, {10, 3}), (Lines{"Окно мало:", "увеличьте", "его."}));
  EXPECT_EQ(WrapNotice(texts, {6, 4}), (Lines{"Мало", "места.", "Ctrl+C", "выход."}));
  EXPECT_EQ(WrapNotice(texts, {3, 1}), Lines{"Мал"});
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
