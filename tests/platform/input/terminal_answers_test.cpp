// SPDX-License-Identifier: MIT
// The terminal's answers to the questions asked at start, as real terminals send them: read as
// answers, never typed, whole however the bytes arrive, with the keys around them intact.
#include "platform/input/terminal_answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/key_decoder.h"
#include "platform/input/terminal_input.h"
#include "tests/support/bytes.h"
#include "tests/support/printers.h"

namespace {

// Checks recognition of terminal answers at two levels. The first test gives DecodeKey one
// complete sequence at a time and compares the bytes consumed, the outcome and the values read.
// The second sends four answers mixed with letters through TerminalInput in two reads, then
// empties its two outlets: the KeyQueue for keys and TakeAnswer for answers. Answer builds the
// expected values, with zero in the places a kind does not use.
TerminalAnswer Answer(AnswerKind kind, std::uint16_t first, std::uint16_t second = 0,
                      std::uint16_t third = 0) {
  return {.kind = kind, .values = {first, second, third}};
}

TEST(TerminalAnswers, EachAnswerIsReadWholeAndWhatItSays) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::optional<TerminalAnswer> answer;  // none: dropped whole
  };
  // Colour parts are expected at 16 bits however many digits were sent: two-digit 80 becomes
  // 0x8080, the byte repeated, and ff becomes 0xFFFF. A style with no number reads as 0, and
  // device attributes carry 0 whatever their list says.
  const std::vector<Case> cases = {
      {"steady block", "\x1bP1$r2 q\x1b\\", Answer(AnswerKind::kCursorStyle, 2)},
      {"blinking underline, BEL", "\x1bP1$r3 q\x07", Answer(AnswerKind::kCursorStyle, 3)},
      {"the default style, no number", "\x1bP1$r q\x1b\\", Answer(AnswerKind::kCursorStyle, 0)},
      {"a style the terminal does not know", "\x1bP0$r\x1b\\", std::nullopt},
      {"a style beyond DECSCUSR's", "\x1bP1$r9 q\x1b\\", std::nullopt},
      {"blinking set", "\x1b[?12;1$y", Answer(AnswerKind::kCursorBlinking, 1)},
      {"blinking reset", "\x1b[?12;2$y", Answer(AnswerKind::kCursorBlinking, 2)},
      {"blinking unknown", "\x1b[?12;0$y", Answer(AnswerKind::kCursorBlinking, 0)},
      {"another mode", "\x1b[?25;1$y", std::nullopt},
      {"xterm's attributes", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       Answer(AnswerKind::kDeviceAttributes, 0)},
      {"the Linux console's", "\x1b[?6c", Answer(AnswerKind::kDeviceAttributes, 0)},
      {"cursor colour, four digits", "\x1b]12;rgb:ffff/0000/8080\x1b\\",
       Answer(AnswerKind::kCursorColor, 0xFFFF, 0, 0x8080)},
      {"cursor colour, two digits, BEL", "\x1b]12;rgb:ff/00/80\x07",
       Answer(AnswerKind::kCursorColor, 0xFFFF, 0, 0x8080)},
      {"cursor colour, five digits", "\x1b]12;rgb:fffff/0/0\x07", std::nullopt},
      {"another colour", "\x1b]11;rgb:0000/0000/0000\x07", std::nullopt},
  };
  const KeyMap map = KeyMap::Build({});
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const DecodeResult result = DecodeKey(AsBytes(test.bytes), map, true);
    // Checked for dropped sequences too: any byte left unconsumed would be decoded next as if it
    // were a key.
    EXPECT_EQ(result.consumed, test.bytes.size()) << testing::PrintToString(result);
    if (test.answer) {
      EXPECT_EQ(result.outcome, DecodeOutcome::kAnswer);
      EXPECT_EQ(result.answer, *test.answer);
    } else {
      EXPECT_EQ(result.outcome, DecodeOutcome::kDropped);
    }
  }
  // rxvt's Shift+Ins ends at its '$': the mode reports' '$' is theirs alone.
  EXPECT_EQ(DecodeKey(AsBytes("\x1b[2$"), map, false).outcome, DecodeOutcome::kKey);
}

// Answers split at every byte, among typed keys and inside a paste, come out as answers in their
// order, and only the keys are typed.
TEST(TerminalAnswers, SplitAnywhereAnswersAreNeverTyped) {
  const std::string answers = std::string("\x1b[?12;2$y") + "\x1bP1$r2 q\x1b\\" +
                              "\x1b]12;rgb:0000/0000/0000\x07" + "\x1b[?62;22c";
  for (const bool pasted : {false, true}) {
    // Both forms must type "abc". In the pasted one, a comes before the paste, the answers and b
    // inside it, and c after its end mark.
    const std::string bytes =
        pasted ? "a\x1b[200~" + answers + "b\x1b[201~c" : "a" + answers + "bc";
    // Both ends are included, so at 0 and at the full size one of the reads is empty and the other
    // holds everything.
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
      SCOPED_TRACE(testing::Message() << (pasted ? "pasted, " : "typed, ") << "split at " << split);
      TerminalInput input(KeyMap::Build({}), std::chrono::milliseconds{50});
      KeyQueue keys;
      // One time serves both reads, so the 50 ms timer cannot run out between them and settle a
      // half-received sequence early.
      const auto now = TerminalInput::Clock::now();
      input.Feed(AsBytes(bytes).first(split), now);
      // Decoding before the second Feed makes the decoder meet the cut sequence; without it the
      // buffer would simply join the halves.
      input.Decode(keys, now);
      input.Feed(AsBytes(bytes).subspan(split), now);
      input.Decode(keys, now);
      std::string typed;
      while (!keys.Empty()) typed += static_cast<char>(keys.Pop());
      EXPECT_EQ(typed, "abc");
      // Taken until none is left, so a lost, repeated or reordered answer fails the comparison.
      std::vector<AnswerKind> kinds;
      while (const auto answer = input.TakeAnswer()) kinds.push_back(answer->kind);
      EXPECT_EQ(kinds,
                (std::vector<AnswerKind>{AnswerKind::kCursorBlinking, AnswerKind::kCursorStyle,
                                         AnswerKind::kCursorColor, AnswerKind::kDeviceAttributes}));
    }
  }
}

}  // namespace
