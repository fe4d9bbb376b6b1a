// SPDX-License-Identifier: MIT
// The PC keyboard's codes: the named keys with their Shift, Ctrl and Alt codes, and the typing
// keys of the US and Russian layouts with the Alt scan code and Ctrl code of each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/cp866.h"
#include "console/pc_keys.h"

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  friend constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) {
    return {a.shift || b.shift, a.ctrl || b.ctrl, a.alt || b.alt};
  }
};

inline constexpr KeyModifiers kShift{.shift = true};
inline constexpr KeyModifiers kCtrl{.ctrl = true};
inline constexpr KeyModifiers kAlt{.alt = true};

// The modifier parameter of xterm's sequences: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). Meta is
// taken as Alt; the lock bits that some terminals add above are ignored.
constexpr KeyModifiers ModifiersOfParameter(unsigned parameter) {
  if (parameter < 2) return {};
  const unsigned bits = parameter - 1;
  return {(bits & 1u) != 0, (bits & 4u) != 0, (bits & 10u) != 0};
}

// What a key gives alone and with each modifier; code 0 where the PC has no code.
struct KeyVariants {
  PcKey plain;
  PcKey shift;
  PcKey ctrl;
  PcKey alt;
};

// With several modifiers held the PC reports Alt before Ctrl before Shift.
constexpr std::optional<PcKey> Choose(const KeyVariants& variants, KeyModifiers modifiers) {
  const PcKey key = modifiers.alt     ? variants.alt
                    : modifiers.ctrl  ? variants.ctrl
                    : modifiers.shift ? variants.shift
                                      : variants.plain;
  if (key.code == 0) return std::nullopt;
  return key;
}

enum class NamedKey : std::uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kEnter,
  kBackspace,
  kTab,
  kEsc,
  kSpace,
  kCount,
};

namespace pc_keyboard_detail {

constexpr KeyVariants Grey(std::uint8_t plain, std::uint8_t ctrl, std::uint8_t alt) {
  // Shift does not change the code of a cursor or editing key.
  return {Extended(plain), Extended(plain), Extended(ctrl), Extended(alt)};
}
constexpr KeyVariants Function(std::uint8_t plain, std::uint8_t shift, std::uint8_t ctrl,
                               std::uint8_t alt) {
  return {Extended(plain), Extended(shift), Extended(ctrl), Extended(alt)};
}

}  // namespace pc_keyboard_detail

// Indexed by NamedKey.
inline constexpr std::array<KeyVariants, static_cast<std::size_t>(NamedKey::kCount)> kNamedKeys =
    [] {
      using pc_keyboard_detail::Function;
      using pc_keyboard_detail::Grey;
      return std::array<KeyVariants, static_cast<std::size_t>(NamedKey::kCount)>{{
          Grey(pc_key::kUp, 141, 152),                    // Up
          Grey(pc_key::kDown, 145, 160),                  // Down
          Grey(pc_key::kLeft, pc_key::kCtrlLeft, 155),    // Left
          Grey(pc_key::kRight, pc_key::kCtrlRight, 157),  // Right
          Grey(pc_key::kHome, 119, 151),                  // Home
          Grey(pc_key::kEnd, 117, 159),                   // End
          Grey(pc_key::kPageUp, 132, 153),                // PgUp
          Grey(pc_key::kPageDown, 118, 161),              // PgDn
          Grey(pc_key::kIns, 146, 162),                   // Ins
          Grey(pc_key::kDel, 147, 163),                   // Del
          Function(pc_key::kF1, 84, 94, 104),             // F1
          Function(60, 85, 95, 105),                      // F2
          Function(61, 86, 96, 106),                      // F3
          Function(62, 87, 97, 107),                      // F4
          Function(63, 88, 98, 108),                      // F5
          Function(64, 89, 99, 109),                      // F6
          Function(65, 90, 100, 110),                     // F7
          Function(66, 91, 101, 111),                     // F8
          Function(67, 92, 102, 112),                     // F9
          Function(pc_key::kF10, 93, 103, 113),           // F10
          Function(133, 135, 137, 139),                   // F11
          Function(134, 136, 138, 140),                   // F12
          {Ordinary(pc_key::kEnter), Ordinary(pc_key::kEnter), Ordinary(pc_key::kCtrlEnter),
           Extended(28)},  // Enter
          {Ordinary(pc_key::kBackspace), Ordinary(pc_key::kBackspace),
           Ordinary(pc_key::kCtrlBackspace), Extended(14)},  // Backspace
          {Ordinary(pc_key::kTab), Extended(pc_key::kShiftTab), Extended(148),
           Extended(165)},  // Tab
          {Ordinary(pc_key::kEsc), Ordinary(pc_key::kEsc), Ordinary(pc_key::kEsc),
           Extended(1)},  // Esc
          {Ordinary(pc_key::kSpace), Ordinary(pc_key::kSpace), Ordinary(pc_key::kSpace),
           Ordinary(pc_key::kSpace)},  // Space
      }};
    }();

constexpr const KeyVariants& VariantsOf(NamedKey key) {
  return kNamedKeys[static_cast<std::size_t>(key)];
}

// F1..F12 by number.
constexpr NamedKey FunctionKey(unsigned number) {
  return static_cast<NamedKey>(static_cast<unsigned>(NamedKey::kF1) + number - 1);
}

// A key of the typing area: what it types on the US layout without and with Shift, the letter
// it carries on the Russian layout (lower case), its Alt scan code and its Ctrl code.
struct TypingKey {
  char base;
  char shifted;
  char32_t russian;
  std::uint8_t alt_scan;
  PcKey ctrl;
};

