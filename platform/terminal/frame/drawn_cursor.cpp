// SPDX-License-Identifier: MIT
#include "platform/terminal/frame/drawn_cursor.h"

bool DrawsCursor(const TerminalCaps& caps, const CursorLook& look, ColorDepth depth,
                 const TerminalNeeds& needs) {
  if (depth == ColorDepth::kMonochrome) return false;
  if (needs.drawn_cursor_shapes) return true;
  return look.complete && !look.color && caps.cursor_color_reset.empty() &&
         needs.cursor_style.empty();
}

// The text colour becomes the background without its bright bit, which a background lacks; the
// blink bit stays.
Screen WithDrawnCursor(const Screen& screen) {
  Screen drawn = screen;
  if (!screen.CursorVisible()) return drawn;
  std::uint8_t& attribute = drawn.At(screen.CursorColumn(), screen.CursorRow()).attribute;
  const auto foreground = static_cast<std::uint8_t>(attribute & 0x07);
  const auto background = static_cast<std::uint8_t>((attribute >> 4) & 0x07);
  attribute = static_cast<std::uint8_t>((attribute & 0x80) | (foreground << 4) | background);
  return drawn;
}
