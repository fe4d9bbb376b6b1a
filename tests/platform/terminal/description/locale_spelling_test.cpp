// SPDX-License-Identifier: MIT
// A one-byte locale's characters typed and pasted into code page 866: KOI8-R's all have a place
// or a spelling there, but ⌠ and ⌡.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp866.h"
#include "console/utf8.h"
#include "input/terminal_input.h"
#include "support/bytes.h"
#include "terminal/description/locale_charset.h"

namespace {

using std::chrono::milliseconds;
using Clock = TerminalInput::Clock;

class Koi8SpellingTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::setlocale(LC_CTYPE, "ru_RU.KOI8-R") == nullptr) {
      GTEST_SKIP() << "the ru_RU.KOI8-R locale is not installed here";
    }
    charset_ = LocaleSingleByteCharset().value();
  }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }

  // The locale's bytes of a text given in UTF-8.
  std::string InLocale(std::u32string_view text) const {
    std::string bytes;
    for (const char32_t character : text) {
      for (std::size_t byte = 0; byte < charset_.size(); ++byte) {
        if (charset_[byte] == character) bytes.push_back(static_cast<char>(byte));
      }
    }
    return bytes;
  }

  // What `bytes` store, typed (left to the Esc timer) or pasted, shown in UTF-8.
  std::string Stored(const std::string& bytes, bool pasted) const {
    KeyMap map = KeyMap::Build({});
    map.UseSingleByteCharset(charset_);
    TerminalInput input(std::move(map), milliseconds{50});
    const std::string fed = pasted ? "\x1b[200~" + bytes + "\x1b[201~" : bytes;
    input.Feed(AsBytes(fed), Clock::time_point{});
    KeyQueue keys;
    input.Decode(keys, Clock::time_point{});
    input.Decode(keys, Clock::time_point{} + milliseconds{50});
    std::string text;
    while (!keys.Empty()) AppendUtf8(text, Cp866ToUnicode(keys.Pop()));
    return text;
  }

  SingleByteCharset charset_{};
};

TEST_F(Koi8SpellingTest, EveryCharacterButTheIntegralsHalvesStoresSomething) {
  std::u32string lost;
  for (std::size_t byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    if (Stored(one, false).empty()) lost.push_back(charset_[byte]);
    EXPECT_EQ(Stored(one, true), Stored(one, false)) << "byte " << byte;
  }
  EXPECT_EQ(lost, U"⌠⌡");
}

TEST_F(Koi8SpellingTest, CharactersTheCodePageLacksStoreTheirSpelling) {
  const struct {
    std::u32string_view typed;
    const char* stored;
  } cases[] = {
      {U"≤ ≥ ≈ ÷ ²", "<= >= ~ / 2"},
      {U"a\u00A0b", "a b"},  // the no-break space is a blank, not the code page's byte 255
      {U"Ёж░╬√■·", "Ёж░╬√■·"},
  };
  for (const auto& spelling_case : cases) {
    const std::string bytes = InLocale(spelling_case.typed);
    ASSERT_EQ(bytes.size(), spelling_case.typed.size());
    EXPECT_EQ(Stored(bytes, false), spelling_case.stored);
    EXPECT_EQ(Stored(bytes, true), spelling_case.stored);
  }
}

}  // namespace
