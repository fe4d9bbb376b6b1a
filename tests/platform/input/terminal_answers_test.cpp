// SPDX-License-Identifier: MIT
// The terminal's answers to the questions asked at start, as real terminals send them: read as
// answers only while awaited and typed, whole however the bytes arrive, with the keys around them
// intact.
#include "input/terminal_answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/key_decoder.h"
#include "input/terminal_input.h"
#include "support/bytes.h"
#include "support/printers.h"

namespace {

using std::chrono::milliseconds;

constexpr AnswerKinds kEveryAnswer = {AnswerKind::kDeviceAttributes, AnswerKind::kCursorStyle,
                                      AnswerKind::kCursorBlinking,   AnswerKind::kCursorColor,
                                      AnswerKind::kCursorPosition,   AnswerKind::kTerminalKind,
                                      AnswerKind::kTerminalVersion,  AnswerKind::kKeyboardFlags,
                                      AnswerKind::kMetaSendsEscape,  AnswerKind::kAltSendsEscape};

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
  const std::vector<Case> cases = {
      {"steady block", "\x1bP1$r2 q\x1b\\", Answer(AnswerKind::kCursorStyle, 2)},
      {"blinking underline, BEL", "\x1bP1$r3 q\x07", Answer(AnswerKind::kCursorStyle, 3)},
      {"the default style, no number", "\x1bP1$r q\x1b\\", Answer(AnswerKind::kCursorStyle, 0)},
      {"a style the terminal does not know", "\x1bP0$r\x1b\\", std::nullopt},
      {"a style beyond DECSCUSR's", "\x1bP1$r9 q\x1b\\", std::nullopt},
      {"a style and more", "\x1bP1$r2 qx\x1b\\", std::nullopt},
      {"blinking set", "\x1b[?12;1$y", Answer(AnswerKind::kCursorBlinking, 1)},
      {"blinking reset", "\x1b[?12;2$y", Answer(AnswerKind::kCursorBlinking, 2)},
      {"blinking unknown", "\x1b[?12;0$y", Answer(AnswerKind::kCursorBlinking, 0)},
      {"another mode", "\x1b[?25;1$y", std::nullopt},
      {"Meta sends Esc, reset", "\x1b[?1036;2$y", Answer(AnswerKind::kMetaSendsEscape, 2)},
      {"Alt sends Esc, unknown", "\x1b[?1039;0$y", Answer(AnswerKind::kAltSendsEscape, 0)},
      {"a mode's answer beyond DECRPM's", "\x1b[?1036;5$y", std::nullopt},
      {"xterm's attributes", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       Answer(AnswerKind::kDeviceAttributes, 0)},
      {"the Linux console's", "\x1b[?6c", Answer(AnswerKind::kDeviceAttributes, 0)},
      {"cursor colour, four digits", "\x1b]12;rgb:ffff/0000/8080\x1b\\",
       Answer(AnswerKind::kCursorColor, 0xFFFF, 0, 0x8080)},
      {"cursor colour, two digits, BEL", "\x1b]12;rgb:ff/00/80\x07",
       Answer(AnswerKind::kCursorColor, 0xFFFF, 0, 0x8080)},
      {"cursor colour, five digits", "\x1b]12;rgb:fffff/0/0\x07", std::nullopt},
      {"another colour", "\x1b]11;rgb:0000/0000/0000\x07", std::nullopt},
      {"the position below the first row", "\x1b[2;3R", Answer(AnswerKind::kCursorPosition, 2, 3)},
      {"a position past any screen", "\x1b[99999999;3R",
       Answer(AnswerKind::kCursorPosition, 0xFFFF, 3)},
      {"a position with three numbers", "\x1b[2;3;4R", std::nullopt},
      {"VTE's kind", "\x1b[>65;7006;1c", Answer(AnswerKind::kTerminalKind, 65, 7006, 1)},
      {"PuTTY's kind", "\x1b[>0;136;0c", Answer(AnswerKind::kTerminalKind, 0, 136, 0)},
      {"a kind of one number, more read over", "\x1b[>85c", Answer(AnswerKind::kTerminalKind, 85)},
      {"a kind of four numbers", "\x1b[>1;2;3;4c", Answer(AnswerKind::kTerminalKind, 1, 2, 3)},
      {"a kind with an empty number", "\x1b[>;95;0c", Answer(AnswerKind::kTerminalKind, 0, 95)},
      {"a kind with a number too long", "\x1b[>1234567;0c",
       Answer(AnswerKind::kTerminalKind, 0xFFFF, 0)},
      {"a kind with a sub-parameter", "\x1b[>1:2;3c", Answer(AnswerKind::kTerminalKind, 1, 3)},
      {"a kind with an intermediate", "\x1b[>1$c", std::nullopt},
      {"keyboard flags none", "\x1b[?0u", Answer(AnswerKind::kKeyboardFlags, 0)},
      {"keyboard flags pushed by the shell", "\x1b[?31u", Answer(AnswerKind::kKeyboardFlags, 31)},
      {"keyboard flags, two numbers", "\x1b[?1;2u", std::nullopt},
  };
  const KeyMap map = KeyMap::Build({});
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const DecodeResult result =
        DecodeKey(AsBytes(test.bytes), map, true, InputMode::kTyped, kEveryAnswer);
    EXPECT_EQ(result.consumed, test.bytes.size()) << testing::PrintToString(result);
    if (test.answer) {
      EXPECT_EQ(result.outcome, DecodeOutcome::kAnswer);
      EXPECT_EQ(result.answer, *test.answer);
    } else {
      EXPECT_EQ(result.outcome, DecodeOutcome::kDropped);
    }
  }
}

