// SPDX-License-Identifier: MIT
#include "platform/terminal/frame/frame_renderer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/console/cp866_glyphs.h"
#include "platform/terminal/description/terminfo_params.h"

namespace {

constexpr int kStyleBlock = 2;
constexpr int kStyleUnderline = 4;

std::optional<std::string> Repeated(const std::string& sequence, int times) {
  if (sequence.empty()) return std::nullopt;
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += sequence;
  return repeated;
}

std::optional<std::string> Expanded(const std::string& capability, int param) {
  if (capability.empty()) return std::nullopt;
  return ExpandCapability(capability, {param});
}

// A palette colour by the entry's setaf or setab; a direct one by its setrgbf or setrgbb, else
// by the SGR that every terminal taking direct colour reads (38;2 or 48;2).
std::string ColorSequence(const std::string& palette, const std::string& direct, int sgr,
                          int color) {
  if (!IsDirectColor(color)) return ExpandCapability(palette, {color});
  const int red = (color >> 16) & 0xFF;
  const int green = (color >> 8) & 0xFF;
  const int blue = color & 0xFF;
  if (!direct.empty()) return ExpandCapability(direct, {red, green, blue});
  return "\x1b[" + std::to_string(sgr) + ";2;" + std::to_string(red) + ";" + std::to_string(green) +
         ";" + std::to_string(blue) + "m";
}

// ESC [ and parameters of digits and ";" and m: an SGR that another can be joined to.
bool IsPlainSgr(std::string_view sequence) {
  if (sequence.size() < 4 || sequence.substr(0, 2) != "\x1b[" || sequence.back() != 'm') {
    return false;
  }
  const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  return parameters.front() != ';' && parameters.back() != ';' &&
         parameters.find_first_not_of("0123456789;") == std::string_view::npos;
}

// Appends `sequence`, as one SGR with the plain SGR that `out` ends in after `from` where both
// are plain: ESC [ 93 m and ESC [ 44 m go as ESC [ 93 ; 44 m.
void AppendJoined(std::string& out, std::size_t from, std::string_view sequence) {
  const std::size_t last = out.rfind('\x1b');
  if (IsPlainSgr(sequence) && last != std::string::npos && last >= from &&
      IsPlainSgr(std::string_view(out).substr(last))) {
    out.back() = ';';
    out += sequence.substr(2);
    return;
  }
  out += sequence;
}

}  // namespace

std::string RepeatSequence(int times) { return "\x1b[" + std::to_string(times) + "b"; }

FrameRenderer::FrameRenderer(TerminalCaps caps, ColorDepth depth, const GlyphTable& glyphs)
    : caps_(std::move(caps)), depth_(depth), glyphs_(glyphs) {
  UseCursorLook({}, {});
}

// Only what the look changes is shown afresh: an answer that changes nothing sends nothing.
void FrameRenderer::UseCursorLook(const CursorLook& look, const TerminalNeeds& needs) {
  const TerminalCaps caps = WithNeeds(caps_, needs);
  const std::array<std::string, 2> styles = {CursorStyleSequence(caps, look, kStyleUnderline),
                                             CursorStyleSequence(caps, look, kStyleBlock)};
  // The cursor keeps the terminal's own colour in monochrome.
  const bool colored = look.color.has_value() && depth_ != ColorDepth::kMonochrome;
  if (styles != cursor_styles_ && shown_shape_ != CursorShape::kHidden) shown_shape_.reset();
  if (colored != cursor_look_.color.has_value()) shown_cursor_color_.reset();
  cursor_styles_ = styles;
  cursor_look_ = look;
  if (needs.drawn_cursor_shapes != needs_.drawn_cursor_shapes) shown_valid_ = false;
  needs_ = needs;
  draws_cursor_ = DrawsCursor(caps_, look, depth_, needs);
  if (!colored) cursor_look_.color.reset();
}

Placement PlacementOf(const ScreenWindow& window, GridSize terminal) {
  return {.terminal = terminal, .window = window};
}

void FrameRenderer::Forget(const Placement& placement) {
  placement_ = placement;
  state_ = {};
  shown_valid_ = false;
  shown_shape_.reset();
  shown_cursor_color_.reset();
}

