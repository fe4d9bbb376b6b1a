// SPDX-License-Identifier: MIT
#include "console/cp866.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the code page 866 tables in both directions and the literal built on them. Bytes 1 to 255
// must each give a glyph of their own, while byte 0 shows as a blank just as 0x20 does and is
// therefore kept out of the duplicate check. The way back gives a byte, or no value for a
// character outside the page.
TEST(Cp866Test, EveryByteShowsAsItsOwnCharacter) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t glyph = Cp866ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(glyph >= 0x20) << byte;  // never a control code
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " repeats a glyph";
  }
  EXPECT_EQ(Cp866ToUnicode(0x00), U' ');
}

TEST(Cp866Test, KnownBytesAndGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x01, U'☺'}, {0x10, U'►'}, {0x11, U'◄'}, {0x1B, U'←'}, {0x7F, U'⌂'},      {0x41, U'A'},
      {0x80, U'А'}, {0x9F, U'Я'}, {0xA0, U'а'}, {0xAF, U'п'}, {0xB0, U'░'},      {0xB3, U'│'},
      {0xBA, U'║'}, {0xC4, U'─'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE0, U'р'},      {0xEF, U'я'},
      {0xF0, U'Ё'}, {0xF1, U'ё'}, {0xFC, U'№'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.byte));
    EXPECT_EQ(Cp866ToUnicode(test.byte), test.glyph);
    EXPECT_EQ(UnicodeToCp866(test.glyph), test.byte);
  }
}

TEST(Cp866Test, EveryGlyphGoesBackToItsByte) {
  // Bytes 0 and 0x20 share the blank, which can go back to only one of them: 0x20.
  for (int byte = 0x20; byte < 256; ++byte) {
    EXPECT_EQ(UnicodeToCp866(Cp866ToUnicode(static_cast<std::uint8_t>(byte))), byte) << byte;
  }
}

TEST(Cp866Test, CharactersOutsideTheCodePageHaveNoByte) {
  for (char32_t outside : {U'€', U'ä', U'中', U'😀', U'ґ'}) {
    EXPECT_FALSE(UnicodeToCp866(outside).has_value()) << static_cast<unsigned>(outside);
  }
}

TEST(Cp866Test, LiteralsAreMadeAtCompileTime) {
  constexpr auto text = "Ёж ■"_cp866;
  // The length counts code page bytes, one a character, not the longer UTF-8 form in the source.
  static_assert(text.length == 4);
  EXPECT_EQ(text.View(), "\xF0\xA6 \xFE");
}

}  // namespace
