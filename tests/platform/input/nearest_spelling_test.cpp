// SPDX-License-Identifier: MIT
// Characters code page 866 lacks, typed and pasted: what each stores.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp866.h"
#include "console/utf8.h"
#include "input/terminal_input.h"
#include "support/bytes.h"

namespace {

using std::chrono::milliseconds;
using Clock = TerminalInput::Clock;

Clock::time_point At(int ms) { return Clock::time_point{} + milliseconds{ms}; }

// The keys as the text they store, shown in UTF-8, each with where it came from; a letter a
// mark made takes the place of the one before it, as the editor puts it there.
struct StoredText {
  std::string text;
  std::vector<KeySource> sources;
};

StoredText PopText(KeyQueue& keys) {
  StoredText stored;
  std::vector<std::uint8_t> bytes;
  while (!keys.Empty()) {
    const KeySource source = keys.FrontSource();
    stored.sources.push_back(source);
    if (source == KeySource::kComposes && !bytes.empty()) bytes.pop_back();
    bytes.push_back(keys.Pop());
  }
  for (const std::uint8_t byte : bytes) AppendUtf8(stored.text, Cp866ToUnicode(byte));
  return stored;
}

// `bytes` typed in one read and left to the Esc timer, or pasted between the terminal's marks.
StoredText Typed(std::string_view bytes) {
  TerminalInput input(KeyMap::Build({}), milliseconds{50});
  KeyQueue keys;
  input.Feed(AsBytes(bytes), At(1000));
  input.Decode(keys, At(1000));
  input.Decode(keys, At(1050));
  EXPECT_EQ(input.Held(), 0u);
  return PopText(keys);
}

StoredText Pasted(std::string_view bytes) {
  TerminalInput input(KeyMap::Build({}), milliseconds{50});
  KeyQueue keys;
  const std::string paste = "\x1b[200~" + std::string(bytes) + "\x1b[201~";
  input.Feed(AsBytes(paste), At(1000));
  input.Decode(keys, At(1000));
  EXPECT_EQ(input.Held(), 0u);
  return PopText(keys);
}

struct SpellingCase {
  const char* typed;
  const char* stored;
};

constexpr SpellingCase kSpellingCases[] = {
    // the station's name from the web
    {"«Київ» — і Ґ é…", "\"Київ\" - i Г e..."},
    {"„цитата“ ‚и‘ ’", "\"цитата\" 'и' '"},
    {"– ‒ − ‐", "- - - -"},
    // no-break and typographic spaces
    {"a\u00A0b\u2009c\u202Fd\u3000e", "a b c d e"},
    {"і І ґ Ґ ≈", "i I г Г ~"},
    // these give nothing
    {"рас\u00ADчёт\u200B\u200C\u200D\u2060\uFEFF!", "расчёт!"},
    // glibc's spellings
    {"½ ₽ © ™ ≤", "1/2 руб (C) (TM) <="},
    // composed first
    {"и\u0306 И\u0306 е\u0308 Е\u0308 у\u0306 і\u0308", "й Й ё Ё ў ї"},
    // a mark that makes no letter gives nothing
    {"е\u0301 и\u0306\u0301 e\u0308", "е й e"},
    // the pictures a terminal pastes for control characters stand for no text
    {"Station\u2403 One\u241A \u241B\u2421\u2400", "Station One "},
    // no spelling: ignored
    {"⌠⌡ 😀 ∞", "  "},
    // the code page's own
    {"ЁЖ №°√■", "ЁЖ №°√■"},
};

TEST(NearestSpellingTest, TypedAndPastedCharactersStoreTheirNearestSpelling) {
  for (const SpellingCase& spelling_case : kSpellingCases) {
    SCOPED_TRACE(spelling_case.typed);
    EXPECT_EQ(Typed(spelling_case.typed).text, spelling_case.stored);
    EXPECT_EQ(Pasted(spelling_case.typed).text, spelling_case.stored);
  }
}

// A typed spelling's first key is typed and the rest say they belong to it, so that the editor
// keeps them in its field; pasted, all of them are the paste's.
TEST(NearestSpellingTest, SpellingsRestIsMarkedAsSuch) {
  const StoredText typed = Typed("a…");
  EXPECT_EQ(typed.text, "a...");
  EXPECT_EQ(typed.sources, (std::vector<KeySource>{KeySource::kTyped, KeySource::kTyped,
                                                   KeySource::kSpelled, KeySource::kSpelled}));
  const StoredText pasted = Pasted("…");
  EXPECT_EQ(pasted.sources, (std::vector<KeySource>{KeySource::kPasteBegins, KeySource::kPasted,
                                                    KeySource::kPasted}));
}

// Every typed letter goes at once, those a mark may change too: nothing is left for the Esc
// timer to decide.
TEST(NearestSpellingTest, TypedLetterGoesAtOnce) {
  for (const char* letter : {"е", "и", "у", "Е", "И", "У", "і", "І", "ж", "≤"}) {
    SCOPED_TRACE(letter);
    TerminalInput input(KeyMap::Build({}), milliseconds{50});
    KeyQueue keys;
    input.Feed(AsBytes(letter), At(1000));
    input.Decode(keys, At(1000));
    EXPECT_FALSE(keys.Empty());
    EXPECT_EQ(input.Held(), 0u);
    EXPECT_EQ(input.TimeToDecide(At(1000)), std::nullopt);
  }
}

// A mark typed after the letter, however much later, gives the letter it makes of it, which
// takes its place; after any other key, after a symbol or alone it gives nothing.
TEST(NearestSpellingTest, MarkTypedLaterChangesOnlyTheLetterJustTyped) {
  struct Case {
    const char* first;
    const char* later;
    const char* stored;
  };
  constexpr Case kCases[] = {
      {"и", "\u0306", "й"},       {"Е", "\u0308", "Ё"},   {"і", "\u0308", "ї"},
      {"у\u0306", "\u0306", "ў"}, {"иa", "\u0306", "иa"}, {"и\x1b[200~a\x1b[201~", "\u0306", "иa"},
      {"≤", "\u0338", "<="},      {"", "\u0308", ""},     {"е", "\u0306", "е"},
      {"и\u0301", "\u0306", "и"},
  };
  for (const Case& test_case : kCases) {
    SCOPED_TRACE(std::string(test_case.first) + " then " + test_case.later);
    TerminalInput input(KeyMap::Build({}), milliseconds{50});
    KeyQueue keys;
    input.Feed(AsBytes(test_case.first), At(1000));
    input.Decode(keys, At(1000));
    input.Decode(keys, At(1050));
    input.Feed(AsBytes(test_case.later), At(5000));
    input.Decode(keys, At(5000));
    EXPECT_EQ(PopText(keys).text, test_case.stored);
    EXPECT_EQ(input.Held(), 0u);
  }
  // Pasted, a mark after a typed letter is the paste's: it changes nothing.
  TerminalInput input(KeyMap::Build({}), milliseconds{50});
  KeyQueue keys;
  input.Feed(AsBytes("и\x1b[200~\u0306\x1b[201~"), At(1000));
  input.Decode(keys, At(1000));
  EXPECT_EQ(PopText(keys).text, "и");
}

TEST(NearestSpellingTest, WholeSpellingWaitsForRoomInTheKeyQueue) {
  TerminalInput input(KeyMap::Build({}), milliseconds{50});
  KeyQueue keys;
  for (std::size_t i = 0; i + 2 < KeyQueue::kCapacity; ++i) keys.PushOrdinary('x');
  input.Feed(AsBytes("…"), At(1000));
  input.Decode(keys, At(1000));
  EXPECT_EQ(keys.Room(), 2u);
  EXPECT_EQ(input.Held(), 3u);
  while (keys.Room() < 3) keys.Pop();
  input.Decode(keys, At(1000));
  EXPECT_EQ(input.Held(), 0u);
  EXPECT_EQ(keys.Size(), KeyQueue::kCapacity);
}

}  // namespace