// Cells outside the window never change for the terminal: they are not on it.
bool FrameRenderer::Changed(int index, const Screen& next) const {
  if (!placement_.window.Shows(index % kScreenColumns + 1, index / kScreenColumns + 1)) {
    return false;
  }
  return !shown_valid_ ||
         shown_[static_cast<std::size_t>(index)] != next.cells[static_cast<std::size_t>(index)] ||
         (index == underlined_) != (index == shown_underlined_) ||
         (index == blocked_) != (index == shown_blocked_);
}

TerminalStyle FrameRenderer::CellStyle(const Screen& next, int index) const {
  const std::uint8_t attribute = next.cells[static_cast<std::size_t>(index)].attribute;
  if (index == blocked_) return DrawnBlockStyle(attribute, depth_);
  TerminalStyle style = StyleFor(attribute, depth_);
  style.underline = index == underlined_;
  return style;
}

int FrameRenderer::TerminalColumn(int index) const {
  return placement_.window.TerminalColumn(index % kScreenColumns + 1);
}

int FrameRenderer::TerminalRow(int index) const {
  return placement_.window.TerminalRow(index / kScreenColumns + 1);
}

// Where the terminal's own cursor keeps one shape, the drawn one is an underline in the cell's
// text colour while inserting; a block otherwise.
void FrameRenderer::RenderWithDrawnCursor(const Screen& next, std::string& out) {
  const CursorShape shape = ShapeOf(next);
  if (draws_cursor_ && shape != CursorShape::kHidden) {
    const int cell = next.cursor_y * kScreenColumns + next.cursor_x;
    const bool underline = needs_.drawn_cursor_shapes && shape == CursorShape::kUnderline;
    (underline ? underlined_ : blocked_) = cell;
  }
  RenderWithTerminalCursor(next, out);
  underlined_ = blocked_ = kNoCell;
}

// The blanks most of the screen is: where the terminal erases in the pen's background and the
// form covers the whole terminal, clearing in their colours leaves them drawn. A larger terminal
// keeps its own colour round the form.
void FrameRenderer::Clear(const Screen& next, std::string& out) {
  out += caps_.sgr0;
  state_.pen = TerminalStyle{};
  shown_valid_ = false;
  const ScreenWindow& window = placement_.window;
  if (caps_.bce && !caps_.clear.empty() && window.columns == placement_.terminal.columns &&
      window.rows == placement_.terminal.rows) {
    std::array<int, 256> blanks{};
    for (const Cell& cell : next.cells) {
      if (glyphs_[cell.character] == " ") ++blanks[cell.attribute];
    }
    const auto most =
        static_cast<std::uint8_t>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
    const TerminalStyle style = StyleFor(most, depth_);
    // Erased cells take the whole pen; a bold blank looks as any other.
    if (blanks[most] > 0 && style.background >= 0 && !style.reverse && !style.blink) {
      SetPen(style, state_, out);
      shown_.fill(Cell{glyph::kBlank, most});
      shown_underlined_ = shown_blocked_ = kNoCell;
      shown_valid_ = true;
    }
  }
  out += caps_.clear;
  // clear homes the cursor; without it, the cursor's place is not known.
  state_.column = state_.row = caps_.clear.empty() ? -1 : 0;
}

void FrameRenderer::RenderWithTerminalCursor(const Screen& next, std::string& out) {
  if (!shown_valid_) Clear(next, out);
  const CursorShape shape = ShapeOf(next);
  if (shape == CursorShape::kHidden && shown_shape_ != CursorShape::kHidden) {
    out += caps_.civis;
    shown_shape_ = CursorShape::kHidden;
  }
  const int cursor_index = next.cursor_y * kScreenColumns + next.cursor_x;
  const int cursor_column = TerminalColumn(cursor_index);
  const int cursor_row = TerminalRow(cursor_index);

  TerminalState plain_state = state_;
  std::string plain;
  DrawChanges(next, plain_state, plain);
  if (shape != CursorShape::kHidden) MoveTo(cursor_column, cursor_row, next, plain_state, plain);

  if (shape != CursorShape::kHidden && state_.column == cursor_column && state_.row == cursor_row) {
    SaveCursorIfCheaper(next, plain, plain_state);
  }
  out += plain;
  state_ = plain_state;
  shown_ = next.cells;
  shown_underlined_ = underlined_;
  shown_blocked_ = blocked_;
  shown_valid_ = true;
  ShowCursor(next, out);
}

