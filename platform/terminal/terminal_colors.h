// SPDX-License-Identifier: MIT
// PC text attributes as a terminal can show them: ANSI colours, bold, reverse video and blink.
#pragma once

#include <cstdint>
#include <string>

// What the terminal can do with colour.
enum class ColorDepth : std::uint8_t {
  kMonochrome,  // no colours, or the user asked for none
  kEight,       // the eight ANSI colours; bright foregrounds as bold
  kSixteen,     // sixteen or more: every PC colour as itself
};

// The depth for a terminal with `colors` colours (0 or less: none).
ColorDepth DepthFor(int colors, bool no_color);

struct TerminalStyle {
  int foreground = -1;  // ANSI colour number, -1 for the terminal's own
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  friend constexpr bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

// The PC palette orders its low three bits blue, green, red; ANSI orders them red, green, blue.
constexpr int PcToAnsi(int pc_color) {
  constexpr int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kLow[pc_color & 7] | (pc_color & 8);
}

TerminalStyle StyleFor(std::uint8_t attribute, ColorDepth depth);

// The SGR sequence that gives text the attribute's foreground on standard output, or nothing
// where the foreground is the PC's plain text (light gray) or black, which would vanish.
std::string ForegroundSgr(std::uint8_t attribute, ColorDepth depth);
