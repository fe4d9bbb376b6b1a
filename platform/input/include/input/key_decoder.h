// SPDX-License-Identifier: MIT
// Terminal bytes to PC keys: one pure function over the bytes, with a table built from the
// terminal's terminfo key strings and the standard xterm/VT forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "input/key_map.h"
#include "input/nearest_spelling.h"
#include "input/pc_keyboard.h"
#include "input/terminal_answers.h"

// The longest unfinished key sequence the decoder waits for the rest of; one this long is
// dropped.
inline constexpr std::size_t kLongestKeySequence = 64;
// The longest terminal string (OSC, DCS, APC, PM, SOS) or control sequence read as one; one
// longer is dropped up to its end without being held.
inline constexpr std::size_t kLongestTerminalString = 4096;
// The longest input the decoder may wait on: an input buffer this big always makes progress.
inline constexpr std::size_t kLongestUndecided = kLongestTerminalString;

enum class DecodeOutcome : std::uint8_t {
  kKey,           // `consumed` bytes make `key`
  kDropped,       // `consumed` bytes are a sequence or character with no PC key: drop them whole
  kNeedMore,      // the input is the start of a longer sequence; wait for more bytes
  kPasteStart,    // `consumed` bytes are the terminal's mark that pasted text follows
  kPasteEnd,      // `consumed` bytes are the mark that the pasted text is over
  kAnswer,        // `consumed` bytes are the terminal's `answer` to a question of the program's
  kLongSequence,  // `consumed` bytes begin a control sequence too long to hold: drop them, and
                  // what follows up to its end (SkipLongRest)
  kLongString,    // the same for a terminal string
  kSpelled,  // `consumed` bytes are a character the code page spells as `spelling`, a key a byte
  kMark,     // typed, `consumed` bytes are the combining mark `code_point`, which may make
             // another letter of the one typed before it
};

// Typed input holds every key; pasted text holds only characters, Enter and Tab, so that a
// paste can never do what Esc, F10 or any other key does.
enum class InputMode : std::uint8_t { kTyped, kPasted };

struct DecodeResult {
  DecodeOutcome outcome = DecodeOutcome::kNeedMore;
  std::size_t consumed = 0;
  PcKey key;
  TerminalAnswer answer{};   // with kAnswer
  Cp866Spelling spelling{};  // with kSpelled: two bytes or more
  // With kMark, the mark; with a typed kKey, the letter typed where a mark may change it (е, и,
  // і), else 0.
  char32_t code_point = 0;
  friend constexpr bool operator==(const DecodeResult&, const DecodeResult&) = default;
};

// Decodes the first key of `input` (not empty). Every outcome but kNeedMore consumes at least
// one byte and never more than `input` holds; kNeedMore consumes none and comes only with
// `more_may_follow` and an input shorter than kLongestUndecided. With `more_may_follow` false
// (the Esc timer ran out) an unfinished start is decided: a lone Esc is Esc, Esc O, Esc ] and
// the other string introducers are Alt keys, anything else is dropped. A decision made while
// more may follow is the same one made without, and one made on an input shorter than
// kLongestUndecided is not changed by the bytes that come after it.
// CAN and SUB cancel a sequence or string they stand in, and go with it; every other control
// byte inside a terminal string is part of its text. Where the locale's character set has C1
// controls (UTF-8: the bytes 0x80..0x9F and the characters U+0080..U+009F), CSI, SS3, DCS, OSC,
// SOS, PM and APC begin what their seven-bit forms begin, ST ends a string, and the other C1
// controls are no keys.
// Typed, a character is decided at once, a letter that a mark after it would change too: the
// mark is read on its own (kMark). Pasted, the letter and its marks are one character.
// In `kPasted` mode a key is only ever a character key, Enter (CR, LF or CR LF) or Tab.
// An answer is read as one only when typed and of a kind `awaited`; else it is what its bytes
// would be without it: a key (Esc [ 2 ; 3 R is none, but Esc [ 1 ; 3 R is Alt+F3) or nothing.
DecodeResult DecodeKey(std::span<const std::uint8_t> input, const KeyMap& map, bool more_may_follow,
                       InputMode mode = InputMode::kTyped, AnswerKinds awaited = {});

struct LongRest {
  std::size_t dropped = 0;  // the bytes of `input` that belong to the sequence
  bool ended = false;       // its end has come: what follows is read afresh
};
// The rest of a sequence or string that DecodeKey found too long (`outcome` kLongSequence or
// kLongString) at the front of `input`, read in the character set of `map`. An Esc that ends
// `input` may begin a string's terminator, and in UTF-8 a character cut short may hold a byte
// that would otherwise be ST: both are left for more bytes while `more_may_follow`.
LongRest SkipLongRest(DecodeOutcome outcome, std::span<const std::uint8_t> input, const KeyMap& map,
                      bool more_may_follow);

// How many bytes at the front of `input` a typed signal character (Ctrl+C, the user's intr and
// susp) cannot stand in: a terminal string's, whose text holds every control byte, up to its end
// or as far as it has come; a sequence's up to the CAN or SUB that cancels it; in UTF-8 a
// character's. 0 when `input` begins none of them: its first byte is read as itself.
std::size_t SignalFreeSpan(std::span<const std::uint8_t> input, const KeyMap& map);

// Whether `input` is a character cut short, alone or after the Esc that sends Alt with it: its
// first bytes have come, and the rest is on its way however slowly it comes.
bool BeginsCharacter(std::span<const std::uint8_t> input, const KeyMap& map);