namespace pc_keyboard_detail {

constexpr TypingKey Letter(char base, char32_t russian, std::uint8_t alt_scan) {
  return {base, static_cast<char>(base - 'a' + 'A'), russian, alt_scan,
          Ordinary(static_cast<std::uint8_t>(base - 'a' + 1))};
}

}  // namespace pc_keyboard_detail

inline constexpr auto kTypingKeys = [] {
  using pc_keyboard_detail::Letter;
  return std::to_array<TypingKey>({
      {'`', '~', U'ё', 41, {}},
      {'1', '!', 0, 120, {}},
      {'2', '@', 0, 121, Extended(3)},
      {'3', '#', 0, 122, {}},
      {'4', '$', 0, 123, {}},
      {'5', '%', 0, 124, {}},
      {'6', '^', 0, 125, Ordinary(30)},
      {'7', '&', 0, 126, {}},
      {'8', '*', 0, pc_key::kAlt8, {}},
      {'9', '(', 0, 128, {}},
      {'0', ')', 0, 129, {}},
      {'-', '_', 0, 130, Ordinary(31)},
      {'=', '+', 0, 131, {}},
      Letter('q', U'й', 16),
      Letter('w', U'ц', 17),
      Letter('e', U'у', 18),
      Letter('r', U'к', 19),
      Letter('t', U'е', 20),
      Letter('y', U'н', 21),
      Letter('u', U'г', 22),
      Letter('i', U'ш', 23),
      Letter('o', U'щ', 24),
      Letter('p', U'з', 25),
      {'[', '{', U'х', 26, Ordinary(27)},
      {']', '}', U'ъ', 27, Ordinary(29)},
      {'\\', '|', 0, 43, Ordinary(pc_key::kCtrlBackslash)},
      Letter('a', U'ф', 30),
      Letter('s', U'ы', 31),
      Letter('d', U'в', pc_key::kAltD),
      Letter('f', U'а', 33),
      Letter('g', U'п', 34),
      Letter('h', U'р', 35),
      Letter('j', U'о', 36),
      Letter('k', U'л', 37),
      Letter('l', U'д', 38),
      {';', ':', U'ж', 39, {}},
      {'\'', '"', U'э', 40, {}},
      Letter('z', U'я', 44),
      Letter('x', U'ч', 45),
      Letter('c', U'с', 46),
      Letter('v', U'м', 47),
      Letter('b', U'и', 48),
      Letter('n', U'т', 49),
      Letter('m', U'ь', 50),
      {',', '<', U'б', 51, {}},
      {'.', '>', U'ю', 52, {}},
      {'/', '?', 0, 53, {}},
  });
}();

constexpr char32_t RussianUpperCase(char32_t lower) { return lower == U'ё' ? U'Ё' : lower - 0x20; }

// The typing key that types `code_point` on either layout, and whether Shift is part of it.
struct TypingKeyMatch {
  const TypingKey* key = nullptr;
  bool shifted = false;
};

constexpr TypingKeyMatch FindTypingKey(char32_t code_point) {
  for (const TypingKey& key : kTypingKeys) {
    if (code_point == static_cast<char32_t>(key.base)) return {&key, false};
    if (code_point == static_cast<char32_t>(key.shifted)) return {&key, true};
    if (key.russian == 0) continue;
    if (code_point == key.russian) return {&key, false};
    if (code_point == RussianUpperCase(key.russian)) return {&key, true};
  }
  return {};
}

// The code page byte a character is typed as; control codes and their screen glyphs are not
// typed characters.
constexpr std::optional<std::uint8_t> TypedByte(char32_t code_point) {
  const auto byte = UnicodeToCp866(code_point);
  if (!byte || *byte < 0x20 || *byte == 0x7F) return std::nullopt;
  return byte;
}

namespace pc_keyboard_detail {

constexpr std::optional<NamedKey> NamedKeyOfCharacter(char32_t code_point) {
  switch (code_point) {
    case U'\r':
    case U'\n':
      return NamedKey::kEnter;
    case U'\b':
    case 0x7F:
      return NamedKey::kBackspace;
    case U'\t':
      return NamedKey::kTab;
    case pc_key::kEsc:
      return NamedKey::kEsc;
    case U' ':
      return NamedKey::kSpace;
    default:
      return std::nullopt;
  }
}

}  // namespace pc_keyboard_detail

// The key that a character stands for, with Shift, Ctrl and Alt: a typing key of either
// layout, a named key that has a character (Enter, Tab, ...), or any other character of the
// code page, which has no Ctrl or Alt code.
constexpr std::optional<KeyVariants> VariantsOfCharacter(char32_t code_point) {
  if (const auto named = pc_keyboard_detail::NamedKeyOfCharacter(code_point)) {
    return VariantsOf(*named);
  }
  const TypingKeyMatch match = FindTypingKey(code_point);
  if (match.key == nullptr) {
    const auto byte = TypedByte(code_point);
    if (!byte) return std::nullopt;
    return KeyVariants{Ordinary(*byte), Ordinary(*byte), {}, {}};
  }
  const auto& key = *match.key;
  const bool russian = code_point >= 0x80;
  const char32_t lower = russian ? key.russian : static_cast<char32_t>(key.base);
  const char32_t upper = russian ? RussianUpperCase(key.russian) : key.shifted;
  const char32_t plain = match.shifted ? upper : lower;
  return KeyVariants{Ordinary(TypedByte(plain).value_or(0)), Ordinary(TypedByte(upper).value_or(0)),
                     key.ctrl, Extended(key.alt_scan)};
}

// The key a character stands for with `modifiers`, where the PC has one.
constexpr std::optional<PcKey> WithModifiers(char32_t code_point, KeyModifiers modifiers) {
  const auto variants = VariantsOfCharacter(code_point);
  if (!variants) return std::nullopt;
  return Choose(*variants, modifiers);
}
