// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_colors.h"

namespace {

constexpr int kBrightBit = 8;

// The low four bits are the foreground, the next three the background, the top one blink: 0x9E is
// foreground 14 on background 1, blinking.
int ForegroundOf(std::uint8_t attribute) { return attribute & 0x0F; }
int BackgroundOf(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
bool BlinkOf(std::uint8_t attribute) { return (attribute & 0x80) != 0; }

}  // namespace

ColorDepth DepthFor(int colors, bool no_color) {
  if (no_color || colors < 8) return ColorDepth::kMonochrome;
  return colors >= 16 ? ColorDepth::kSixteen : ColorDepth::kEight;
}

TerminalStyle StyleFor(std::uint8_t attribute, ColorDepth depth) {
  const int foreground = ForegroundOf(attribute);
  const int background = BackgroundOf(attribute);
  TerminalStyle style;
  style.blink = BlinkOf(attribute);
  switch (depth) {
    case ColorDepth::kSixteen:
      style.foreground = PcToAnsi(foreground);
      style.background = PcToAnsi(background);
      break;
    case ColorDepth::kEight:
      // The bright bit moves into bold: foreground 12 becomes PC colour 4, which is ANSI 1, in
      // bold.
      style.foreground = PcToAnsi(foreground & 7);
      style.background = PcToAnsi(background);
      style.bold = (foreground & kBrightBit) != 0;
      break;
    case ColorDepth::kMonochrome:
      // Without colours, any background but black shows as reverse video, and both colour numbers
      // stay at -1.
      style.reverse = background != 0;
      style.bold = (foreground & kBrightBit) != 0;
      break;
  }
  return style;
}

std::string ForegroundSgr(std::uint8_t attribute, ColorDepth depth) {
  const int foreground = ForegroundOf(attribute);
  if (depth == ColorDepth::kMonochrome || foreground == 0 || foreground == 7) return {};
  const int ansi = PcToAnsi(foreground);
  const bool bright = (ansi & kBrightBit) != 0;
  const int base = ansi & 7;
  if (depth == ColorDepth::kSixteen) {
    // PcToAnsi leaves the bright bit in place, so foreground 12 is ANSI 9, base 1: code 91 here,
    // 1;31 with eight colours.
    return "\x1b[" + std::to_string((bright ? 90 : 30) + base) + "m";
  }
  return std::string("\x1b[") + (bright ? "1;" : "") + std::to_string(30 + base) + "m";
}
