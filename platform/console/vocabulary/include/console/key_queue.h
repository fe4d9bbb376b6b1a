// SPDX-License-Identifier: MIT
// A small ring of PC key bytes: ordinary keys as their byte, extended keys as 0 and a scan code,
// each with where it came from.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "console/pc_keys.h"

// Where a key came from: typed, or text the terminal pasted, whose first key says a new paste
// begins; or the rest of a typed character's spelling in several characters (… as "..."), which
// goes no further than the field its first character went to; or the letter that a combining
// mark typed after the key before it makes of that key's letter (й of и), which takes its place.
enum class KeySource : std::uint8_t { kTyped, kPasted, kPasteBegins, kSpelled, kComposes };

// A pasted line being skipped ends at its line end, which is kept, or at whatever is no pasted
// text. Among the keys that is Enter (the code of CR, which a pasted LF is read as too) or a key
// not pasted; among the terminal's bytes still to decode, CR, LF or the Esc of a sequence.
constexpr bool EndsSkippedPastedLine(std::uint8_t key, KeySource source) {
  return key == pc_key::kEnter || source != KeySource::kPasted;
}
constexpr bool EndsSkippedPastedBytes(std::uint8_t byte) {
  return byte == '\r' || byte == '\n' || byte == pc_key::kEsc;
}

class KeyQueue {
 public:
  // Room for a long paste's keys in runs long enough that reading the terminal costs little.
  static constexpr std::size_t kCapacity = 4096;

  bool Empty() const { return count_ == 0; }
  std::size_t Size() const { return count_; }
  std::size_t Room() const { return kCapacity - count_; }

  // A key that does not fit whole is dropped whole, so no scan code arrives without its 0.
  bool PushOrdinary(std::uint8_t code, KeySource source = KeySource::kTyped) {
    if (code == pc_key::kExtendedPrefix || Room() < 1) return false;
    Put(code, source);
    return true;
  }
  bool PushExtended(std::uint8_t scan_code) {
    if (Room() < 2) return false;
    Put(pc_key::kExtendedPrefix, KeySource::kTyped);
    Put(scan_code, KeySource::kTyped);
    return true;
  }

  // Where the byte Pop returns next came from; typed when the queue is empty.
  KeySource FrontSource() const { return count_ > 0 ? slots_[head_].source : KeySource::kTyped; }
  std::uint8_t Front() const { return slots_[head_].byte; }
  std::uint8_t Pop() {
    const std::uint8_t byte = slots_[head_].byte;
    head_ = (head_ + 1) % kCapacity;
    // Emptied, the ring starts again at its front: typing, a key or two at a time, keeps to its
    // first slots, and the pages beyond are never made dirty.
    if (--count_ == 0) head_ = 0;
    return byte;
  }
  // Drops the keys pushed after the first `count`.
  void KeepOldest(std::size_t count) { count_ = std::min(count_, count); }

 private:
  void Put(std::uint8_t byte, KeySource source) {
    const std::size_t at = (head_ + count_) % kCapacity;
    slots_[at] = {byte, source};
    ++count_;
  }

  // A key's byte beside where it came from, and the ring's ends before them: a key or two
  // typed touch one place, next to what the queue's owner writes anyway.
  struct Slot {
    std::uint8_t byte = 0;
    KeySource source = KeySource::kTyped;
  };
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::array<Slot, kCapacity> slots_{};
};
