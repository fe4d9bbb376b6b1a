// SPDX-License-Identifier: MIT
#include "input/terminal_input.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "console/pc_keys.h"

std::size_t TerminalInput::Feed(std::span<const std::uint8_t> bytes, Clock::time_point now) {
  const std::size_t taken = std::min(bytes.size(), Room());
  if (taken == 0) return 0;
  std::copy_n(bytes.begin(), taken, bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
  size_ += taken;
  last_byte_ = now;
  return taken;
}

TypedSignal TerminalInput::SignalOfByte(std::uint8_t byte) const {
  if (byte == signal_characters_.interrupt) return TypedSignal::kInterrupt;
  if (byte == signal_characters_.suspend) return TypedSignal::kSuspend;
  if (byte == pc_key::kCtrlC) return TypedSignal::kBreak;
  return TypedSignal::kNone;
}

// A key that came as a sequence and stands for a control byte, as the keyboard protocol reports
// Ctrl+C: the signal that byte would be.
TypedSignal TerminalInput::SignalOfReport(std::size_t start, const DecodeResult& result) const {
  const bool control = result.outcome == DecodeOutcome::kKey && !result.key.extended &&
                       result.key.code < pc_key::kSpace;
  if (!control || bytes_[start] != pc_key::kEsc) return TypedSignal::kNone;
  return SignalOfByte(result.key.code);
}

// The first held byte at or after `from`, where the next key begins, that is a signal
// character when typed; size_ if none. The text of a terminal string is no typing, so a
// control byte inside one is part of it, and so is the CAN or SUB that cancels a sequence.
std::size_t TerminalInput::NextSignalAt(std::size_t from) const {
  std::size_t at = from;
  if (long_rest_) at += SkipLongRest(*long_rest_, HeldFrom(at), map_, true).dropped;
  while (at < size_) {
    const std::size_t span = SignalFreeSpan(HeldFrom(at), map_);
    if (span == 0 && SignalOfByte(bytes_[at]) != TypedSignal::kNone) return at;
    at += std::max<std::size_t>(span, 1);
  }
  return size_;
}

TypedSignal TerminalInput::Decode(KeyQueue& keys, Clock::time_point now) {
  std::size_t start = 0;
  std::size_t signal_at = 0;
  TypedSignal typed_signal = TypedSignal::kNone;
  waiting_for_more_ = false;
  ForgetLongRestAfterPause(now);
  while (start < size_) {
    start += SkippedPastedText(start);
    if (start == size_) break;
    const bool typed = mode_ == InputMode::kTyped;
    if (typed && signal_at <= start) signal_at = NextSignalAt(start);
    if (typed && signal_at == start) {
      typed_signal = SignalOfByte(bytes_[start++]);
      mark_may_change_ = 0;
      break;
    }
    // Typed keys end at the signal character; a paste holds it as text.
    const DecodeStep step = DecodeOne(start, typed ? signal_at : size_, keys, now);
    start = step.next;
    typed_signal = step.signal;
    if (step.stops) break;
  }
  Consume(std::min(start, size_));
  EndSilentPaste(now);
  return typed_signal;
}

// What follows a long sequence after a pause is read afresh, as after a sequence cut short.
void TerminalInput::ForgetLongRestAfterPause(Clock::time_point now) {
  if (long_rest_ && size_ == 0 &&
      (mode_ == InputMode::kPasted ? PasteFellSilent(now) : TimerRanOut(now))) {
    long_rest_.reset();
  }
}

// The key, answer or signal of the held bytes from `start`, up to `end`, where a typed signal
// character stands or the held bytes end.
TerminalInput::DecodeStep TerminalInput::DecodeOne(std::size_t start, std::size_t end,
                                                   KeyQueue& keys, Clock::time_point now) {
  const bool typed = mode_ == InputMode::kTyped;
  const std::span<const std::uint8_t> undecided(bytes_.data() + start, end - start);
  const bool may_wait = MayWaitFor(undecided, end < size_, now);
  if (long_rest_) {
    const std::size_t next = start + SkippedLongRest(undecided, may_wait && end == size_, now);
    return {.next = next, .stops = long_rest_ && end == size_};
  }
  const DecodeResult result =
      DecodeKey(undecided, map_, may_wait, mode_, typed ? awaited_ : AnswerKinds{});
  if (result.outcome == DecodeOutcome::kNeedMore) {
    // A key cut short by the signal character goes, as the driver's flush would.
    if (end < size_) return {.next = end};
    NoteWait(now);
    return {.next = start, .stops = true};
  }
  const TypedSignal signal = typed ? SignalOfReport(start, result) : TypedSignal::kNone;
  if (signal != TypedSignal::kNone) {
    return {.next = start + result.consumed, .stops = true, .signal = signal};
  }
  if (!Apply(result, keys)) return {.next = start, .stops = true};
  return {.next = start + std::max<std::size_t>(result.consumed, 1)};
}

// Only a start that fills the whole buffer cannot wait for more: it would never get it. One at
// the end of a burst gets its rest once the keys before it have made room. A paste waits for
// the rest of its sequences until it falls silent; typed, a sequence waits for the Esc timer,
// but a character whose first bytes have come waits for the rest however long it takes.
bool TerminalInput::MayWaitFor(std::span<const std::uint8_t> undecided, bool cut_by_signal,
                               Clock::time_point now) const {
  if (cut_by_signal) return true;
  if (undecided.size() >= kCapacity) return false;
  if (mode_ == InputMode::kPasted) return !PasteFellSilent(now);
  return !TimerRanOut(now) || BeginsCharacter(undecided, map_);
}

// A character waited for past the Esc timer needs no wake-up: its next byte decides it.
void TerminalInput::NoteWait(Clock::time_point now) {
  waiting_for_more_ = mode_ == InputMode::kPasted || !TimerRanOut(now);
}

// Bytes still held (the key queue was full) belong to the paste, which goes on until they are in.
void TerminalInput::EndSilentPaste(Clock::time_point now) {
  if (mode_ == InputMode::kPasted && size_ == 0 && PasteFellSilent(now)) mode_ = InputMode::kTyped;
}

// False when the key queue is full: the key stays here until the program has taken some.
bool TerminalInput::Apply(const DecodeResult& result, KeyQueue& keys) {
  switch (result.outcome) {
    case DecodeOutcome::kPasteStart:
      mode_ = InputMode::kPasted;
      paste_begins_ = true;
      mark_may_change_ = 0;
      return true;
    case DecodeOutcome::kPasteEnd:
      mode_ = InputMode::kTyped;
      return true;
    case DecodeOutcome::kAnswer:
      if (answer_count_ < kAnswersKept) answers_[answer_count_++] = result.answer;
      awaited_.Remove(result.answer.kind);
      // The terminal answers in order, and these were asked last.
      if (result.answer.kind == AnswerKind::kDeviceAttributes) awaited_ = {};
      return true;
    case DecodeOutcome::kLongSequence:
    case DecodeOutcome::kLongString:
      long_rest_ = result.outcome;
      mark_may_change_ = 0;
      return true;
    case DecodeOutcome::kSpelled:
      if (!QueueSpelling(result.spelling, keys)) return false;
      NoteTypedLetter(result);
      return true;
    case DecodeOutcome::kMark:
      return QueueComposedLetter(result.code_point, keys);
    case DecodeOutcome::kKey:
      break;
    default:
      mark_may_change_ = 0;
      return true;
  }
  if (keys.Room() < (result.key.extended ? 2u : 1u)) return false;
  if (result.key.extended) {
    keys.PushExtended(result.key.code);
  } else {
    keys.PushOrdinary(result.key.code, SourceOfNextKey());
  }
  NoteTypedLetter(result);
  return true;
}

// Any key but a typed letter that a mark may change leaves the mark nothing to change.
void TerminalInput::NoteTypedLetter(const DecodeResult& result) {
  mark_may_change_ = mode_ == InputMode::kTyped ? result.code_point : 0;
}

// A mark typed straight after a letter it makes another code page letter of gives that letter,
// which the editor puts in the typed one's place; any other mark gives nothing, as before any
// letter.
bool TerminalInput::QueueComposedLetter(char32_t mark, KeyQueue& keys) {
  const auto letter = ComposedLetter(mark_may_change_, mark);
  if (!letter) {
    mark_may_change_ = 0;
    return true;
  }
  if (keys.Room() < 1) return false;
  keys.PushOrdinary(*letter, KeySource::kComposes);
  mark_may_change_ = 0;
  return true;
}

// A spelling goes in whole or waits, as one key does.
bool TerminalInput::QueueSpelling(const Cp866Spelling& spelling, KeyQueue& keys) {
  if (keys.Room() < spelling.size) return false;
  const bool typed = mode_ == InputMode::kTyped;
  bool first = true;
  for (const std::uint8_t byte : spelling.Bytes()) {
    keys.PushOrdinary(byte, typed && !first ? KeySource::kSpelled : SourceOfNextKey());
    first = false;
  }
  return true;
}

// Pasted text from `start` dropped up to its line end or the next sequence, which are then
// decoded as ever; how many bytes went.
std::size_t TerminalInput::SkippedPastedText(std::size_t start) {
  if (!skipping_pasted_line_) return 0;
  if (mode_ != InputMode::kPasted) {
    skipping_pasted_line_ = false;
    return 0;
  }
  const std::span<const std::uint8_t> rest(bytes_.data() + start, size_ - start);
  const auto end = std::find_if(rest.begin(), rest.end(), EndsSkippedPastedBytes);
  if (end != rest.end()) skipping_pasted_line_ = false;
  return static_cast<std::size_t>(end - rest.begin());
}

// The rest of a long sequence dropped from the front of `undecided`; how many bytes went. Its
// end, or a pause, ends the dropping.
std::size_t TerminalInput::SkippedLongRest(std::span<const std::uint8_t> undecided, bool may_wait,
                                           Clock::time_point now) {
  const LongRest rest = SkipLongRest(*long_rest_, undecided, map_, may_wait);
  if (rest.ended) {
    long_rest_.reset();
  } else {
    NoteWait(now);
  }
  return rest.dropped;
}

std::chrono::milliseconds TerminalInput::EscDelay() const {
  return awaited_.Empty() ? esc_delay_ : std::max(esc_delay_, kAnswerPatience);
}

void TerminalInput::Consume(std::size_t count) {
  std::memmove(bytes_.data(), bytes_.data() + count, size_ - count);
  size_ -= count;
}

std::optional<TerminalAnswer> TerminalInput::PopAnswer() {
  if (answer_count_ == 0) return std::nullopt;
  const TerminalAnswer oldest = answers_[0];
  std::copy(answers_.begin() + 1, answers_.begin() + static_cast<std::ptrdiff_t>(answer_count_),
            answers_.begin());
  --answer_count_;
  return oldest;
}

KeySource TerminalInput::SourceOfNextKey() {
  if (mode_ == InputMode::kTyped) return KeySource::kTyped;
  if (!paste_begins_) return KeySource::kPasted;
  paste_begins_ = false;
  return KeySource::kPasteBegins;
}

std::optional<std::chrono::milliseconds> TerminalInput::TimeToDecide(Clock::time_point now) const {
  const bool pasting = mode_ == InputMode::kPasted;
  if (!waiting_for_more_ && !pasting) return std::nullopt;
  const auto delay = pasting ? kPasteSilence : EscDelay();
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(last_byte_ + delay - now);
  return std::max(left, std::chrono::milliseconds{0});
}

std::chrono::milliseconds EscDelayFrom(const char* environment_value) {
  if (environment_value == nullptr) return TerminalInput::kDefaultEscDelay;
  const std::string_view text = environment_value;
  int milliseconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
  if (error != std::errc{} || end != text.data() + text.size() || milliseconds < 0) {
    return TerminalInput::kDefaultEscDelay;
  }
  return std::chrono::milliseconds{milliseconds};
}
