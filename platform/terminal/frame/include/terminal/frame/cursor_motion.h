// SPDX-License-Identifier: MIT
// Cursor motion and its cost: the cheapest bytes that take the terminal's cursor from where it
// is known to be to a cell, by whatever the entry offers or by writing cells again.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "terminal/description/terminal_caps.h"
#include "terminal/description/terminal_colors.h"
#include "terminal/frame/frame_view.h"

// What the terminal is known to be doing between updates; nullopt is "not known".
struct TerminalState {
  int column = -1;  // 0-based terminal cell of the cursor; -1 when not known, the terminal's
                    // width when it waits to wrap at the end of the row
  int row = -1;
  std::optional<TerminalStyle> pen;
};

// A view of the entry and the placement, made for each use; both must outlive it.
class CursorMotion {
 public:
  CursorMotion(const TerminalCaps& caps, const Placement& placement)
      : caps_(caps), placement_(placement) {}

  // Appends what takes the cursor to the terminal cell (`column`, `row`), and notes it in
  // `state`. `glyph_next`: a glyph is written right after, which a pending wrap carries to the
  // next row. `frame` gives the cells that a motion may write again.
  void MoveTo(int column, int row, const FrameView& frame, TerminalState& state, std::string& out,
              bool glyph_next = false) const;
  // The bytes of a step right over `blanks` cells: by cuf, or else by a cup to the cell after.
  std::size_t StepOverCost(int blanks) const;

 private:
  std::string Motion(int column, int row, const FrameView& frame, const TerminalState& state) const;
  bool WrapsThere(int column, int row, const TerminalState& state) const;
  std::array<std::optional<std::string>, 3> VerticalSteps(int row,
                                                          const TerminalState& state) const;
  std::array<std::optional<std::string>, 5> HorizontalSteps(int column, int row,
                                                            const FrameView& frame,
                                                            const TerminalState& state) const;
  std::optional<std::string> FromRowEnd(int column, int row, const TerminalState& state) const;
  std::optional<std::string> WriteThrough(int column, int row, const FrameView& frame,
                                          const TerminalState& state) const;

  const TerminalCaps& caps_;
  const Placement& placement_;
};
