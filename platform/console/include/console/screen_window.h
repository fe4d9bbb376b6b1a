// SPDX-License-Identifier: MIT
// The window: which part of the 80 x 25 screen a terminal of another size shows, and where.
#pragma once

#include "console/screen.h"

struct GridSize {
  int columns = 0;
  int rows = 0;
  friend constexpr bool operator==(const GridSize&, const GridSize&) = default;
};

inline constexpr GridSize kScreenSize = {kScreenColumns, kScreenRows};
// Below this the form is not shown at all: too little of it would be in view to fill it in.
inline constexpr GridSize kMinimumWindow = {40, 10};

// What the window must keep in view: the cursor and, where it fits, the field being edited.
struct WindowFocus {
  int cursor_column = 1;  // 1-based
  int cursor_row = 1;
  bool cursor_visible = false;
  FieldExtent field;
};

constexpr WindowFocus FocusOf(const Screen& screen) {
  return {.cursor_column = screen.CursorColumn(),
          .cursor_row = screen.CursorRow(),
          .cursor_visible = screen.CursorVisible(),
          .field = screen.field};
}

struct ScreenWindow {
  bool usable = false;    // false below the minimum: a notice stands in for the form
  int origin_column = 1;  // the screen cell shown in the window's top-left corner, 1-based
  int origin_row = 1;
  int columns = 0;  // screen cells shown across and down
  int rows = 0;
  int left = 0;  // 0-based terminal column and row of the origin cell: not 0 when centred
  int top = 0;

  constexpr bool Shows(int column, int row) const {
    return usable && column >= origin_column && column < origin_column + columns &&
           row >= origin_row && row < origin_row + rows;
  }
  // 0-based terminal place of a screen cell that the window shows.
  constexpr int TerminalColumn(int column) const { return left + column - origin_column; }
  constexpr int TerminalRow(int row) const { return top + row - origin_row; }

  friend constexpr bool operator==(const ScreenWindow&, const ScreenWindow&) = default;
};

constexpr bool WindowUsable(GridSize terminal) {
  return terminal.columns >= kMinimumWindow.columns && terminal.rows >= kMinimumWindow.rows;
}

// A terminal at least as large as the screen shows it centred. A smaller one shows a part of
// it, from the top left at first; the window then moves from `previous` only as far as needed
// to keep the focus in view, so that it does not jump while the cursor moves inside it. With the
// cursor hidden it shows the top left.
ScreenWindow WindowFor(GridSize screen, GridSize terminal, const WindowFocus& focus,
                       const ScreenWindow& previous);
