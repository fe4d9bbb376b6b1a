// SPDX-License-Identifier: MIT
// The diff of two frames and its runs: the cells that changed, walked from the top left and
// sent one by one, or a run at once where that is cheaper (blanks erased, a glyph repeated).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "console/screen.h"
#include "terminal/description/terminal_caps.h"
#include "terminal/frame/cursor_motion.h"
#include "terminal/frame/frame_view.h"

// The frame the terminal shows, as far as it is known.
struct ShownFrame {
  std::array<Cell, kScreenCells> cells{};
  bool valid = false;  // false: the terminal may show anything
  int underlined = kNoCell;
  int blocked = kNoCell;
};

// A view made for each frame; what it is given must outlive it.
class FrameDiff {
 public:
  // `repeat`: runs of one glyph may go as the glyph and a repeat (REP).
  FrameDiff(const TerminalCaps& caps, const FrameView& next, const ShownFrame& shown, bool repeat)
      : caps_(caps), next_(next), shown_(shown), repeat_(repeat), motion_(caps, next.placement) {}

  // Appends what draws every changed cell, from the terminal's `state` on.
  void Draw(TerminalState& state, std::string& out) const;
  // The look all changed cells share; nullopt where they differ or none changed.
  std::optional<TerminalStyle> SingleChangedStyle() const;
  bool Changed(int index) const;

 private:
  int DrawRun(int index, TerminalState& state, std::string& out) const;
  std::optional<std::size_t> EraseRun(int index, int blanks, TerminalState& state,
                                      std::string& out) const;
  int RepeatRun(int index, TerminalState& state, std::string& out) const;
  void DrawCell(int index, TerminalState& state, std::string& out) const;
  void InsertCorner(int index, TerminalState& state, std::string& out) const;
  int BlankRun(int index, const TerminalStyle& style) const;
  bool Erase(int index, int blanks, bool more_in_row, TerminalState& state, std::string& out) const;

  const TerminalCaps& caps_;
  const FrameView& next_;
  const ShownFrame& shown_;
  bool repeat_;
  CursorMotion motion_;
};
