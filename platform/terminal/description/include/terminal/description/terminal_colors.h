// SPDX-License-Identifier: MIT
// PC text attributes as a terminal can show them: ANSI colours, bold, reverse video and blink.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/pc_colors.h"
#include "terminal/description/terminal_caps.h"

// What the terminal can do with colour.
enum class ColorDepth : std::uint8_t {
  kMonochrome,  // no colours, or the user asked for none
  kEight,       // the eight ANSI colours; bright foregrounds as bold
  kSixteen,     // sixteen or more: every PC colour as itself
  kDirect,      // red, green and blue: every PC colour as the PC showed it
};

// The depth for a terminal with `colors` colours (0 or less: none).
ColorDepth DepthFor(int colors, bool no_color);

struct TerminalStyle {
  int foreground = -1;  // ANSI colour number or DirectColor, -1 for the terminal's own
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  bool underline = false;  // in the text colour: the drawn cursor while inserting
  friend constexpr bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

// The PC palette orders its low three bits blue, green, red; ANSI orders them red, green, blue.
constexpr int PcToAnsi(int pc_color) {
  constexpr int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kLow[pc_color & 7] | (pc_color & 8);
}

// The PC's own colour `pc_color` (0..15) as 0xRRGGBB: the CGA palette, brown included.
constexpr std::uint32_t PcRgb(int pc_color) {
  constexpr std::uint32_t kCga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return kCga[pc_color & 15];
}

// A colour of TerminalStyle given as 0xRRGGBB, apart from every palette number.
inline constexpr int kDirectColorBit = 1 << 24;
constexpr int DirectColor(std::uint32_t rgb) { return kDirectColorBit | static_cast<int>(rgb); }
constexpr bool IsDirectColor(int color) { return color >= kDirectColorBit; }

TerminalStyle StyleFor(std::uint8_t attribute, ColorDepth depth);

// The terminal's strings that colour the final words on standard output, worked out from its
// description at start: the words are written after the description is let go.
struct WordsColors {
  std::array<std::string, 16> foreground;  // by PC colour; empty for the terminal's own
  std::string reset;

  // The string for the attribute's foreground (its background is not taken).
  const std::string& For(std::uint8_t attribute) const {
    return foreground[pc_attribute::Foreground(attribute)];
  }
};

// Nothing for the PC's plain text (light gray) or black, which would vanish, and no colour at
// all where the description cannot end it again.
WordsColors WordsColorsFor(const TerminalCaps& caps, ColorDepth depth);