// An answer the program does not wait for, or one that comes inside a paste, is what its bytes
// are without it: a key where they are one, else dropped whole. A report on the first row is a
// key even while one is awaited: Alt+F3 and Shift+F3 on xterm.
TEST(TerminalAnswers, UnawaitedOrPastedAnswersAreNoAnswers) {
  const KeyMap map = KeyMap::Build({});
  const PcKey alt_f3 = *Choose(VariantsOf(NamedKey::kF3), kAlt);
  struct Case {
    std::string_view bytes;
    AnswerKinds awaited;
    InputMode mode;
    DecodeResult result;
  };
  const Case cases[] = {
      {"\x1bP1$r5 q\x1b\\", {}, InputMode::kTyped, {DecodeOutcome::kDropped, 10, {}}},
      {"\x1bP1$r5 q\x1b\\", kEveryAnswer, InputMode::kPasted, {DecodeOutcome::kDropped, 10, {}}},
      {"\x1bP1$r5 q\x1b\\",
       {AnswerKind::kCursorColor},
       InputMode::kTyped,
       {DecodeOutcome::kDropped, 10, {}}},
      {"\x1b[?62c", {}, InputMode::kTyped, {DecodeOutcome::kDropped, 6, {}}},
      {"\x1b[>65;7006;1c", kEveryAnswer, InputMode::kPasted, {DecodeOutcome::kDropped, 13, {}}},
      {"\x1b[>65;7006;1c",
       {AnswerKind::kDeviceAttributes},
       InputMode::kTyped,
       {DecodeOutcome::kDropped, 13, {}}},
      {"\x1bP>|XTerm(379)\x1b\\",
       kEveryAnswer,
       InputMode::kPasted,
       {DecodeOutcome::kDropped, 16, {}}},
      {"\x1b[2;3R", {}, InputMode::kTyped, {DecodeOutcome::kDropped, 6, {}}},
      {"\x1b[?5u", {}, InputMode::kTyped, {DecodeOutcome::kDropped, 5, {}}},
      {"\x1b[1;3R", kEveryAnswer, InputMode::kTyped, {DecodeOutcome::kKey, 6, alt_f3}},
      {"\x1b]12;rgb:0/0/0\x07",
       kEveryAnswer,
       InputMode::kPasted,
       {DecodeOutcome::kDropped, 15, {}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(test.bytes)));
    EXPECT_EQ(DecodeKey(AsBytes(test.bytes), map, false, test.mode, test.awaited), test.result);
  }
}

// A CSI with an intermediate byte that no key has is no key: it goes whole, final byte and all.
// rxvt's Shift+Ins still ends at its '$'.
TEST(TerminalAnswers, DollarIsAnIntermediateExceptAfterAnRxvtKeysNumber) {
  const KeyMap map = KeyMap::Build({});
  const PcKey shift_insert = *Choose(VariantsOf(NamedKey::kInsert), kShift);
  struct Case {
    std::string_view bytes;
    DecodeResult result;
  };
  const Case cases[] = {
      {"\x1b[$y", {DecodeOutcome::kDropped, 4, {}}},
      {"\x1b[1$y", {DecodeOutcome::kDropped, 5, {}}},
      {"\x1b[4;2$y", {DecodeOutcome::kDropped, 7, {}}},
      {"\x1b[2$", {DecodeOutcome::kKey, 4, shift_insert}},
      {"\x1b[2$y", {DecodeOutcome::kKey, 4, shift_insert}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(test.bytes)));
    EXPECT_EQ(DecodeKey(AsBytes(test.bytes), map, true), test.result);
  }
}