// Changes of one colour away from a cursor that stays put (the clock): the pen is set before
// the save, so that it is the same after the restore whether the terminal saves it or not.
// Not with an alternate screen: many terminals keep the cursor that leaving it restores in
// the one slot sc writes, and the shell's cursor would be lost.
void FrameRenderer::SaveCursorIfCheaper(const Screen& next, std::string& update,
                                        TerminalState& update_state) const {
  const auto single_style = SingleChangedStyle(next);
  if (!single_style || caps_.sc.empty() || caps_.rc.empty() || !caps_.msgr ||
      !caps_.smcup.empty()) {
    return;
  }
  TerminalState saved_state = state_;
  std::string saved;
  SetPen(*single_style, saved_state, saved);
  saved += caps_.sc;
  DrawChanges(next, saved_state, saved);
  saved += caps_.rc;
  saved_state.column = state_.column;
  saved_state.row = state_.row;
  if (saved.size() < update.size()) {
    update = std::move(saved);
    update_state = saved_state;
  }
}

void FrameRenderer::ShowCursor(const Screen& next, std::string& out) {
  const CursorShape shape = ShapeOf(next);
  if (shape == CursorShape::kHidden) return;
  // The terminal's cursor stands in the drawn one's cell, unseen, so that it may not cover it.
  if (draws_cursor_) {
    if (shown_shape_ != CursorShape::kHidden) out += caps_.civis;
    shown_shape_ = CursorShape::kHidden;
    return;
  }
  ColorCursor(next, out);
  if (shape == shown_shape_) return;
  if (!shown_shape_ || *shown_shape_ == CursorShape::kHidden) out += caps_.cnorm;
  out += cursor_styles_[shape == CursorShape::kUnderline ? 0 : 1];
  shown_shape_ = shape;
}

// The cursor in the text colour of the cell it stands on, as the PC showed it: a terminal that
// draws it in its own foreground colour would hide it in a field of that colour.
void FrameRenderer::ColorCursor(const Screen& next, std::string& out) {
  const std::uint8_t attribute = next.At(next.cursor_x + 1, next.cursor_y + 1).attribute;
  const std::uint32_t color = PcRgb(attribute & 0x0F);
  if (shown_cursor_color_ == color) return;
  out += CursorColorSequence(cursor_look_, color);
  shown_cursor_color_ = color;
}

void FrameRenderer::RenderNotice(const std::vector<std::string>& lines, std::string& out) {
  out += caps_.sgr0;
  out += caps_.clear;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    out += ExpandCapability(caps_.cup, {static_cast<int>(line), 0});
    out += lines[line];
  }
  out += caps_.civis;
  state_ = {.column = -1, .row = -1, .pen = TerminalStyle{}};
  shown_valid_ = false;
  shown_shape_ = CursorShape::kHidden;
}

std::optional<TerminalStyle> FrameRenderer::SingleChangedStyle(const Screen& next) const {
  std::optional<TerminalStyle> style;
  for (int index = 0; index < static_cast<int>(kScreenCells); ++index) {
    if (!Changed(index, next)) continue;
    const TerminalStyle cell_style = CellStyle(next, index);
    if (style && *style != cell_style) return std::nullopt;
    style = cell_style;
  }
  return style;
}

void FrameRenderer::DrawChanges(const Screen& next, TerminalState& state, std::string& out) const {
  int index = 0;
  while (index < static_cast<int>(kScreenCells)) {
    if (!Changed(index, next)) {
      ++index;
      continue;
    }
    if (const int drawn = DrawRun(next, index, state, out); drawn > 0) {
      index += drawn;
      continue;
    }
    DrawCell(next, index, state, out);
    ++index;
  }
}

