// SPDX-License-Identifier: MIT
// The PC key codes the program names: ordinary codes are code page 866 bytes, extended codes are
// scan codes. The two ranges overlap (72 is "H" and Up), so each name says its kind. An extended
// key comes from the keyboard services as its prefix byte and then its scan code.
#pragma once

#include <cstdint>

// A key as the PC's keyboard services deliver it.
struct PcKey {
  std::uint8_t code = 0;  // code page 866 byte, or scan code when extended; 0 is no key
  bool extended = false;
  friend constexpr bool operator==(const PcKey&, const PcKey&) = default;
};

constexpr PcKey Ordinary(std::uint8_t code) { return {code, false}; }
constexpr PcKey Extended(std::uint8_t scan_code) { return {scan_code, true}; }

namespace pc_key {

// The byte before an extended key's scan code; no ordinary key has it.
inline constexpr std::uint8_t kExtendedPrefix = 0;

// Ordinary keys.
inline constexpr std::uint8_t kCtrlA = 1;
inline constexpr std::uint8_t kCtrlC = 3;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kCtrlEnter = 10;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlS = 19;
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kCtrlBackslash = 28;
inline constexpr std::uint8_t kSpace = 32;
inline constexpr std::uint8_t kCtrlBackspace = 127;
inline constexpr std::uint8_t kChar255 = 255;

// Extended keys (scan codes).
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kAltD = 32;
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kAlt8 = 127;

}  // namespace pc_key
