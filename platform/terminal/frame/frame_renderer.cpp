// SPDX-License-Identifier: MIT
#include "terminal/frame/frame_renderer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/cp866_glyphs.h"
#include "terminal/description/terminfo_params.h"
#include "terminal_pen.h"

FrameRenderer::FrameRenderer(TerminalCaps caps, ColorDepth depth, const GlyphTable& glyphs)
    : caps_(std::move(caps)), depth_(depth), glyphs_(glyphs) {
  UseCursorLook({}, {});
}

void FrameRenderer::UseCursorLook(const CursorLook& look, const TerminalNeeds& needs) {
  if (cursor_.UseLook(caps_, depth_, look, needs)) shown_.valid = false;
}

void FrameRenderer::Forget(const Placement& placement) {
  placement_ = placement;
  state_ = {};
  shown_.valid = false;
  cursor_.Forget();
}

void FrameRenderer::RenderWithDrawnCursor(const Screen& next, std::string& out) {
  int underlined = kNoCell;
  int blocked = kNoCell;
  cursor_.DrawnCells(next, underlined, blocked);
  Render(next, underlined, blocked, out);
}

void FrameRenderer::RenderWithTerminalCursor(const Screen& next, std::string& out) {
  Render(next, kNoCell, kNoCell, out);
}

void FrameRenderer::Render(const Screen& next, int underlined, int blocked, std::string& out) {
  if (!shown_.valid) Clear(next, out);
  cursor_.HideBeforeDrawing(caps_, next, out);
  const FrameView view{.screen = next,
                       .placement = placement_,
                       .glyphs = glyphs_,
                       .depth = depth_,
                       .underlined = underlined,
                       .blocked = blocked};
  const FrameDiff diff(caps_, view, shown_, repeat_);
  const bool cursor_shown = ShapeOf(next) != CursorShape::kHidden;
  const int cursor_index = next.cursor_y * kScreenColumns + next.cursor_x;
  const int cursor_column = view.TerminalColumn(cursor_index);
  const int cursor_row = view.TerminalRow(cursor_index);

  TerminalState plain_state = state_;
  std::string plain;
  diff.Draw(plain_state, plain);
  if (cursor_shown) {
    CursorMotion(caps_, placement_).MoveTo(cursor_column, cursor_row, view, plain_state, plain);
  }
  if (cursor_shown && state_.column == cursor_column && state_.row == cursor_row) {
    SaveCursorIfCheaper(diff, plain, plain_state);
  }
  out += plain;
  state_ = plain_state;
  shown_ = {.cells = next.cells, .valid = true, .underlined = underlined, .blocked = blocked};
  cursor_.Show(caps_, next, out);
}

// The blanks most of the screen is: where the terminal erases in the pen's background and the
// form covers the whole terminal, clearing in their colours leaves them drawn. A larger terminal
// keeps its own colour round the form.
void FrameRenderer::Clear(const Screen& next, std::string& out) {
  out += caps_.sgr0;
  state_.pen = TerminalStyle{};
  shown_.valid = false;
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
      SetPen(caps_, style, state_.pen, out);
      shown_.cells.fill(Cell{glyph::kBlank, most});
      shown_.underlined = shown_.blocked = kNoCell;
      shown_.valid = true;
    }
  }
  out += caps_.clear;
  // clear homes the cursor; without it, the cursor's place is not known.
  state_.column = state_.row = caps_.clear.empty() ? -1 : 0;
}

// Changes of one colour away from a cursor that stays put (the clock): the pen is set before
// the save, so that it is the same after the restore whether the terminal saves it or not.
// Not with an alternate screen: many terminals keep the cursor that leaving it restores in
// the one slot sc writes, and the shell's cursor would be lost.
void FrameRenderer::SaveCursorIfCheaper(const FrameDiff& diff, std::string& update,
                                        TerminalState& update_state) const {
  if (caps_.sc.empty() || caps_.rc.empty() || !caps_.msgr || !caps_.smcup.empty()) return;
  const auto single_style = diff.SingleChangedStyle();
  if (!single_style) return;
  TerminalState saved_state = state_;
  std::string saved;
  SetPen(caps_, *single_style, saved_state.pen, saved);
  saved += caps_.sc;
  diff.Draw(saved_state, saved);
  saved += caps_.rc;
  saved_state.column = state_.column;
  saved_state.row = state_.row;
  if (saved.size() < update.size()) {
    update = std::move(saved);
    update_state = saved_state;
  }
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
  shown_.valid = false;
  cursor_.NoteHidden();
}
