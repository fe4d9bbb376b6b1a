// SPDX-License-Identifier: MIT
#include "terminal/description/terminal_colors.h"

#include "terminal/description/terminfo_params.h"

namespace {

// Fits PC text attributes to the colours a terminal can show. DepthFor picks a depth from the
// colour count, and StyleFor turns one attribute byte into a style for that depth. WordsColorsFor
// runs StyleFor over foreground numbers and expands the results into ready sequences.
constexpr int kBrightBit = 8;

}  // namespace

ColorDepth DepthFor(int colors, bool no_color) {
  // no_color wins over any count; 8 to 15 colours give kEight, and kDirect never comes from here.
  if (no_color || colors < 8) return ColorDepth::kMonochrome;
  return colors >= 16 ? ColorDepth::kSixteen : ColorDepth::kEight;
}

TerminalStyle StyleFor(std::uint8_t attribute, ColorDepth depth) {
  const int foreground = pc_attribute::Foreground(attribute);
  const int background = pc_attribute::Background(attribute);
  TerminalStyle style;
  style.blink = pc_attribute::Blinks(attribute);
  switch (depth) {
    case ColorDepth::kDirect:
      style.foreground = DirectColor(PcRgb(foreground));
      style.background = DirectColor(PcRgb(background));
      break;
    case ColorDepth::kSixteen:
      style.foreground = PcToAnsi(foreground);
      style.background = PcToAnsi(background);
      break;
    case ColorDepth::kEight:
      // Bold stands in for the bright bit: foreground 12 becomes colour 4 with bold.
      style.foreground = PcToAnsi(foreground & 7);
      style.background = PcToAnsi(background);
      style.bold = (foreground & kBrightBit) != 0;
      break;
    case ColorDepth::kMonochrome:
      style.reverse = background != 0;
      style.bold = (foreground & kBrightBit) != 0;
      break;
  }
  return style;
}

WordsColors WordsColorsFor(const TerminalCaps& caps, ColorDepth depth) {
  WordsColors colors;
  // Without setaf no colour can be set, and without sgr0 none could be undone.
  if (depth == ColorDepth::kMonochrome || caps.setaf.empty() || caps.sgr0.empty()) return colors;
  colors.reset = caps.sgr0;
  for (int pc = 1; pc < static_cast<int>(colors.foreground.size()); ++pc) {
    if (pc == 7) continue;
    // The words stand on the shell's screen, in its palette, whatever colours the form had.
    const TerminalStyle style = StyleFor(
        static_cast<std::uint8_t>(pc), depth == ColorDepth::kDirect ? ColorDepth::kSixteen : depth);
    std::string& sequence = colors.foreground[static_cast<std::size_t>(pc)];
    // Assigned first, since setaf is appended to it.
    if (style.bold) sequence = caps.bold;
    sequence += ExpandCapability(caps.setaf, {style.foreground});
  }
  return colors;
}
