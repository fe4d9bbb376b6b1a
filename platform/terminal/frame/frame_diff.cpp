// SPDX-License-Identifier: MIT
#include "terminal/frame/frame_diff.h"

#include <string_view>

#include "terminal/description/terminfo_params.h"
#include "terminal_pen.h"

// Cells outside the window never change for the terminal: they are not on it.
bool FrameDiff::Changed(int index) const {
  if (!next_.Shows(index)) return false;
  return !shown_.valid || shown_.cells[static_cast<std::size_t>(index)] != next_.CellAt(index) ||
         (index == next_.underlined) != (index == shown_.underlined) ||
         (index == next_.blocked) != (index == shown_.blocked);
}

std::optional<TerminalStyle> FrameDiff::SingleChangedStyle() const {
  std::optional<TerminalStyle> style;
  for (int index = 0; index < static_cast<int>(kScreenCells); ++index) {
    if (!Changed(index)) continue;
    const TerminalStyle cell_style = next_.StyleAt(index);
    if (style && *style != cell_style) return std::nullopt;
    style = cell_style;
  }
  return style;
}

void FrameDiff::Draw(TerminalState& state, std::string& out) const {
  int index = 0;
  while (index < static_cast<int>(kScreenCells)) {
    if (!Changed(index)) {
      ++index;
      continue;
    }
    if (const int drawn = DrawRun(index, state, out); drawn > 0) {
      index += drawn;
      continue;
    }
    DrawCell(index, state, out);
    ++index;
  }
}

// A run of changed cells from `index` drawn at once, blanks erased or a glyph repeated, where
// that is cheaper than writing them one by one: how many cells it drew, 0 for none.
int FrameDiff::DrawRun(int index, TerminalState& state, std::string& out) const {
  const TerminalStyle style = next_.StyleAt(index);
  std::string erased;
  TerminalState erased_state = state;
  const int blanks = BlankRun(index, style);
  const auto step_over = blanks > 1 ? EraseRun(index, blanks, erased_state, erased) : std::nullopt;
  std::string repeated;
  TerminalState repeated_state = state;
  const int run = RepeatRun(index, repeated_state, repeated);
  if (run > 0 && (!step_over || repeated.size() < erased.size() + *step_over)) {
    out += repeated;
    state = repeated_state;
    return run;
  }
  if (!step_over) return 0;
  out += erased;
  state = erased_state;
  return blanks;
}

// Blanks erased in their pen, the cursor left before them. Gives the bytes of the step over them
// where more changes follow in the row, for comparing costs; none when erasing does not pay.
std::optional<std::size_t> FrameDiff::EraseRun(int index, int blanks, TerminalState& state,
                                               std::string& out) const {
  const int row_end = (index / kScreenColumns + 1) * kScreenColumns;
  bool more_in_row = false;
  for (int later = index + blanks; later < row_end && !more_in_row; ++later) {
    more_in_row = Changed(later);
  }
  motion_.MoveTo(next_.TerminalColumn(index), next_.TerminalRow(index), next_, state, out);
  SetPen(caps_, next_.StyleAt(index), state.pen, out);
  if (!Erase(index, blanks, more_in_row, state, out)) return std::nullopt;
  return more_in_row ? motion_.StepOverCost(blanks) : 0;
}

// Changed cells alike from `index` on in the row, as one glyph and a repeat (REP, which the
// terminal has shown it obeys for the form's glyphs). A repeat never leaves the cursor in the
// last column: some terminals then take it for past the end and wrap the next glyph. How many
// cells it drew, 0 where it does not pay.
int FrameDiff::RepeatRun(int index, TerminalState& state, std::string& out) const {
  if (!repeat_ || index == next_.underlined || index == next_.blocked) return 0;
  const Cell& cell = next_.CellAt(index);
  const int row_end = (index / kScreenColumns + 1) * kScreenColumns;
  const int last_cell = next_.placement.terminal.columns - 3;  // the cursor stops before the last
  int end = index;
  while (end < row_end && next_.TerminalColumn(end) <= last_cell && Changed(end) &&
         next_.CellAt(end) == cell && end != next_.underlined && end != next_.blocked) {
    ++end;
  }
  const int run = end - index;
  if (run < 2) return 0;
  const std::string_view glyph = next_.GlyphAt(index);
  const std::string repeat = RepeatSequence(run - 1);
  if (glyph.size() + repeat.size() >= glyph.size() * static_cast<std::size_t>(run)) return 0;
  motion_.MoveTo(next_.TerminalColumn(index), next_.TerminalRow(index), next_, state, out, true);
  SetPen(caps_, next_.StyleAt(index), state.pen, out);
  out += glyph;
  out += repeat;
  state.column += run;
  return run;
}

