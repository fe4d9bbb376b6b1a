// Terminal bytes to PC keys: one pure function over the bytes, with a table built from the
// terminal's terminfo key strings and the standard xterm/VT forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/input/pc_keyboard.h"

// A terminfo key capability ("kcuu1", "kf13", "kLFT5", ...) and the string it holds.
struct TerminfoKey {
  std::string name;
  std::string sequence;
};

// The longest unfinished sequence the decoder waits for the rest of; one this long is dropped.
// An input buffer of at least this many bytes can always make progress.
inline constexpr std::size_t kLongestKeySequence = 64;

class KeyMap {
 public:
  // The capability names that Build understands, to ask the terminal's terminfo for.
  static std::vector<std::string> TerminfoNames();

  // The terminal's own key strings, which DecodeKey reads before the standard forms. Unknown
  // names, empty strings and strings that do not start with Esc are left out: single control
  // bytes keep their fixed meanings.
  static KeyMap Build(std::span<const TerminfoKey> terminfo);

  struct Entry {
    std::string bytes;
    PcKey key;
  };
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

enum class DecodeOutcome : std::uint8_t {
  kKey,       // `consumed` bytes make `key`
  kDropped,   // `consumed` bytes are a sequence or character with no PC key: drop them whole
  kNeedMore,  // the input is the start of a longer sequence; wait for more bytes
};

struct DecodeResult {
  DecodeOutcome outcome = DecodeOutcome::kNeedMore;
  std::size_t consumed = 0;
  PcKey key;
  friend constexpr bool operator==(const DecodeResult&, const DecodeResult&) = default;
};

// Decodes the first key of `input` (not empty). kKey and kDropped consume at least one byte and
// never more than `input` holds; kNeedMore consumes none and comes only with `more_may_follow`
// and an input shorter than kLongestKeySequence. With `more_may_follow` false (the Esc timer
// ran out) an unfinished start is decided: a lone Esc is Esc, Esc O is Alt+O, anything else is
// dropped. A decision made while more may follow is the same one made without, and one made on
// an input shorter than kLongestKeySequence is not changed by the bytes that come after it.
DecodeResult DecodeKey(std::span<const std::uint8_t> input, const KeyMap& map,
                       bool more_may_follow);
