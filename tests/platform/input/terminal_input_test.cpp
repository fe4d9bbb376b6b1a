// SPDX-License-Identifier: MIT
#include "input/terminal_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace {

using std::chrono::milliseconds;
using Clock = TerminalInput::Clock;

// Whether `input` reads what comes next as pasted text: a Ctrl+C breaks only where it is typed.
// The input is left with it, so this is the last that a test asks of it.
bool ReadsAsPasted(TerminalInput& input, Clock::time_point at) {
  const std::string_view ctrl_c = "\x03";
  input.Feed(AsBytes(ctrl_c), at);
  KeyQueue keys;
  return input.Decode(keys, at) != TypedSignal::kBreak;
}

class TerminalInputTest : public testing::Test {
 protected:
  TerminalInputTest() { Restart(); }

  void FeedAt(std::string_view bytes, int at_ms) {
    ASSERT_EQ(input_->Feed(AsBytes(bytes), At(at_ms)), bytes.size());
  }
  TypedSignal DecodeAt(int at_ms) { return input_->Decode(keys_, At(at_ms)); }
  static Clock::time_point At(int ms) { return Clock::time_point{} + milliseconds{ms}; }

  // The input as the fixture made it.
  void Restart() { input_.emplace(KeyMap::Build({}), milliseconds{50}); }

  std::vector<int> PopKeys() {
    std::vector<int> bytes;
    while (!keys_.Empty()) bytes.push_back(keys_.Pop());
    return bytes;
  }

  // In place, as the program holds it: its buffer is never copied.
  std::optional<TerminalInput> input_;
  KeyQueue keys_;
};

TEST_F(TerminalInputTest, KeysOfOneReadAllArrive) {
  FeedAt("x\x1b[Ay\r", 1000);
  EXPECT_EQ(DecodeAt(1000), TypedSignal::kNone);
  EXPECT_EQ(PopKeys(), (std::vector<int>{'x', 0, 72, 'y', 13}));
  EXPECT_EQ(input_->Held(), 0u);
  EXPECT_EQ(input_->TimeToDecide(At(1000)), std::nullopt);
}

TEST_F(TerminalInputTest, LoneEscWaitsForTheTimerThenActs) {
  FeedAt("\x1b", 1000);
  DecodeAt(1000);
  EXPECT_TRUE(keys_.Empty());
  EXPECT_EQ(input_->TimeToDecide(At(1000)), milliseconds{50});
  DecodeAt(1049);
  EXPECT_TRUE(keys_.Empty());
  EXPECT_EQ(input_->TimeToDecide(At(1049)), milliseconds{1});
  DecodeAt(1050);
  EXPECT_EQ(PopKeys(), (std::vector<int>{27}));
  EXPECT_EQ(input_->TimeToDecide(At(1050)), std::nullopt);
}

TEST_F(TerminalInputTest, TimerCountsFromTheLastByteSoASlowSequenceStaysOneKey) {
  FeedAt("\x1b", 1000);
  DecodeAt(1040);
  FeedAt("[", 1040);
  DecodeAt(1080);
  EXPECT_TRUE(keys_.Empty());
  FeedAt("B", 1080);
  DecodeAt(1080);
  EXPECT_EQ(PopKeys(), (std::vector<int>{0, 80}));
}

TEST_F(TerminalInputTest, SequenceCutShortIsDroppedWholeWhenTheTimerRunsOut) {
  FeedAt("\x1b[1;5", 1000);
  DecodeAt(1060);
  EXPECT_TRUE(keys_.Empty());
  EXPECT_EQ(input_->Held(), 0u);
  FeedAt("a", 1100);
  DecodeAt(1100);
  EXPECT_EQ(PopKeys(), (std::vector<int>{'a'}));
}

TEST_F(TerminalInputTest, CtrlCIsABreakNotAKey) {
  FeedAt(
      "ab\x03"
      "cd",
      1000);
  EXPECT_EQ(DecodeAt(1000), TypedSignal::kBreak);
  EXPECT_EQ(PopKeys(), (std::vector<int>{'a', 'b'}));
  EXPECT_EQ(input_->Held(), 2u);
}