// A run of changed cells from `index` drawn at once, blanks erased or a glyph repeated, where
// that is cheaper than writing them one by one: how many cells it drew, 0 for none.
int FrameRenderer::DrawRun(const Screen& next, int index, TerminalState& state,
                           std::string& out) const {
  const TerminalStyle style = CellStyle(next, index);
  std::string erased;
  TerminalState erased_state = state;
  const int blanks = BlankRun(next, index, style);
  const auto step_over =
      blanks > 1 ? EraseRun(next, index, blanks, erased_state, erased) : std::nullopt;
  std::string repeated;
  TerminalState repeated_state = state;
  const int run = RepeatRun(next, index, repeated_state, repeated);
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
std::optional<std::size_t> FrameRenderer::EraseRun(const Screen& next, int index, int blanks,
                                                   TerminalState& state, std::string& out) const {
  const int row_end = (index / kScreenColumns + 1) * kScreenColumns;
  bool more_in_row = false;
  for (int later = index + blanks; later < row_end && !more_in_row; ++later) {
    more_in_row = Changed(later, next);
  }
  MoveTo(TerminalColumn(index), TerminalRow(index), next, state, out);
  SetPen(CellStyle(next, index), state, out);
  if (!Erase(index, blanks, more_in_row, state, out)) return std::nullopt;
  return more_in_row ? StepOverCost(blanks) : 0;
}

// The bytes of a step right over `blanks` cells: by cuf, or else by a cup to the cell after.
std::size_t FrameRenderer::StepOverCost(int blanks) const {
  const auto skip = Expanded(caps_.cuf, blanks);
  return skip ? skip->size() : caps_.cup.size();
}

// Changed cells alike from `index` on in the row, as one glyph and a repeat (REP, which the
// terminal has shown it obeys for the form's glyphs). A repeat never leaves the cursor in the
// last column: some terminals then take it for past the end and wrap the next glyph. How many
// cells it drew, 0 where it does not pay.
int FrameRenderer::RepeatRun(const Screen& next, int index, TerminalState& state,
                             std::string& out) const {
  if (!repeat_ || index == underlined_ || index == blocked_) return 0;
  const Cell& cell = next.cells[static_cast<std::size_t>(index)];
  const int row_end = (index / kScreenColumns + 1) * kScreenColumns;
  const int last_cell = placement_.terminal.columns - 3;  // the cursor stops before the last column
  int end = index;
  while (end < row_end && TerminalColumn(end) <= last_cell && Changed(end, next) &&
         next.cells[static_cast<std::size_t>(end)] == cell && end != underlined_ &&
         end != blocked_) {
    ++end;
  }
  const int run = end - index;
  if (run < 2) return 0;
  const std::string_view glyph = glyphs_[cell.character];
  const std::string repeat = RepeatSequence(run - 1);
  if (glyph.size() + repeat.size() >= glyph.size() * static_cast<std::size_t>(run)) return 0;
  MoveTo(TerminalColumn(index), TerminalRow(index), next, state, out, true);
  SetPen(CellStyle(next, index), state, out);
  out += glyph;
  out += repeat;
  state.column += run;
  return run;
}

// Changed blanks from `index` on in the row, all in `style`.
int FrameRenderer::BlankRun(const Screen& next, int index, const TerminalStyle& style) const {
  const int row_end = (index / kScreenColumns + 1) * kScreenColumns;
  int blanks = 0;
  for (int at = index; at < row_end && Changed(at, next); ++at) {
    const Cell& cell = next.cells[static_cast<std::size_t>(at)];
    if (glyphs_[cell.character] != " " || CellStyle(next, at) != style) break;
    ++blanks;
  }
  return blanks;
}

// Blanks by erasing, where the terminal fills erased cells with the pen's look and that is
// cheaper than writing them. The cursor stays where it is.
bool FrameRenderer::Erase(int index, int blanks, bool more_in_row, TerminalState& state,
                          std::string& out) const {
  const TerminalStyle& pen = *state.pen;
  if (pen.reverse || pen.underline || (pen.background >= 0 && !caps_.bce)) return false;
  const int written_cost = blanks * static_cast<int>(glyphs_[' '].size());
  // Up to the terminal's right edge, el is enough.
  if (!more_in_row && TerminalColumn(index) + blanks == placement_.terminal.columns &&
      !caps_.el.empty() && static_cast<int>(caps_.el.size()) < written_cost) {
    out += caps_.el;
    return true;
  }
  const auto erase = Expanded(caps_.ech, blanks);
  if (!erase) return false;
  const std::size_t cost = erase->size() + (more_in_row ? StepOverCost(blanks) : 0);
  if (cost >= static_cast<std::size_t>(written_cost)) return false;
  out += *erase;
  return true;
}

void FrameRenderer::DrawCell(const Screen& next, int index, TerminalState& state,
                             std::string& out) const {
  const Cell& cell = next.cells[static_cast<std::size_t>(index)];
  const int column = TerminalColumn(index);
  const int row = TerminalRow(index);
  const bool last_column = column == placement_.terminal.columns - 1;
  const bool corner = last_column && row == placement_.terminal.rows - 1;
  // Without xenl, writing the bottom-right cell would scroll: margins off for that one cell.
  const bool margins_in_the_way = corner && caps_.am && !caps_.xenl;
  if (margins_in_the_way && (caps_.rmam.empty() || caps_.smam.empty())) {
    InsertCorner(next, index, state, out);
    return;
  }
  MoveTo(column, row, next, state, out, !margins_in_the_way);
  SetPen(CellStyle(next, index), state, out);
  if (margins_in_the_way) out += caps_.rmam;
  out += glyphs_[cell.character];
  if (margins_in_the_way) out += caps_.smam;
  state.column = column + 1;
  // In the last column the cursor waits to wrap (past the row's end), or wrapped, or stays:
  // only the first is known for certain.
  if (last_column && !(caps_.am && caps_.xenl)) state.column = state.row = -1;
}

// The bottom-right cell where writing it would scroll: its glyph is written one cell to the
// left, pushed into the corner by an inserted cell, and the cell before it written again. Without
// a way to insert, the corner stays undrawn.
void FrameRenderer::InsertCorner(const Screen& next, int index, TerminalState& state,
                                 std::string& out) const {
  const bool can_insert =
      !caps_.ich1.empty() || !caps_.ich.empty() || (!caps_.smir.empty() && !caps_.rmir.empty());
  if (!can_insert || index % kScreenColumns == 0) return;
  const int column = TerminalColumn(index);
  const int row = TerminalRow(index);
  const Cell& corner = next.cells[static_cast<std::size_t>(index)];
  const Cell& before = next.cells[static_cast<std::size_t>(index - 1)];
  MoveTo(column - 1, row, next, state, out);
  SetPen(CellStyle(next, index), state, out);
  out += glyphs_[corner.character];
  state.column = column;
  MoveTo(column - 1, row, next, state, out);
  SetPen(CellStyle(next, index - 1), state, out);
  const bool insert_mode = caps_.ich1.empty() && caps_.ich.empty();
  out += insert_mode           ? caps_.smir
         : !caps_.ich1.empty() ? caps_.ich1
                               : ExpandCapability(caps_.ich, {1});
  out += glyphs_[before.character];
  if (insert_mode) out += caps_.rmir;
  state.column = column;
}

void FrameRenderer::MoveTo(int column, int row, const Screen& next, TerminalState& state,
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
  out += Motion(column, row, next, state);
  state.column = column;
  state.row = row;
}

// Where the cursor waits to wrap at the end of a row that spans the terminal, the next glyph
// goes to the start of the row below by itself; not from the last row, which would scroll.
bool FrameRenderer::WrapsThere(int column, int row, const TerminalState& state) const {
  return caps_.am && caps_.xenl && state.column == placement_.terminal.columns && column == 0 &&
         row == state.row + 1 && row < placement_.terminal.rows &&
         placement_.window.columns == placement_.terminal.columns;
}

// The cheapest of: cup; home; a vertical then a horizontal step, each relative (one at a time
// or counted), to a row or column, or from the line's start; or rewriting the cells in between.
std::string FrameRenderer::Motion(int column, int row, const Screen& next,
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
    for (const auto& step_right : HorizontalSteps(column, row, next, state)) {
      consider(step_down, step_right);
    }
  }
  return best;
}

