// SPDX-License-Identifier: MIT
#include "drawn_cursor.h"

#include "console/pc_colors.h"

// Decides whether the program draws its own cursor, and computes the look of the cell under it.
// The order of the tests matters: monochrome overrides drawn_cursor_shapes, which overrides what
// is known of the cursor's colour and style.
bool DrawsCursor(const TerminalCaps& caps, const CursorLook& look, ColorDepth depth,
                 const TerminalNeeds& needs) {
  if (depth == ColorDepth::kMonochrome) return false;
  if (needs.drawn_cursor_shapes) return true;
  return look.complete && !look.color && caps.cursor_color_reset.empty() &&
         needs.cursor_style.empty();
}

TerminalStyle DrawnBlockStyle(std::uint8_t attribute, ColorDepth depth) {
  const int text = pc_attribute::Foreground(attribute);
  // The background's colour as a text colour, on black for now.
  TerminalStyle style =
      StyleFor(pc_attribute::Compose(pc_attribute::Background(attribute), pc_color::kBlack,
                                     pc_attribute::Blinks(attribute)),
               depth);
  // Only the background is replaced here. Text 14 on background 1 becomes 1 on 14, or 1 on 6 with
  // eight colours (14 & 7).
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