// The user's own characters (stty intr ^K susp ^Y here) stop the keys where they stand; Ctrl-C
// is still the PC's break, and a character the user disabled is an ordinary key again.
TEST(TerminalInputSignalsTest, TypedSignalCharactersStopTheKeysAndSayWhich) {
  struct Case {
    const char* bytes;
    SignalCharacters characters;
    TypedSignal expected;
    std::vector<int> keys;
    std::size_t held_after;
  };
  // Octal escapes end after three digits, so that letters can follow them.
  const SignalCharacters kUsers{.interrupt = 0x0b, .suspend = 0x19};
  const Case cases[] = {
      {"ab\013cd", kUsers, TypedSignal::kInterrupt, {'a', 'b'}, 2},
      {"ab\031cd", kUsers, TypedSignal::kSuspend, {'a', 'b'}, 2},
      {"ab\003cd", kUsers, TypedSignal::kBreak, {'a', 'b'}, 2},
      {"ab\003cd", {.interrupt = 3, .suspend = 26}, TypedSignal::kInterrupt, {'a', 'b'}, 2},
      {"\032cd", {.interrupt = 3, .suspend = 26}, TypedSignal::kSuspend, {}, 2},
      {"a\032b", {}, TypedSignal::kNone, {'a', 26, 'b'}, 0},
      {"a\034b", {.interrupt = 3, .suspend = 26}, TypedSignal::kNone, {'a', 28, 'b'}, 0},
      // Typed, they count wherever they stand, even inside a key's sequence, which goes.
      {"ab\033\003cd", {.interrupt = 3, .suspend = 26}, TypedSignal::kInterrupt, {'a', 'b'}, 2},
      {"a\033\003b", {}, TypedSignal::kBreak, {'a'}, 1},
      {"a\033[1;\013b", kUsers, TypedSignal::kInterrupt, {'a'}, 1},
      // Reported by the terminal's keyboard protocol, the chord of such a byte counts as the
      // byte does, on a Russian layout too; Ctrl+\ stays a key.
      {"a\033[99;5ub", {.interrupt = 3, .suspend = 26}, TypedSignal::kInterrupt, {'a'}, 1},
      {"a\033[99;5ub", {}, TypedSignal::kBreak, {'a'}, 1},
      {"a\033[1089::99;5ub", {}, TypedSignal::kBreak, {'a'}, 1},
      {"\033[122;5ub", {.interrupt = 3, .suspend = 26}, TypedSignal::kSuspend, {}, 1},
      {"\033[122;5ub", {}, TypedSignal::kNone, {26, 'b'}, 0},
      {"\033[107;5ub", kUsers, TypedSignal::kInterrupt, {}, 1},
      {"\033[92;5ub", {.interrupt = 3, .suspend = 26}, TypedSignal::kNone, {28, 'b'}, 0},
      // Not inside a terminal string, whose text they are, nor as the CAN or SUB that cancels
      // a sequence or string.
      {"a\033_a\003b\033\\c", {}, TypedSignal::kNone, {'a', 'c'}, 0},
      {"\033]0;\003\013\031\007\003c", kUsers, TypedSignal::kBreak, {}, 1},
      {"a\033P\034\032b\003c",
       {.interrupt = 3, .suspend = 26},
       TypedSignal::kInterrupt,
       {'a', 'b'},
       1},
      {"\033\032b", {.interrupt = 3, .suspend = 26}, TypedSignal::kNone, {'b'}, 0},
      {"\033[1;\032b", {.interrupt = 3, .suspend = 26}, TypedSignal::kNone, {'b'}, 0},
      // A string not yet ended holds them as far as it has come.
      {"\033]0;\003", {}, TypedSignal::kNone, {}, 5},
      // In UTF-8 the C1 introducers begin strings too, but a 9D inside a character (Н is D0 9D)
      // begins none.
      {"\235\003\234b", {}, TypedSignal::kNone, {'b'}, 0},
      {"\320\235\003b", {}, TypedSignal::kBreak, {0x8D}, 1},
      // Inside a paste they are dropped like every other control byte.
      {"\033[200~a\003\032b\033[201~c",
       {.interrupt = 3, .suspend = 26},
       TypedSignal::kNone,
       {'a', 'b', 'c'},
       0},
      {"\033[200~a\033[99;5u\033[122;5ub\033[201~c",
       {.interrupt = 3, .suspend = 26},
       TypedSignal::kNone,
       {'a', 'b', 'c'},
       0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(test.bytes)));
    TerminalInput input(KeyMap::Build({}), milliseconds{50}, test.characters);
    const std::string_view bytes = test.bytes;
    input.Feed(AsBytes(bytes), Clock::time_point{});
    KeyQueue keys;
    EXPECT_EQ(input.Decode(keys, Clock::time_point{}), test.expected);
    std::vector<int> taken;
    while (!keys.Empty()) taken.push_back(keys.Pop());
    EXPECT_EQ(taken, test.keys);
    EXPECT_EQ(input.Held(), test.held_after);
  }
}

// Bytes that come apart: each step feeds its bytes (if any) and decodes at its time.
struct TimedStep {
  const char* bytes;
  int at_ms;
};

