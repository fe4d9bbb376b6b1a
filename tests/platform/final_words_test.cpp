#include "platform/final_words.h"

#include <gtest/gtest.h>

namespace {

TEST(FinalWords, CodePageBytesBecomeUtf8) {
  // "Привет" in code page 866, a box corner, the block 0xFE and 0xFF as a no-break space.
  EXPECT_EQ(FinalWordsText("\x8F\xE0\xA8\xA2\xA5\xE2 \xC9\xFE\xFF\n", ""), "Привет ╔■\u00A0\n");
}

TEST(FinalWords, ControlBytesShowAsGlyphsButLineEndsStay) {
  EXPECT_EQ(FinalWordsText(std::string("\x10\x1B\x7F\0x\n", 6), ""), "►←⌂ x\n");
}

TEST(FinalWords, ColourWrapsEachLineAndEndsBeforeTheLineEnd) {
  EXPECT_EQ(FinalWordsText("\n\nBye\n", "\x1b[92m"), "\n\n\x1b[92mBye\x1b[0m\n");
  EXPECT_EQ(FinalWordsText("^C\n", ""), "^C\n");
  EXPECT_EQ(FinalWordsText("no line end", "\x1b[31m"), "\x1b[31mno line end\x1b[0m");
}

}  // namespace
