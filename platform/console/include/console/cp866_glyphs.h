// SPDX-License-Identifier: MIT
// The code page 866 glyphs the program draws with, by name.
#pragma once

#include <cstdint>

namespace glyph {

inline constexpr std::uint8_t kBlank = 0x20;
inline constexpr std::uint8_t kSquare = 0xFE;         // ■
inline constexpr std::uint8_t kLeftTriangle = 0x11;   // ◄ on the PC's screen font
inline constexpr std::uint8_t kRightTriangle = 0x10;  // ►
inline constexpr std::uint8_t kLightShade = 0xB0;     // ░

// Single lines.
inline constexpr std::uint8_t kLightHorizontal = 0xC4;  // ─
inline constexpr std::uint8_t kLightVertical = 0xB3;    // │
inline constexpr std::uint8_t kLightDownRight = 0xDA;   // ┌
inline constexpr std::uint8_t kLightDownLeft = 0xBF;    // ┐
inline constexpr std::uint8_t kLightUpRight = 0xC0;     // └
inline constexpr std::uint8_t kLightUpLeft = 0xD9;      // ┘

// Double lines.
inline constexpr std::uint8_t kDoubleHorizontal = 0xCD;  // ═
inline constexpr std::uint8_t kDoubleVertical = 0xBA;    // ║
inline constexpr std::uint8_t kDoubleDownRight = 0xC9;   // ╔
inline constexpr std::uint8_t kDoubleDownLeft = 0xBB;    // ╗
inline constexpr std::uint8_t kDoubleUpRight = 0xC8;     // ╚
inline constexpr std::uint8_t kDoubleUpLeft = 0xBC;      // ╝

}  // namespace glyph