TEST(TerminalInputTimingTest, BytesThatComeApartStillMakeTheirKeys) {
  struct Case {
    const char* name;
    std::vector<TimedStep> steps;
    std::vector<int> keys;
    bool pasting_after;
  };
  const Case cases[] = {
      // A paste waits for the rest of its end mark far past the Esc timer; Esc then acts.
      {"PasteEndMarkSplit",
       {{"\x1b[200~ab\x1b[", 1000}, {"", 1300}, {"201~", 1300}, {"\x1b", 1400}, {"", 1500}},
       {'a', 'b', 27},
       false},
      {"PasteEndMarkSplitLate",
       {{"\x1b[200~ab\x1b[20", 1000}, {"", 1900}, {"1~", 1900}, {"c", 1950}},
       {'a', 'b', 'c'},
       false},
      // One silent for a second has ended: its unfinished mark goes, and Esc is typed again.
      {"PasteFallsSilent",
       {{"\x1b[200~ab\x1b[20", 1000}, {"", 2000}, {"\x1b", 2100}, {"", 2200}},
       {'a', 'b', 27},
       false},
      {"EscBeforeThePasteFallsSilentIsPasted",
       {{"\x1b[200~ab", 1000}, {"\x1b", 1999}, {"", 2100}},
       {'a', 'b'},
       true},
      // A character whose bytes come apart is one key, alone or with Alt.
      {"CharacterSplit", {{"\xd0", 1000}, {"", 1200}, {"\x96", 1300}}, {0x86}, false},
      {"AltCharacterSplit", {{"\x1b\xd0", 1000}, {"", 1200}, {"\x96", 1300}}, {0, 39}, false},
      {"LoneEscBracketIsAltBracket", {{"\x1b[", 1000}, {"", 1100}}, {0, 26}, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TerminalInput input(KeyMap::Build({}), milliseconds{50});
    KeyQueue keys;
    for (const TimedStep& step : test.steps) {
      const std::string_view bytes = step.bytes;
      const auto at = Clock::time_point{} + milliseconds{step.at_ms};
      input.Feed(AsBytes(bytes), at);
      EXPECT_EQ(input.Decode(keys, at), TypedSignal::kNone);
    }
    std::vector<int> taken;
    while (!keys.Empty()) taken.push_back(keys.Pop());
    EXPECT_EQ(taken, test.keys);
    EXPECT_EQ(ReadsAsPasted(input, Clock::time_point{} + milliseconds{test.steps.back().at_ms}),
              test.pasting_after);
  }
}

// A paste wakes the wait when its silence would end it; a character waited for past the Esc
// timer needs no wake-up at all (its next byte decides it).
TEST_F(TerminalInputTest, WakeUpsForAPasteAndNoneForACharacter) {
  FeedAt("\x1b[200~ab", 1000);
  DecodeAt(1000);
  EXPECT_EQ(input_->TimeToDecide(At(1000)), TerminalInput::kPasteSilence);
  EXPECT_EQ(input_->TimeToDecide(At(1600)), milliseconds{400});
  FeedAt("\x1b[201~\xd0", 1600);
  DecodeAt(1600);
  EXPECT_EQ(input_->TimeToDecide(At(1600)), milliseconds{50});
  DecodeAt(1700);
  EXPECT_EQ(input_->Held(), 1u);
  EXPECT_EQ(input_->TimeToDecide(At(1700)), std::nullopt);
}

TEST_F(TerminalInputTest, FullQueueKeepsTheKeyUntilThereIsRoom) {
  while (keys_.Room() > 1) keys_.PushOrdinary('z');
  FeedAt("\x1b[A", 1000);
  DecodeAt(1000);
  EXPECT_EQ(input_->Held(), 3u);
  EXPECT_EQ(input_->TimeToDecide(At(1000)), std::nullopt);  // nothing to time: no busy wake-ups
  PopKeys();
  DecodeAt(2000);
  EXPECT_EQ(PopKeys(), (std::vector<int>{0, 72}));
}

TEST_F(TerminalInputTest, FeedTakesOnlyWhatFits) {
  const std::vector<std::uint8_t> many(TerminalInput::kCapacity + 10, 'k');
  EXPECT_EQ(input_->Feed(many, At(0)), TerminalInput::kCapacity);
  EXPECT_EQ(input_->Room(), 0u);
  EXPECT_EQ(input_->Feed(many, At(0)), 0u);
}

// A burst far longer than the buffer, taken as the terminal backend takes it: as much as fits,
// then the keys out, then the rest. Mouse reports, which are dropped, fill the buffer while the
// key queue still has room, so the decoder meets sequences cut at the buffer's edge.
TEST_F(TerminalInputTest, BurstLongerThanTheBufferDecodesAsIfWhole) {
  std::string burst = "a";
  constexpr int kCtrlRights = 200;
  for (int i = 0; i < kCtrlRights; ++i) {
    for (int report = 0; report < 20; ++report) burst += "\x1b[M !!";
    burst += "\x1b[1;5C";
  }
  ASSERT_GT(burst.size(), 2 * TerminalInput::kCapacity);
  std::vector<int> keys;
  auto rest = AsBytes(burst);
  while (!rest.empty() || input_->Held() > 0) {
    rest = rest.subspan(input_->Feed(rest, At(1000)));
    EXPECT_EQ(DecodeAt(1000), TypedSignal::kNone);
    for (const int key : PopKeys()) keys.push_back(key);
  }
  std::vector<int> expected = {'a'};
  for (int i = 0; i < kCtrlRights; ++i) expected.insert(expected.end(), {0, 116});
  EXPECT_EQ(keys, expected);
}

// A Ctrl+C in a string too long to hold, however far in and however the string's bytes come, is
// part of it.
TEST_F(TerminalInputTest, CtrlCDeepInALongStringIsPartOfIt) {
  const std::string text(TerminalInput::kCapacity, 'a');
  FeedAt("\x1b_" + text.substr(0, 5000) + "\x03", 1000);
  EXPECT_EQ(DecodeAt(1000), TypedSignal::kNone);
  FeedAt(text.substr(0, 3000) + "\x03" + text.substr(0, 3000) + "\x03", 1010);
  EXPECT_EQ(DecodeAt(1010), TypedSignal::kNone);
  FeedAt("\x1b\\x\x03", 1020);
  EXPECT_EQ(DecodeAt(1020), TypedSignal::kBreak);
  EXPECT_EQ(PopKeys(), (std::vector<int>{'x'}));
}

TEST_F(TerminalInputTest, PastedKeysSayWhereTheyCameFromAndCtrlCInAPasteIsNoBreak) {
  FeedAt("x\x1b[200~a\x03\x1b\r\x1b[201~\x1b[200~b\x1b[201~\x1b", 1000);
  EXPECT_EQ(DecodeAt(1000), TypedSignal::kNone);
  DecodeAt(1100);
  std::vector<std::pair<int, KeySource>> keys;
  while (!keys_.Empty()) {
    const KeySource source = keys_.FrontSource();
    keys.emplace_back(keys_.Pop(), source);
  }
  EXPECT_EQ(keys, (std::vector<std::pair<int, KeySource>>{{'x', KeySource::kTyped},
                                                          {'a', KeySource::kPasteBegins},
                                                          {13, KeySource::kPasted},
                                                          {'b', KeySource::kPasteBegins},
                                                          {27, KeySource::kTyped}}));
  EXPECT_FALSE(ReadsAsPasted(*input_, At(1100)));
}

// The rest of a pasted line is dropped before it becomes keys, held or still to come, up to its
// line end or the paste's end, which are decoded as ever; typing is never skipped.
TEST_F(TerminalInputTest, SkippedPastedLineEndsAtItsLineEndOrThePastesEnd) {
  struct Case {
    const char* name;
    const char* start;                    // the skip is asked for once this is decoded
    std::vector<std::string_view> reads;  // each decoded as it comes
    std::vector<int> keys;                // the keys after the start's
  };
  const std::vector<Case> cases = {
      {"line end held", "\x1b[200~a", {"bcdef\r\nxy"}, {13, 'x', 'y'}},
      {"line end in a later read", "\x1b[200~a", {"bcd", "ef\xd0\x96g", "h\nxy"}, {13, 'x', 'y'}},
      {"paste ends first", "\x1b[200~a", {"bcd\x1b[201~z"}, {'z'}},
      {"typing", "\x1b[200~a\x1b[201~", {"bc\r"}, {'b', 'c', 13}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Restart();
    FeedAt(test.start, 1000);
    DecodeAt(1000);
    ASSERT_EQ(PopKeys(), (std::vector<int>{'a'}));
    input_->SkipPastedLine();
    std::vector<int> keys;
    for (const std::string_view read : test.reads) {
      FeedAt(read, 1000);
      DecodeAt(1000);
      for (const int key : PopKeys()) keys.push_back(key);
    }
    EXPECT_EQ(keys, test.keys);
  }
}

TEST(EscDelay, FromTheEnvironmentValue) {
  struct Case {
    const char* value;
    int milliseconds;
  };
  constexpr Case kCases[] = {{nullptr, 50}, {"10", 10}, {"0", 0},   {"250", 250},
                             {"", 50},      {"x", 50},  {"-5", 50}, {"12ms", 50}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    EXPECT_EQ(EscDelayFrom(c.value), milliseconds{c.milliseconds});
  }
}

}  // namespace
