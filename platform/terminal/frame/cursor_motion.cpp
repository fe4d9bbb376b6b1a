// SPDX-License-Identifier: MIT
#include "terminal/frame/cursor_motion.h"

#include "terminal/description/terminfo_params.h"

namespace {

std::optional<std::string> Repeated(const std::string& sequence, int times) {
  if (sequence.empty()) return std::nullopt;
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += sequence;
  return repeated;
}

}  // namespace

void CursorMotion::MoveTo(int column, int row, const FrameView& frame, TerminalState& state,
                          std::string& out, bool glyph_next) const {
  if (state.column == column && state.row == row) return;
  if (glyph_next && WrapsThere(column, row, state)) {
    state.column = column;
    state.row = row;
    return;
  }
  if (!caps_.msgr && state.pen && *state.pen != TerminalStyle{}) {
    out += caps_.sgr0;
    state.pen = TerminalStyle{};
  }
  out += Motion(column, row, frame, state);
  state.column = column;
  state.row = row;
}

std::size_t CursorMotion::StepOverCost(int blanks) const {
  const auto skip = ExpandIfPresent(caps_.cuf, blanks);
  return skip ? skip->size() : caps_.cup.size();
}

// Where the cursor waits to wrap at the end of a row that spans the terminal, the next glyph
// goes to the start of the row below by itself; not from the last row, which would scroll.
bool CursorMotion::WrapsThere(int column, int row, const TerminalState& state) const {
  return caps_.am && caps_.xenl && state.column == placement_.terminal.columns && column == 0 &&
         row == state.row + 1 && row < placement_.terminal.rows &&
         placement_.window.columns == placement_.terminal.columns;
}

// The cheapest of: cup; home; a vertical then a horizontal step, each relative (one at a time
// or counted), to a row or column, or from the line's start; or rewriting the cells in between.
std::string CursorMotion::Motion(int column, int row, const FrameView& frame,
                                 const TerminalState& state) const {
  std::string best = ExpandCapability(caps_.cup, {row, column});
  auto consider = [&best](const std::optional<std::string>& vertical,
                          const std::optional<std::string>& horizontal) {
    if (vertical && horizontal && vertical->size() + horizontal->size() < best.size()) {
      best = *vertical + *horizontal;
    }
  };
  if (column == 0 && row == 0 && !caps_.home.empty()) consider(caps_.home, std::string());
  if (state.column < 0 || state.row < 0) return best;
  if (state.column >= placement_.terminal.columns) {
    consider(FromRowEnd(column, row, state), std::string());
    return best;
  }
  for (const auto& step_down : VerticalSteps(row, state)) {
    for (const auto& step_right : HorizontalSteps(column, row, frame, state)) {
      consider(step_down, step_right);
    }
  }
  return best;
}

std::array<std::optional<std::string>, 3> CursorMotion::VerticalSteps(
    int row, const TerminalState& state) const {
  const int down = row - state.row;
  if (down == 0) return {std::string()};
  if (down < 0) {
    return {Repeated(caps_.cuu1, -down), ExpandIfPresent(caps_.cuu, -down),
            ExpandIfPresent(caps_.vpa, row)};
  }
  // A line feed would become CR LF under the tty's output processing.
  return {caps_.cud1 != "\n" ? Repeated(caps_.cud1, down) : std::nullopt,
          ExpandIfPresent(caps_.cud, down), ExpandIfPresent(caps_.vpa, row)};
}

std::array<std::optional<std::string>, 5> CursorMotion::HorizontalSteps(
    int column, int row, const FrameView& frame, const TerminalState& state) const {
  const int right = column - state.column;
  if (right == 0) return {std::string()};
  std::array<std::optional<std::string>, 5> horizontal{};
  horizontal[0] = ExpandIfPresent(caps_.hpa, column);
  if (right < 0) {
    horizontal[1] = Repeated(caps_.cub1, -right);
    horizontal[2] = ExpandIfPresent(caps_.cub, -right);
  } else {
    horizontal[1] = Repeated(caps_.cuf1, right);
    horizontal[2] = ExpandIfPresent(caps_.cuf, right);
    horizontal[3] = WriteThrough(column, row, frame, state);
  }
  if (!caps_.cr.empty()) {
    const auto from_start = column == 0 ? std::optional<std::string>(std::string())
                                        : ExpandIfPresent(caps_.cuf, column);
    if (from_start) horizontal[4] = caps_.cr + *from_start;
  }
  return horizontal;
}

// From a row's end, where the terminal waits to wrap: to the next rows' start by line feeds
// (after a carriage return, unless the tty adds one to each), then along. Terminals agree on
// what these do there; a step back or along from a pending wrap they do not.
std::optional<std::string> CursorMotion::FromRowEnd(int column, int row,
                                                    const TerminalState& state) const {
  const int down = row - state.row;
  if (down <= 0 || caps_.cud1 != "\n" || (caps_.cr.empty() && !caps_.newline_returns)) {
    return std::nullopt;
  }
  std::string steps = caps_.newline_returns ? std::string() : caps_.cr;
  steps.append(static_cast<std::size_t>(down), '\n');
  if (column == 0) return steps;
  const auto along = ExpandIfPresent(caps_.cuf, column);
  if (!along) return std::nullopt;
  return steps + *along;
}

// The cells between the cursor and `column` written again, where they show in the pen's look
// (they are all drawn already: changes are sent from the top left).
std::optional<std::string> CursorMotion::WriteThrough(int column, int row, const FrameView& frame,
                                                      const TerminalState& state) const {
  const ScreenWindow& window = placement_.window;
  const int form_row = row - window.top + window.origin_row - 1;
  const int from = state.column - window.left + window.origin_column - 1;
  const int to = column - window.left + window.origin_column - 1;
  if (!state.pen || form_row < window.origin_row - 1 ||
      form_row >= window.origin_row - 1 + window.rows || from < window.origin_column - 1 ||
      to > window.origin_column - 1 + window.columns) {
    return std::nullopt;
  }
  std::string cells;
  for (int form_column = from; form_column < to; ++form_column) {
    const int index = form_row * kScreenColumns + form_column;
    if (frame.StyleAt(index) != *state.pen) return std::nullopt;
    cells += frame.GlyphAt(index);
  }
  return cells;
}
