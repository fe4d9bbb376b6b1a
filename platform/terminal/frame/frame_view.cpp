// SPDX-License-Identifier: MIT
#include "terminal/frame/frame_view.h"

#include "drawn_cursor.h"

// Turns a screen index into its terminal cell and its look, with the drawn cursor laid over the
// cell's own attribute.
Placement PlacementOf(const ScreenWindow& window, GridSize terminal) {
  return {.terminal = terminal, .window = window};
}

TerminalStyle FrameView::StyleAt(int index) const {
  const std::uint8_t attribute = CellAt(index).attribute;
  // Checked first, so a block wins over an underline; kNoCell (-1) matches no valid index.
  if (index == blocked) return DrawnBlockStyle(attribute, depth);
  TerminalStyle style = StyleFor(attribute, depth);
  style.underline = index == underlined;
  return style;
}

bool FrameView::Shows(int index) const {
  // The window counts from 1: index 85 is column 6, row 2.
  return placement.window.Shows(index % kScreenColumns + 1, index / kScreenColumns + 1);
}

int FrameView::TerminalColumn(int index) const {
  return placement.window.TerminalColumn(index % kScreenColumns + 1);
}

int FrameView::TerminalRow(int index) const {
  return placement.window.TerminalRow(index / kScreenColumns + 1);
}
