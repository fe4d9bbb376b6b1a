// SPDX-License-Identifier: MIT
#include "terminal/frame/final_words.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(FinalWords, CodePageBytesBecomeUtf8) {
  // "Привет" in code page 866, a box corner, the block 0xFE and 0xFF as a no-break space.
  EXPECT_EQ(FinalWordsText("\x8F\xE0\xA8\xA2\xA5\xE2 \xC9\xFE\xFF\n", Utf8Glyphs()),
            "Привет ╔■\u00A0\n");
}

TEST(FinalWords, ControlBytesShowAsGlyphsButLineEndsStay) {
  EXPECT_EQ(FinalWordsText(std::string("\x10\x1B\x7F\0x\n", 6), Utf8Glyphs()), "►←⌂ x\n");
}

TEST(FinalWords, ColourWrapsEachLineAndEndsBeforeTheLineEnd) {
  const WordsColor green = {.set = "\x1b[92m", .reset = "\x1b(B\x1b[m"};
  EXPECT_EQ(FinalWordsText("\n\nBye\n", Utf8Glyphs(), green), "\n\n\x1b[92mBye\x1b(B\x1b[m\n");
  EXPECT_EQ(FinalWordsText("^C\n", Utf8Glyphs()), "^C\n");
  EXPECT_EQ(FinalWordsText("no line end", Utf8Glyphs(), {.set = "\x1b[31m", .reset = "\x1b[m"}),
            "\x1b[31mno line end\x1b[m");
}

// The words follow the character type the form was shown in; what it cannot show becomes "?".
class LocaleWordsTest : public ::testing::Test {
 protected:
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
  static std::string InLocale(const char* locale) {
    if (std::setlocale(LC_CTYPE, locale) == nullptr) return "(no such locale)";
    return FinalWordsText(" -= \xFE V \x8F\xE0\xA8 =-\n", LocaleGlyphs());
  }
};

TEST_F(LocaleWordsTest, Utf8LocaleGivesUtf8) { EXPECT_EQ(InLocale("C.UTF-8"), " -= ■ V При =-\n"); }

TEST_F(LocaleWordsTest, AsciiLocaleMarksWhatItLacks) {
  EXPECT_EQ(InLocale("C"), " -= ? V ??? =-\n");
}

TEST_F(LocaleWordsTest, Koi8LocaleGivesKoi8Bytes) {
  if (std::setlocale(LC_CTYPE, "ru_RU.KOI8-R") == nullptr) {
    GTEST_SKIP() << "the ru_RU.KOI8-R locale is not installed here";
  }
  // KOI8-R: the square 0x94, П 0xF0, р 0xD2, и 0xC9.
  EXPECT_EQ(InLocale("ru_RU.KOI8-R"), " -= \x94 V \xF0\xD2\xC9 =-\n");
}

}  // namespace
