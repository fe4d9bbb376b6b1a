// SPDX-License-Identifier: MIT
// The PC's sixteen text colours, as SetForeground and SetBackground take them, and the attribute
// byte of a screen cell that holds two of them.
#pragma once

#include <cstdint>

namespace pc_color {

inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kBlue = 1;
inline constexpr std::uint8_t kGreen = 2;
inline constexpr std::uint8_t kCyan = 3;
inline constexpr std::uint8_t kRed = 4;
inline constexpr std::uint8_t kMagenta = 5;
inline constexpr std::uint8_t kBrown = 6;
inline constexpr std::uint8_t kLightGray = 7;
inline constexpr std::uint8_t kDarkGray = 8;
inline constexpr std::uint8_t kLightBlue = 9;
inline constexpr std::uint8_t kLightGreen = 10;
inline constexpr std::uint8_t kLightCyan = 11;
inline constexpr std::uint8_t kLightRed = 12;
inline constexpr std::uint8_t kLightMagenta = 13;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;

}  // namespace pc_color

// A cell's attribute byte: bits 0-3 the foreground (any of the sixteen), bits 4-6 the background
// (one of the first eight), bit 7 blink.
namespace pc_attribute {

constexpr std::uint8_t Foreground(std::uint8_t attribute) { return attribute & 0x0F; }
constexpr std::uint8_t Background(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
constexpr bool Blinks(std::uint8_t attribute) { return (attribute & 0x80) != 0; }

// Of each colour only the bits its place holds.
constexpr std::uint8_t Compose(std::uint8_t foreground, std::uint8_t background, bool blinks) {
  return static_cast<std::uint8_t>((blinks ? 0x80 : 0) | ((background & 0x07) << 4) |
                                   (foreground & 0x0F));
}

}  // namespace pc_attribute