std::array<std::optional<std::string>, 3> FrameRenderer::VerticalSteps(
    int row, const TerminalState& state) const {
  const int down = row - state.row;
  if (down == 0) return {std::string()};
  if (down < 0) {
    return {Repeated(caps_.cuu1, -down), Expanded(caps_.cuu, -down), Expanded(caps_.vpa, row)};
  }
  // A line feed would become CR LF under the tty's output processing.
  return {caps_.cud1 != "\n" ? Repeated(caps_.cud1, down) : std::nullopt, Expanded(caps_.cud, down),
          Expanded(caps_.vpa, row)};
}

std::array<std::optional<std::string>, 5> FrameRenderer::HorizontalSteps(
    int column, int row, const Screen& next, const TerminalState& state) const {
  const int right = column - state.column;
  if (right == 0) return {std::string()};
  std::array<std::optional<std::string>, 5> horizontal{};
  horizontal[0] = Expanded(caps_.hpa, column);
  if (right < 0) {
    horizontal[1] = Repeated(caps_.cub1, -right);
    horizontal[2] = Expanded(caps_.cub, -right);
  } else {
    horizontal[1] = Repeated(caps_.cuf1, right);
    horizontal[2] = Expanded(caps_.cuf, right);
    horizontal[3] = WriteThrough(column, row, next, state);
  }
  if (!caps_.cr.empty()) {
    const auto from_start =
        column == 0 ? std::optional<std::string>(std::string()) : Expanded(caps_.cuf, column);
    if (from_start) horizontal[4] = caps_.cr + *from_start;
  }
  return horizontal;
}

