// SPDX-License-Identifier: MIT
// The cursor's presentation: hidden or shown, its shape and colour sent only when they change
// and only where the way back is known, or the cursor drawn by the program over its cell.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/screen.h"
#include "terminal/description/cursor_look.h"
#include "terminal/description/known_terminals.h"
#include "terminal/description/terminal_caps.h"
#include "terminal/description/terminal_colors.h"

class CursorPresenter {
 public:
  // What the terminal has said of its cursor so far, and what it needs as a known terminal:
  // the shapes and the colour the cursor may be given. Only what this changes is sent afresh.
  // True where the drawn cursor's cells change, so that the frame must be drawn again.
  bool UseLook(const TerminalCaps& caps, ColorDepth depth, const CursorLook& look,
               const TerminalNeeds& needs);
  // The terminal may show any cursor now.
  void Forget();
  // The cursor went hidden by other means (the size notice).
  void NoteHidden() { shown_shape_ = CursorShape::kHidden; }

  // The cells of `next` the program draws its cursor in, as an underline or a block: kNoCell
  // for none.
  void DrawnCells(const Screen& next, int& underlined, int& blocked) const;
  // Before a frame's cells: hides the cursor where `next` has it hidden.
  void HideBeforeDrawing(const TerminalCaps& caps, const Screen& next, std::string& out);
  // After them, with the cursor at its cell: its visibility, colour and shape.
  void Show(const TerminalCaps& caps, const Screen& next, std::string& out);

 private:
  void Color(const Screen& next, std::string& out);

  std::array<std::string, 2> cursor_styles_;  // underline, block
  CursorLook cursor_look_;
  std::optional<std::uint32_t> shown_color_;
  std::optional<CursorShape> shown_shape_;  // kHidden once civis has gone out
  bool draws_cursor_ = false;               // the terminal's cursor is hidden, its cell drawn over
  TerminalNeeds needs_;
};
