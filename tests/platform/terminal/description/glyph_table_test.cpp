// SPDX-License-Identifier: MIT
#include "terminal/description/glyph_table.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// The glyphs go out in the locale's character set, by the conversion the final words use.
class LocaleGlyphsTest : public ::testing::Test {
 protected:
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_ = std::setlocale(LC_CTYPE, nullptr);
};

TEST_F(LocaleGlyphsTest, Utf8LocaleGivesUtf8) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(LocaleGlyphs(), Utf8Glyphs());
}

TEST_F(LocaleGlyphsTest, Koi8LocaleGivesKoi8Bytes) {
  if (std::setlocale(LC_CTYPE, "ru_RU.KOI8-R") == nullptr) {
    GTEST_SKIP() << "the ru_RU.KOI8-R locale is not installed here";
  }
  const GlyphTable koi8 = LocaleGlyphs();
  EXPECT_EQ(koi8[0xFE], "\x94");  // the square
  EXPECT_EQ(koi8[0x8F], "\xF0");  // П
  EXPECT_EQ(koi8[0xCD], "\xA0");  // the double line
}

}  // namespace
