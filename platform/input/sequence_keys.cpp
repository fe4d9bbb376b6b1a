// SPDX-License-Identifier: MIT
#include "sequence_keys.h"

#include <algorithm>
#include <array>

namespace {

// Cursor keys and xterm's F1..F4, named by the final byte of CSI and SS3 alike.
constexpr auto kCursorFinals = std::to_array<FinalKey>({
    {'A', NamedKey::kUp, {}},
    {'B', NamedKey::kDown, {}},
    {'C', NamedKey::kRight, {}},
    {'D', NamedKey::kLeft, {}},
    {'H', NamedKey::kHome, {}},
    {'F', NamedKey::kEnd, {}},
    {'P', NamedKey::kF1, {}},
    {'Q', NamedKey::kF2, {}},
    {'R', NamedKey::kF3, {}},
    {'S', NamedKey::kF4, {}},
});

// Shift+Tab everywhere, and rxvt's Shift+arrows.
constexpr auto kCsiOnlyFinals = std::to_array<FinalKey>({
    {'Z', NamedKey::kTab, kShift},
    {'a', NamedKey::kUp, kShift},
    {'b', NamedKey::kDown, kShift},
    {'c', NamedKey::kRight, kShift},
    {'d', NamedKey::kLeft, kShift},
});

// rxvt's Ctrl+arrows.
constexpr auto kSs3OnlyFinals = std::to_array<FinalKey>({
    {'a', NamedKey::kUp, kCtrl},
    {'b', NamedKey::kDown, kCtrl},
    {'c', NamedKey::kRight, kCtrl},
    {'d', NamedKey::kLeft, kCtrl},
});

struct KeypadFinal {
  std::uint8_t final;
  char32_t character;
};

// The numeric keypad in application mode types what it shows.
constexpr auto kKeypadFinals = std::to_array<KeypadFinal>({
    {'M', U'\r'},
    {'X', U'='},
    {'j', U'*'},
    {'k', U'+'},
    {'l', U','},
    {'m', U'-'},
    {'n', U'.'},
    {'o', U'/'},
    {'p', U'0'},
    {'q', U'1'},
    {'r', U'2'},
    {'s', U'3'},
    {'t', U'4'},
    {'u', U'5'},
    {'v', U'6'},
    {'w', U'7'},
    {'x', U'8'},
    {'y', U'9'},
});

struct NumberedKey {
  unsigned number;
  NamedKey key;
  KeyModifiers modifiers;
};

// The VT220 numbering of the editing and function keys, CSI n ~, as xterm, the Linux console,
// screen and rxvt use it: Home and End are 1 and 4 on the Linux console and screen, 7 and 8 on
// rxvt. The Linux console and rxvt send F13..F20 for Shift+F3..F10 (their Shift+F1 and
// Shift+F2 are F11 and F12).
constexpr auto kNumberedKeys = std::to_array<NumberedKey>({
    {1, NamedKey::kHome, {}},     {2, NamedKey::kInsert, {}},  {3, NamedKey::kDelete, {}},
    {4, NamedKey::kEnd, {}},      {5, NamedKey::kPageUp, {}},  {6, NamedKey::kPageDown, {}},
    {7, NamedKey::kHome, {}},     {8, NamedKey::kEnd, {}},     {11, NamedKey::kF1, {}},
    {12, NamedKey::kF2, {}},      {13, NamedKey::kF3, {}},     {14, NamedKey::kF4, {}},
    {15, NamedKey::kF5, {}},      {17, NamedKey::kF6, {}},     {18, NamedKey::kF7, {}},
    {19, NamedKey::kF8, {}},      {20, NamedKey::kF9, {}},     {21, NamedKey::kF10, {}},
    {23, NamedKey::kF11, {}},     {24, NamedKey::kF12, {}},    {25, NamedKey::kF3, kShift},
    {26, NamedKey::kF4, kShift},  {28, NamedKey::kF5, kShift}, {29, NamedKey::kF6, kShift},
    {31, NamedKey::kF7, kShift},  {32, NamedKey::kF8, kShift}, {33, NamedKey::kF9, kShift},
    {34, NamedKey::kF10, kShift},
});

constexpr unsigned kModifyOtherKeys = 27;  // xterm's CSI 27 ; modifier ; character ~

// The keypad's own keys in a key report, numbered from kFirstKeypadCode on: its digits and signs
// type what they show, and with NumLock off it is the PC's cursor and editing keys. Its middle
// key (NumLock off) gives the PC nothing.
constexpr unsigned kFirstKeypadCode = 57399;

struct KeypadCode {
  char32_t character;  // 0 where the key is a named one
  std::optional<NamedKey> key;
};

constexpr auto kKeypadCodes = std::to_array<KeypadCode>({
    {U'0', {}},
    {U'1', {}},
    {U'2', {}},
    {U'3', {}},
    {U'4', {}},
    {U'5', {}},
    {U'6', {}},
    {U'7', {}},
    {U'8', {}},
    {U'9', {}},
    {U'.', {}},
    {U'/', {}},
    {U'*', {}},
    {U'-', {}},
    {U'+', {}},
    {0, NamedKey::kEnter},
    {U'=', {}},
    {U',', {}},
    {0, NamedKey::kLeft},
    {0, NamedKey::kRight},
    {0, NamedKey::kUp},
    {0, NamedKey::kDown},
    {0, NamedKey::kPageUp},
    {0, NamedKey::kPageDown},
    {0, NamedKey::kHome},
    {0, NamedKey::kEnd},
    {0, NamedKey::kInsert},
    {0, NamedKey::kDelete},
    {0, {}},  // the middle key
});

// A report's event type, after its modifiers: 1 press (also when absent), 2 repeat, 3 release.
constexpr unsigned kReleaseEvent = 3;

template <typename Table>
auto FindFinal(const Table& table, std::uint8_t final) -> const typename Table::value_type* {
  const auto found = std::find_if(table.begin(), table.end(),
                                  [final](const auto& row) { return row.final == final; });
  return found == table.end() ? nullptr : &*found;
}

// A key named by the final byte takes no parameters, "1;m" or a bare "m".
std::optional<KeyModifiers> FinalKeyModifiers(const ControlSequence& sequence) {
  switch (sequence.count) {
    case 0:
      return KeyModifiers{};
    case 1:
      return ModifiersOfParameter(sequence[0]);
    case 2:
      if (sequence[0] > 1) return std::nullopt;
      return ModifiersOfParameter(sequence[1]);
    default:
      return std::nullopt;
  }
}

std::optional<PcKey> KeyOfFinal(const FinalKey* row, const ControlSequence& sequence) {
  if (row == nullptr) return std::nullopt;
  const auto modifiers = FinalKeyModifiers(sequence);
  if (!modifiers) return std::nullopt;
  return Choose(VariantsOf(row->key), row->modifiers | *modifiers);
}

// A character with modifiers, by its code point: xterm's modifyOtherKeys and CSI u.
std::optional<PcKey> KeyOfCharacterCode(unsigned code, unsigned modifier) {
  if (code > 0x10FFFF) return std::nullopt;
  return WithModifiers(static_cast<char32_t>(code), ModifiersOfParameter(modifier));
}

// The PC's keypad with Ctrl or Alt gives no character: those chords are no key here.
std::optional<PcKey> KeyOfKeypadCode(unsigned code, KeyModifiers modifiers) {
  const KeypadCode& row = kKeypadCodes[code - kFirstKeypadCode];
  if (row.key) return Choose(VariantsOf(*row.key), modifiers);
  if (row.character == 0 || modifiers.ctrl || modifiers.alt) return std::nullopt;
  return WithModifiers(row.character, {});
}

// CSI code : shifted : base ; modifiers : event ; text u, as the terminal's keyboard protocol
// reports a key, and CSI code ; modifier u before it. A Ctrl or Alt chord is taken by the key's
// place on the base layout where the report gives it, so that a Russian layout has the PC's
// Latin chords; the text some terminals add is not needed.
std::optional<PcKey> KeyOfKeyReport(const ControlSequence& sequence) {
  if (sequence.count < 1 || sequence.count > 3) return std::nullopt;
  if (sequence.Sub(1, 0) == kReleaseEvent) return std::nullopt;
  const unsigned code = sequence[0];
  const KeyModifiers modifiers = ModifiersOfParameter(sequence[1]);
  if (code >= kFirstKeypadCode && code - kFirstKeypadCode < kKeypadCodes.size()) {
    return KeyOfKeypadCode(code, modifiers);
  }
  const unsigned base_layout = sequence.Sub(0, 1);
  const bool chord = modifiers.ctrl || modifiers.alt;
  return KeyOfCharacterCode(chord && base_layout != 0 ? base_layout : code, sequence[1]);
}

std::optional<PcKey> KeyOfNumber(unsigned number, KeyModifiers modifiers) {
  const auto found =
      std::find_if(kNumberedKeys.begin(), kNumberedKeys.end(),
                   [number](const NumberedKey& row) { return row.number == number; });
  if (found == kNumberedKeys.end()) return std::nullopt;
  return Choose(VariantsOf(found->key), found->modifiers | modifiers);
}

std::optional<PcKey> KeyOfTildeSequence(const ControlSequence& sequence) {
  if (sequence[0] == kModifyOtherKeys && sequence.count == 3) {
    return KeyOfCharacterCode(sequence[2], sequence[1]);
  }
  if (sequence.count < 1 || sequence.count > 2) return std::nullopt;
  return KeyOfNumber(sequence[0], ModifiersOfParameter(sequence[1]));
}

// rxvt marks the modifiers of a numbered key by its last byte: '$' Shift, '^' Ctrl, '@' both.
std::optional<PcKey> KeyOfRxvtSequence(const ControlSequence& sequence) {
  if (sequence.count != 1) return std::nullopt;
  const KeyModifiers modifiers = sequence.final == '$'   ? kShift
                                 : sequence.final == '^' ? kCtrl
                                                         : kShift | kCtrl;
  return KeyOfNumber(sequence[0], modifiers);
}

}  // namespace

std::optional<PcKey> KeyOfCsi(const ControlSequence& sequence) {
  if (!sequence.Plain()) return std::nullopt;
  switch (sequence.final) {
    case '~':
      return KeyOfTildeSequence(sequence);
    case '$':
    case '^':
    case '@':
      return KeyOfRxvtSequence(sequence);
    case 'u':
      return KeyOfKeyReport(sequence);
    default:
      break;
  }
  if (const auto* row = FindFinal(kCursorFinals, sequence.final)) return KeyOfFinal(row, sequence);
  return KeyOfFinal(FindFinal(kCsiOnlyFinals, sequence.final), sequence);
}

std::optional<PcKey> KeyOfSs3(const ControlSequence& sequence) {
  if (!sequence.Plain()) return std::nullopt;
  if (const auto* row = FindFinal(kKeypadFinals, sequence.final)) {
    return WithModifiers(row->character, {});
  }
  if (const auto* row = FindFinal(kCursorFinals, sequence.final)) return KeyOfFinal(row, sequence);
  return KeyOfFinal(FindFinal(kSs3OnlyFinals, sequence.final), sequence);
}

std::span<const FinalKey> ArrowFinals() { return std::span(kCursorFinals).first(4); }