// From a row's end, where the terminal waits to wrap: to the next rows' start by line feeds
// (after a carriage return, unless the tty adds one to each), then along. Terminals agree on
// what these do there; a step back or along from a pending wrap they do not.
std::optional<std::string> FrameRenderer::FromRowEnd(int column, int row,
                                                     const TerminalState& state) const {
  const int down = row - state.row;
  if (down <= 0 || caps_.cud1 != "\n" || (caps_.cr.empty() && !caps_.newline_returns)) {
    return std::nullopt;
  }
  std::string steps = caps_.newline_returns ? std::string() : caps_.cr;
  steps.append(static_cast<std::size_t>(down), '\n');
  if (column == 0) return steps;
  const auto along = Expanded(caps_.cuf, column);
  if (!along) return std::nullopt;
  return steps + *along;
}

// The cells between the cursor and `column` written again, where they show in the pen's look
// (they are all drawn already: changes are sent from the top left).
std::optional<std::string> FrameRenderer::WriteThrough(int column, int row, const Screen& next,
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
    const Cell& cell = next.At(form_column + 1, form_row + 1);
    if (CellStyle(next, form_row * kScreenColumns + form_column) != *state.pen) return std::nullopt;
    cells += glyphs_[cell.character];
  }
  return cells;
}

// From the pen the terminal has to `style`: attributes can only be taken away all at once
// (sgr0), colours back to the terminal's own with op; whatever is already right is not sent.
void FrameRenderer::SetPen(const TerminalStyle& style, TerminalState& state,
                           std::string& out) const {
  if (state.pen == style) return;
  TerminalStyle pen = state.pen.value_or(TerminalStyle{});
  bool reset = !state.pen || (pen.bold && !style.bold) || (pen.reverse && !style.reverse) ||
               (pen.blink && !style.blink) || (pen.underline && !style.underline);
  const bool to_own_colors = (style.foreground < 0 && pen.foreground >= 0) ||
                             (style.background < 0 && pen.background >= 0);
  if (!reset && to_own_colors) {
    if (caps_.op.empty()) {
      reset = true;
    } else {
      out += caps_.op;
      pen.foreground = pen.background = -1;
    }
  }
  // Once the first frame's sgr0 has set the character set, the program never changes it: a
  // later reset is the SGR 0 in it, which what follows joins (ESC [ 0 ; 1 m).
  const bool reset_by_sgr = state.pen && (caps_.sgr0.find("\x1b[m") != std::string::npos ||
                                          caps_.sgr0.find("\x1b[0m") != std::string::npos);
  const std::size_t joined_from = out.size();
  if (reset) out += reset_by_sgr ? "\x1b[0m" : caps_.sgr0;
  if (reset) pen = TerminalStyle{};
  if (style.bold && !pen.bold) AppendJoined(out, joined_from, caps_.bold);
  if (style.reverse && !pen.reverse) AppendJoined(out, joined_from, caps_.rev);
  if (style.blink && !pen.blink) AppendJoined(out, joined_from, caps_.blink);
  if (style.underline && !pen.underline) AppendJoined(out, joined_from, caps_.smul);
  if (style.foreground >= 0 && style.foreground != pen.foreground) {
    AppendJoined(out, joined_from, ColorSequence(caps_.setaf, caps_.setrgbf, 38, style.foreground));
  }
  if (style.background >= 0 && style.background != pen.background) {
    AppendJoined(out, joined_from, ColorSequence(caps_.setab, caps_.setrgbb, 48, style.background));
  }
  state.pen = style;
}