class AnswersInInput : public testing::Test {
 protected:
  AnswersInInput() { Restart(); }

  void FeedAt(std::string_view bytes, int at_ms) {
    const auto at = At(at_ms);
    while (!bytes.empty()) {
      bytes.remove_prefix(input_->Feed(AsBytes(bytes), at));
      input_->Decode(keys_, at);
    }
    input_->Decode(keys_, at);
  }
  void DecodeAt(int at_ms) { input_->Decode(keys_, At(at_ms)); }
  // The input as the fixture made it.
  void Restart() { input_.emplace(KeyMap::Build({}), milliseconds{50}); }
  static TerminalInput::Clock::time_point At(int ms) {
    return TerminalInput::Clock::time_point{} + milliseconds{ms};
  }
  std::string Typed() {
    std::string typed;
    while (!keys_.Empty()) typed += static_cast<char>(keys_.Pop());
    return typed;
  }
  std::vector<AnswerKind> Answers() {
    std::vector<AnswerKind> kinds;
    while (const auto answer = input_->PopAnswer()) kinds.push_back(answer->kind);
    return kinds;
  }

  // In place, as the program holds it: its buffer is never copied.
  std::optional<TerminalInput> input_;
  KeyQueue keys_;
};

// Answers split at every byte come out as answers in their order, and only the keys are typed;
// inside a paste they are text, whose escape sequences are dropped.
TEST_F(AnswersInInput, SplitAnywhereAnswersAreNeverTyped) {
  const std::string answers = std::string("\x1b[2;3R") + "\x1b[?12;2$y" + "\x1bP1$r2 q\x1b\\" +
                              "\x1b]12;rgb:0000/0000/0000\x07" + "\x1b[?62;22c";
  for (const bool pasted : {false, true}) {
    const std::string bytes =
        pasted ? "a\x1b[200~" + answers + "b\x1b[201~c" : "a" + answers + "bc";
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
      SCOPED_TRACE(testing::Message() << (pasted ? "pasted, " : "typed, ") << "split at " << split);
      Restart();
      input_->AwaitAnswers(kEveryAnswer);
      FeedAt(std::string_view(bytes).substr(0, split), 1000);
      FeedAt(std::string_view(bytes).substr(split), 1000);
      EXPECT_EQ(Typed(), "abc");
      const std::vector<AnswerKind> every = {
          AnswerKind::kCursorPosition, AnswerKind::kCursorBlinking, AnswerKind::kCursorStyle,
          AnswerKind::kCursorColor, AnswerKind::kDeviceAttributes};
      EXPECT_EQ(Answers(), pasted ? std::vector<AnswerKind>{} : every);
      EXPECT_EQ(input_->AwaitingAnswers(), pasted);
    }
  }
}

// kitty answers every question of the start in one read: each answer is kept until it is taken.
TEST_F(AnswersInInput, EveryAnswerOfOneReadIsKept) {
  input_->AwaitAnswers(kEveryAnswer);
  FeedAt(
      "\x1b[2;3R\x1bP1$r1 q\x1b\\\x1b[?12;0$y\x1b]12;rgb:cccc/cccc/cccc\x1b\\"
      "\x1b[?1036;0$y\x1b[?1039;0$y\x1b[>1;4000;26c\x1bP>|kitty(0.26.5)\x1b\\\x1b[?0u"
      "\x1b[?62;c",
      1000);
  EXPECT_EQ(Answers(),
            (std::vector<AnswerKind>{AnswerKind::kCursorPosition, AnswerKind::kCursorStyle,
                                     AnswerKind::kCursorBlinking, AnswerKind::kCursorColor,
                                     AnswerKind::kMetaSendsEscape, AnswerKind::kAltSendsEscape,
                                     AnswerKind::kTerminalKind, AnswerKind::kTerminalVersion,
                                     AnswerKind::kKeyboardFlags, AnswerKind::kDeviceAttributes}));
}

