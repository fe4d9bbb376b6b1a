// SPDX-License-Identifier: MIT
#include "platform/terminal/frame/drawn_cursor.h"

bool DrawsCursor(const TerminalCaps& caps, const CursorLook& look, ColorDepth depth,
                 const TerminalNeeds& needs) {
  if (depth == ColorDepth::kMonochrome) return false;
  if (needs.drawn_cursor_shapes) return true;
  return look.complete && !look.color && caps.cursor_color_reset.empty() &&
         needs.cursor_style.empty();
}

TerminalStyle DrawnBlockStyle(std::uint8_t attribute, ColorDepth depth) {
  const int text = attribute & 0x0F;
  const auto background = static_cast<std::uint8_t>((attribute >> 4) & 0x07);
  // The background's colour as a text colour, on black for now.
  TerminalStyle style = StyleFor(static_cast<std::uint8_t>((attribute & 0x80) | background), depth);
  switch (depth) {
    case ColorDepth::kDirect:
      style.background = DirectColor(PcRgb(text));
      break;
    case ColorDepth::kSixteen:
      style.background = PcToAnsi(text);
      break;
    case ColorDepth::kEight:
      style.background = PcToAnsi(text & 7);
      break;
    case ColorDepth::kMonochrome:
      style.reverse = true;
      break;
  }
  return style;
}
