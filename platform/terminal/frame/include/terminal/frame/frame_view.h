// SPDX-License-Identifier: MIT
// The frame being drawn as the terminal is to show it: where the window puts each of the
// screen's cells, and each cell's glyph and look, the program's drawn cursor included.
#pragma once

#include <string_view>

#include "console/screen.h"
#include "console/screen_window.h"
#include "terminal/description/glyph_table.h"
#include "terminal/description/terminal_colors.h"

// The terminal's size, and the window: which part of the 80 x 25 screen it shows, and where.
struct Placement {
  GridSize terminal = kScreenSize;
  ScreenWindow window = WindowFor(kScreenSize, kScreenSize, {}, {});
};

// The placement of a window in a terminal of `terminal` size.
Placement PlacementOf(const ScreenWindow& window, GridSize terminal);

// No cell: where the drawn cursor is not.
inline constexpr int kNoCell = -1;

// Cells are screen indexes (row * 80 + column, from 0).
struct FrameView {
  const Screen& screen;
  const Placement& placement;
  const GlyphTable& glyphs;
  ColorDepth depth;
  int underlined = kNoCell;  // the drawn insert cursor's cell
  int blocked = kNoCell;     // the drawn block's cell

  const Cell& CellAt(int index) const { return screen.cells[static_cast<std::size_t>(index)]; }
  std::string_view GlyphAt(int index) const { return glyphs[CellAt(index).character]; }
  TerminalStyle StyleAt(int index) const;
  // Whether the window shows the cell.
  bool Shows(int index) const;
  // The terminal cell the window shows the screen cell at, from 0.
  int TerminalColumn(int index) const;
  int TerminalRow(int index) const;
};
