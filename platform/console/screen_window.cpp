// SPDX-License-Identifier: MIT
#include "console/screen_window.h"

#include <algorithm>
#include <optional>

namespace {

// Cells of one axis, 0-based, first to last.
struct Span {
  int first = 0;
  int last = 0;
  int Length() const { return last - first + 1; }
};

struct AxisPlace {
  int origin = 0;  // 0-based first screen cell shown
  int shown = 0;
  int offset = 0;  // where the terminal shows it
};

// One axis of the window; `keep` is what must stay in view, none for the top left.
AxisPlace PlaceAxis(int screen, int terminal, int previous_origin, std::optional<Span> keep) {
  // The whole axis fits and is centred: 80 cells on 101 start at offset 10.
  if (terminal >= screen) return {.origin = 0, .shown = screen, .offset = (terminal - screen) / 2};
  const int max_origin = screen - terminal;
  int origin = 0;
  if (keep) {
    origin = std::clamp(previous_origin, 0, max_origin);
    // Scrolls no further than needed: with 40 cells shown from origin 0, keeping cell 50 moves the
    // origin to 11. The bounds stay in order because KeepInView joins only spans that fit.
    origin = std::clamp(origin, keep->last - terminal + 1, keep->first);
    origin = std::clamp(origin, 0, max_origin);
  }
  return {.origin = origin, .shown = terminal, .offset = 0};
}

// The cursor's cell, joined by the field's cells when both fit the axis together.
Span KeepInView(int cursor, int field_first, int field_last, bool has_field, int screen,
                int terminal) {
  const Span cursor_only = {cursor, cursor};
  if (!has_field) return cursor_only;
  // Clipped to the screen, so a field running off its edge asks for no cells beyond.
  const Span joined = {std::min(cursor, std::max(field_first, 0)),
                       std::max(cursor, std::min(field_last, screen - 1))};
  return joined.Length() <= terminal ? joined : cursor_only;
}

}  // namespace

// Places each axis on its own. Passing the last result as previous keeps the window still while
// the cursor and its field stay in view.
ScreenWindow WindowFor(GridSize screen, GridSize terminal, const WindowFocus& focus,
                       const ScreenWindow& previous) {
  if (!WindowUsable(terminal)) {
    // Keeps the old origin through an unusable size, so a later call can scroll on from it.
    ScreenWindow hidden = previous;
    hidden.usable = false;
    return hidden;
  }
  std::optional<Span> keep_columns;
  std::optional<Span> keep_rows;
  if (focus.cursor_visible) {
    const int cursor_x = std::clamp(focus.cursor_column - 1, 0, screen.columns - 1);
    const int cursor_y = std::clamp(focus.cursor_row - 1, 0, screen.rows - 1);
    const FieldExtent& field = focus.field;
    const bool has_field = field.width > 0 && field.column >= 1 && field.column <= screen.columns &&
                           field.row >= 1 && field.row <= screen.rows;
    // Columns count from 1 and spans from 0: column 10 with width 5 covers cells 9 to 13.
    keep_columns = KeepInView(cursor_x, field.column - 1, field.column + field.width - 2, has_field,
                              screen.columns, terminal.columns);
    keep_rows =
        KeepInView(cursor_y, field.row - 1, field.row - 1, has_field, screen.rows, terminal.rows);
  }
  // PlaceAxis counts origins from 0 and ScreenWindow from 1, hence the - 1 here and the + 1 below.
  const AxisPlace across =
      PlaceAxis(screen.columns, terminal.columns, previous.origin_column - 1, keep_columns);
  const AxisPlace down = PlaceAxis(screen.rows, terminal.rows, previous.origin_row - 1, keep_rows);
  return {.usable = true,
          .origin_column = across.origin + 1,
          .origin_row = down.origin + 1,
          .columns = across.shown,
          .rows = down.shown,
          .left = across.offset,
          .top = down.offset};
}