// Changed blanks from `index` on in the row, all in `style`.
int FrameDiff::BlankRun(int index, const TerminalStyle& style) const {
  const int row_end = (index / kScreenColumns + 1) * kScreenColumns;
  int blanks = 0;
  for (int at = index; at < row_end && Changed(at); ++at) {
    if (next_.GlyphAt(at) != " " || next_.StyleAt(at) != style) break;
    ++blanks;
  }
  return blanks;
}

// Blanks by erasing, where the terminal fills erased cells with the pen's look and that is
// cheaper than writing them. The cursor stays where it is.
bool FrameDiff::Erase(int index, int blanks, bool more_in_row, TerminalState& state,
                      std::string& out) const {
  const TerminalStyle& pen = *state.pen;
  if (pen.reverse || pen.underline || (pen.background >= 0 && !caps_.bce)) return false;
  const int written_cost = blanks * static_cast<int>(next_.glyphs[' '].size());
  // Up to the terminal's right edge, el is enough.
  if (!more_in_row && next_.TerminalColumn(index) + blanks == next_.placement.terminal.columns &&
      !caps_.el.empty() && static_cast<int>(caps_.el.size()) < written_cost) {
    out += caps_.el;
    return true;
  }
  const auto erase = ExpandIfPresent(caps_.ech, blanks);
  if (!erase) return false;
  const std::size_t cost = erase->size() + (more_in_row ? motion_.StepOverCost(blanks) : 0);
  if (cost >= static_cast<std::size_t>(written_cost)) return false;
  out += *erase;
  return true;
}

void FrameDiff::DrawCell(int index, TerminalState& state, std::string& out) const {
  const int column = next_.TerminalColumn(index);
  const int row = next_.TerminalRow(index);
  const GridSize terminal = next_.placement.terminal;
  const bool last_column = column == terminal.columns - 1;
  const bool corner = last_column && row == terminal.rows - 1;
  // Without xenl, writing the bottom-right cell would scroll: margins off for that one cell.
  const bool margins_in_the_way = corner && caps_.am && !caps_.xenl;
  if (margins_in_the_way && (caps_.rmam.empty() || caps_.smam.empty())) {
    InsertCorner(index, state, out);
    return;
  }
  motion_.MoveTo(column, row, next_, state, out, !margins_in_the_way);
  SetPen(caps_, next_.StyleAt(index), state.pen, out);
  if (margins_in_the_way) out += caps_.rmam;
  out += next_.GlyphAt(index);
  if (margins_in_the_way) out += caps_.smam;
  state.column = column + 1;
  // In the last column the cursor waits to wrap (past the row's end), or wrapped, or stays:
  // only the first is known for certain.
  if (last_column && !(caps_.am && caps_.xenl)) state.column = state.row = -1;
}

// The bottom-right cell where writing it would scroll: its glyph is written one cell to the
// left, pushed into the corner by an inserted cell, and the cell before it written again. Without
// a way to insert, the corner stays undrawn.
void FrameDiff::InsertCorner(int index, TerminalState& state, std::string& out) const {
  const bool can_insert =
      !caps_.ich1.empty() || !caps_.ich.empty() || (!caps_.smir.empty() && !caps_.rmir.empty());
  if (!can_insert || index % kScreenColumns == 0) return;
  const int column = next_.TerminalColumn(index);
  const int row = next_.TerminalRow(index);
  motion_.MoveTo(column - 1, row, next_, state, out);
  SetPen(caps_, next_.StyleAt(index), state.pen, out);
  out += next_.GlyphAt(index);
  state.column = column;
  motion_.MoveTo(column - 1, row, next_, state, out);
  SetPen(caps_, next_.StyleAt(index - 1), state.pen, out);
  const bool insert_mode = caps_.ich1.empty() && caps_.ich.empty();
  out += insert_mode           ? caps_.smir
         : !caps_.ich1.empty() ? caps_.ich1
                               : ExpandCapability(caps_.ich, {1});
  out += next_.GlyphAt(index - 1);
  if (insert_mode) out += caps_.rmir;
  state.column = column;
}
