// SPDX-License-Identifier: MIT
#include "terminal/frame/cursor_presenter.h"

#include "console/pc_colors.h"
#include "drawn_cursor.h"
#include "terminal/frame/frame_view.h"

namespace {

// DECSCUSR's steady shapes.
constexpr int kStyleBlock = 2;
constexpr int kStyleUnderline = 4;

}  // namespace

bool CursorPresenter::UseLook(const TerminalCaps& caps, ColorDepth depth, const CursorLook& look,
                              const TerminalNeeds& needs) {
  const TerminalCaps needed = WithNeeds(caps, needs);
  const std::array<std::string, 2> styles = {CursorStyleSequence(needed, look, kStyleUnderline),
                                             CursorStyleSequence(needed, look, kStyleBlock)};
  // The cursor keeps the terminal's own colour in monochrome.
  const bool colored = look.color.has_value() && depth != ColorDepth::kMonochrome;
  if (styles != cursor_styles_ && shown_shape_ != CursorShape::kHidden) shown_shape_.reset();
  if (colored != cursor_look_.color.has_value()) shown_color_.reset();
  cursor_styles_ = styles;
  cursor_look_ = look;
  const bool cells_change = needs.drawn_cursor_shapes != needs_.drawn_cursor_shapes;
  needs_ = needs;
  draws_cursor_ = DrawsCursor(caps, look, depth, needs);
  if (!colored) cursor_look_.color.reset();
  return cells_change;
}

void CursorPresenter::Forget() {
  shown_shape_.reset();
  shown_color_.reset();
}

// Where the terminal's own cursor keeps one shape, the drawn one is an underline in the cell's
// text colour while inserting; a block otherwise.
void CursorPresenter::DrawnCells(const Screen& next, int& underlined, int& blocked) const {
  underlined = blocked = kNoCell;
  const CursorShape shape = ShapeOf(next);
  if (!draws_cursor_ || shape == CursorShape::kHidden) return;
  const int cell = next.cursor_y * kScreenColumns + next.cursor_x;
  const bool underline = needs_.drawn_cursor_shapes && shape == CursorShape::kUnderline;
  (underline ? underlined : blocked) = cell;
}

void CursorPresenter::HideBeforeDrawing(const TerminalCaps& caps, const Screen& next,
                                        std::string& out) {
  if (ShapeOf(next) == CursorShape::kHidden && shown_shape_ != CursorShape::kHidden) {
    out += caps.civis;
    shown_shape_ = CursorShape::kHidden;
  }
}

void CursorPresenter::Show(const TerminalCaps& caps, const Screen& next, std::string& out) {
  const CursorShape shape = ShapeOf(next);
  if (shape == CursorShape::kHidden) return;
  // The terminal's cursor stands in the drawn one's cell, unseen, so that it may not cover it.
  if (draws_cursor_) {
    if (shown_shape_ != CursorShape::kHidden) out += caps.civis;
    shown_shape_ = CursorShape::kHidden;
    return;
  }
  Color(next, out);
  if (shape == shown_shape_) return;
  if (!shown_shape_ || *shown_shape_ == CursorShape::kHidden) out += caps.cnorm;
  out += cursor_styles_[shape == CursorShape::kUnderline ? 0 : 1];
  shown_shape_ = shape;
}

// The cursor in the text colour of the cell it stands on, as the PC showed it: a terminal that
// draws it in its own foreground colour would hide it in a field of that colour.
void CursorPresenter::Color(const Screen& next, std::string& out) {
  const std::uint8_t attribute = next.At(next.cursor_x + 1, next.cursor_y + 1).attribute;
  const std::uint32_t color = PcRgb(pc_attribute::Foreground(attribute));
  if (shown_color_ == color) return;
  out += CursorColorSequence(cursor_look_, color);
  shown_color_ = color;
}
