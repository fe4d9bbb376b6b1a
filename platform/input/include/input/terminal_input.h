// SPDX-License-Identifier: MIT
// The tty's bytes on their way to PC keys: held until they make a whole key, with the Esc timer
// that decides a lone Esc or a sequence cut short, and whether the terminal is pasting.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "console/key_queue.h"
#include "input/key_decoder.h"

// The characters the terminal's user has set for SIGINT and SIGTSTP (stty intr, susp), which
// reach the program as bytes so that a paste can hold them harmlessly; none when disabled, or
// when the terminal's signals were off before the program started.
struct SignalCharacters {
  std::optional<std::uint8_t> interrupt;
  std::optional<std::uint8_t> suspend;
};

// What a typed byte asks for besides keys.
enum class TypedSignal : std::uint8_t {
  kNone,
  kBreak,      // the PC's Ctrl-C (an ordinary 3) that is not the interrupt character
  kInterrupt,  // the interrupt character: what SIGINT does
  kSuspend,    // the suspend character: what SIGTSTP does
};

class TerminalInput {
 public:
  using Clock = std::chrono::steady_clock;
  // Room for the longest input the decoder waits on, and as much again for what follows it.
  static constexpr std::size_t kCapacity = 2 * kLongestUndecided;
  static constexpr std::chrono::milliseconds kDefaultEscDelay{50};
  // A paste comes in bursts that a slow link may hold apart far longer than the Esc timer; one
  // silent this long has ended, even without its end mark, and what comes after is typed.
  static constexpr std::chrono::milliseconds kPasteSilence{1000};
  // While answers are awaited, an Esc waits this long for the rest of its sequence: a slow link
  // may hold an answer's bytes apart far longer than the Esc timer.
  static constexpr std::chrono::milliseconds kAnswerPatience{1000};

  TerminalInput(KeyMap map, std::chrono::milliseconds esc_delay,
                SignalCharacters signal_characters = {})
      : map_(std::move(map)), esc_delay_(esc_delay), signal_characters_(signal_characters) {}

  // The keys are read by `map` from now on.
  void UseKeyMap(KeyMap map) { map_ = std::move(map); }

  std::size_t Room() const { return kCapacity - size_; }
  // Takes as many of `bytes` as there is room for and returns how many.
  std::size_t Feed(std::span<const std::uint8_t> bytes, Clock::time_point now);

  // Moves every whole key into `keys`, pasted ones marked so. Stops at a typed signal
  // character or Ctrl-C, which is no key, and says which; the bytes after it are left alone.
  // Typed, such a byte counts wherever it stands, as the terminal's driver would count it, even
  // inside a key's sequence, which is then dropped, but not inside a terminal string, whose text
  // it is, nor as the CAN or SUB that cancels a sequence; inside a paste it is dropped like every
  // other control byte. A terminal that reports Ctrl chords as sequences of their own (its keyboard
  // protocol) sends the chord of such a byte as one: it counts as the byte would.
  TypedSignal Decode(KeyQueue& keys, Clock::time_point now);

  // How long until the held bytes must be decided without more to come, or a paste has been
  // silent long enough to have ended; none when nothing waits for a timer.
  std::optional<std::chrono::milliseconds> TimeToDecide(Clock::time_point now) const;

  // Drops the pasted text held and still to come up to its line end, which is then decoded as
  // ever: what dropping its keys one by one would come to.
  void SkipPastedLine() { skipping_pasted_line_ = true; }

  // The answers to the questions asked are read, typed, in place of keys until each has come,
  // the device attributes (asked last) have ended them all, or the wait is given up (none).
  void AwaitAnswers(AnswerKinds kinds) { awaited_ = kinds; }
  bool AwaitingAnswers() const { return !awaited_.Empty(); }

  // The terminal's answers in the order they came; the oldest first.
  std::optional<TerminalAnswer> PopAnswer();

  std::size_t Held() const { return size_; }

 private:
  bool TimerRanOut(Clock::time_point now) const { return now - last_byte_ >= EscDelay(); }
  bool PasteFellSilent(Clock::time_point now) const { return now - last_byte_ >= kPasteSilence; }
  // Where the next step of decoding begins, whether decoding stops there, and the typed signal
  // that stopped it.
  struct DecodeStep {
    std::size_t next = 0;
    bool stops = false;
    TypedSignal signal = TypedSignal::kNone;
  };
  DecodeStep DecodeOne(std::size_t start, std::size_t end, KeyQueue& keys, Clock::time_point now);
  void ForgetLongRestAfterPause(Clock::time_point now);
  bool MayWaitFor(std::span<const std::uint8_t> undecided, bool cut_by_signal,
                  Clock::time_point now) const;
  void NoteWait(Clock::time_point now);
  void EndSilentPaste(Clock::time_point now);
  bool Apply(const DecodeResult& result, KeyQueue& keys);
  bool QueueSpelling(const Cp866Spelling& spelling, KeyQueue& keys);
  bool QueueComposedLetter(char32_t mark, KeyQueue& keys);
  void NoteTypedLetter(const DecodeResult& result);
  KeySource SourceOfNextKey();
  TypedSignal SignalOfByte(std::uint8_t byte) const;
  TypedSignal SignalOfReport(std::size_t start, const DecodeResult& result) const;
  std::size_t NextSignalAt(std::size_t from) const;
  std::span<const std::uint8_t> HeldFrom(std::size_t at) const {
    return {bytes_.data() + at, size_ - at};
  }
  void Consume(std::size_t count);
  std::size_t SkippedPastedText(std::size_t start);
  std::chrono::milliseconds EscDelay() const;
  std::size_t SkippedLongRest(std::span<const std::uint8_t> undecided, bool may_wait,
                              Clock::time_point now);

  // The held bytes come first, after their count, which the constructor writes, so that the
  // first keys typed land where memory is written already. Only the first size_ are read: left
  // unset, the rest costs memory only once bytes have reached it (a paste).
  std::size_t size_ = 0;
  std::array<std::uint8_t, kCapacity> bytes_;
  KeyMap map_;
  std::chrono::milliseconds esc_delay_;
  SignalCharacters signal_characters_;
  bool waiting_for_more_ = false;  // the held bytes begin a longer sequence, and the timer runs
  InputMode mode_ = InputMode::kTyped;
  bool paste_begins_ = false;  // the next pasted key is its paste's first
  bool skipping_pasted_line_ = false;
  AnswerKinds awaited_;
  std::optional<DecodeOutcome> long_rest_;  // a sequence too long to hold is being dropped
  // The letter of the last typed key where a mark may change it, until another key comes.
  char32_t mark_may_change_ = 0;
  Clock::time_point last_byte_{};
  // One answer of every kind the program can ask for, which a terminal may send in one read;
  // more than that are kept no longer than it takes to read them.
  static constexpr std::size_t kAnswersKept = 16;
  static_assert(kAnswersKept >= 8 * sizeof(AnswerKinds), "an answer of each kind is kept");
  std::array<TerminalAnswer, kAnswersKept> answers_{};
  std::size_t answer_count_ = 0;
};

// The Esc delay from the ESCDELAY environment value (milliseconds), or the default when it is
// unset or not a number.
std::chrono::milliseconds EscDelayFrom(const char* environment_value);
