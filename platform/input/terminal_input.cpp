// SPDX-License-Identifier: MIT
#include "platform/input/terminal_input.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/input/pc_keys.h"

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
  return TypedSignal::kNone;
}

TypedSignal TerminalInput::Decode(KeyQueue& keys, Clock::time_point now) {
  std::size_t start = 0;
  TypedSignal typed_signal = TypedSignal::kNone;
  waiting_for_more_ = false;
  while (start < size_) {
    const std::span<const std::uint8_t> rest(bytes_.data() + start, size_ - start);
    // As the line discipline would, the byte counts wherever it stands, whatever key it is.
    if (mode_ == InputMode::kTyped) typed_signal = SignalOfByte(rest[0]);
    if (typed_signal != TypedSignal::kNone) {
      ++start;
      break;
    }
    // Only a start that fills the whole buffer cannot wait for more: it would never get it. One
    // at the end of a burst gets its rest once the keys before it have made room.
    const bool more_may_follow = !TimerRanOut(now) && rest.size() < kCapacity;
    const DecodeResult result = DecodeKey(rest, map_, more_may_follow, mode_);
    if (result.outcome == DecodeOutcome::kNeedMore) {
      waiting_for_more_ = true;
      break;
    }
    if (result.outcome == DecodeOutcome::kPasteStart) {
      mode_ = InputMode::kPasted;
      paste_begins_ = true;
    }
    if (result.outcome == DecodeOutcome::kPasteEnd) mode_ = InputMode::kTyped;
    if (result.outcome == DecodeOutcome::kKey) {
      if (!result.key.extended && result.key.code == pc_key::kCtrlC && mode_ == InputMode::kTyped) {
        start += result.consumed;
        typed_signal = TypedSignal::kBreak;
        break;
      }
      // A full queue keeps the key here until the program has taken some.
      if (keys.Room() < (result.key.extended ? 2u : 1u)) break;
      if (result.key.extended) {
        keys.PushExtended(result.key.code);
      } else {
        keys.PushOrdinary(result.key.code, SourceOfNextKey());
      }
    }
    start += std::max<std::size_t>(result.consumed, 1);
  }
  start = std::min(start, size_);
  std::memmove(bytes_.data(), bytes_.data() + start, size_ - start);
  size_ -= start;
  return typed_signal;
}

KeySource TerminalInput::SourceOfNextKey() {
  if (mode_ == InputMode::kTyped) return KeySource::kTyped;
  if (!paste_begins_) return KeySource::kPasted;
  paste_begins_ = false;
  return KeySource::kPasteBegins;
}

std::optional<std::chrono::milliseconds> TerminalInput::TimeToDecide(Clock::time_point now) const {
  if (!waiting_for_more_) return std::nullopt;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(last_byte_ + esc_delay_ - now);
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