// Each answer is taken once; the device attributes, asked last, end the wait for all of them,
// the terminal's kind and version among them.
TEST_F(AnswersInInput, AnAnswerIsReadOnlyWhileItIsOutstanding) {
  input_->AwaitAnswers({AnswerKind::kCursorStyle, AnswerKind::kCursorPosition,
                        AnswerKind::kTerminalKind, AnswerKind::kTerminalVersion,
                        AnswerKind::kDeviceAttributes});
  FeedAt("\x1bP1$r2 q\x1b\\\x1bP1$r5 q\x1b\\x", 1000);
  EXPECT_EQ(Answers(), std::vector<AnswerKind>{AnswerKind::kCursorStyle});
  FeedAt("\x1b[?62c\x1b[2;3R\x1b[>65;7006;1c\x1bP>|XTerm(379)\x1b\\y", 1010);
  EXPECT_EQ(Answers(), std::vector<AnswerKind>{AnswerKind::kDeviceAttributes});
  EXPECT_FALSE(input_->AwaitingAnswers());
  EXPECT_EQ(Typed(), "xy");
}

// While answers are awaited an Esc waits for its sequence as long as a slow link may hold an
// answer apart; once they are in, the Esc timer is the user's own again.
TEST_F(AnswersInInput, EscWaitsForAnAnswersRestWhileAnswersAreAwaited) {
  input_->AwaitAnswers({AnswerKind::kCursorPosition, AnswerKind::kDeviceAttributes});
  FeedAt("\x1b", 1000);
  EXPECT_EQ(input_->TimeToDecide(At(1000)), TerminalInput::kAnswerPatience);
  DecodeAt(1055);
  FeedAt("[2;3R\x1b", 1055);
  DecodeAt(1200);
  FeedAt("[?62c\x1b", 1200);
  EXPECT_EQ(Answers(),
            (std::vector<AnswerKind>{AnswerKind::kCursorPosition, AnswerKind::kDeviceAttributes}));
  EXPECT_EQ(input_->TimeToDecide(At(1200)), milliseconds{50});
  DecodeAt(1250);
  EXPECT_EQ(Typed(), "\x1b");
}

// However long, a string or sequence is dropped whole, and what follows its end is read; in a
// paste too, whose end mark still ends it. A pause ends an unterminated one as it ends a short.
TEST_F(AnswersInInput, OverlongStringsAndSequencesAreDroppedWhole) {
  const std::string fs(10'000, 'f');
  const std::string digits(10'000, '1');
  struct Case {
    const char* name;
    std::string bytes;
    std::string typed;
  };
  const Case cases[] = {
      {"colour answer", "\x1b]12;rgb:" + fs + "\x1b\\x", "x"},
      {"OSC ended by BEL", "\x1b]12;rgb:" + fs + "\ax", "x"},
      {"DCS", "\x1bP1$r" + fs + "\x1b\\x", "x"},
      {"CSI", "\x1b[" + digits + "Rx", "x"},
      {"CSI broken by a letter's byte", "\x1b[" + digits + "\rx", "\rx"},
      {"in a paste", "\x1b[200~a\x1b]12;" + fs + "\x1b[201~b", "ab"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Restart();
    FeedAt(test.bytes, 1000);
    EXPECT_EQ(Typed(), test.typed);
    EXPECT_EQ(input_->Held(), 0u);
  }
  Restart();
  FeedAt("\x1b]12;" + fs, 1000);
  DecodeAt(1050);
  FeedAt("x", 1100);
  EXPECT_EQ(Typed(), "x");
}

TerminalAnswer Version(std::string_view name) {
  TerminalAnswer answer{.kind = AnswerKind::kTerminalVersion};
  name.copy(answer.name.data(), answer.name.size());
  return answer;
}

TEST(TerminalAnswers, TheVersionKeepsTheStartOfItsName) {
  const KeyMap map = KeyMap::Build({});
  const struct {
    std::string_view bytes;
    std::optional<TerminalAnswer> answer;
  } cases[] = {
      {"\x1bP>|XTerm(379)\x1b\\", Version("XTerm(379)")},
      {"\x1bP>|Konsole 22.12.3\x07", Version("Konsole 22.12.3")},
      {"\x1bP>|a name longer than sixteen\x1b\\", Version("a name longer th")},
      {"\x1bP>|\x1b\\", Version("")},
      {"\x1bP>XTerm\x1b\\", std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(test.bytes)));
    const DecodeResult result =
        DecodeKey(AsBytes(test.bytes), map, true, InputMode::kTyped, kEveryAnswer);
    EXPECT_EQ(result.consumed, test.bytes.size());
    EXPECT_EQ(result.outcome, test.answer ? DecodeOutcome::kAnswer : DecodeOutcome::kDropped);
    if (test.answer) {
      EXPECT_EQ(result.answer, *test.answer);
    }
  }
}

}  // namespace
