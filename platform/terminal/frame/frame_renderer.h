// SPDX-License-Identifier: MIT
// The output path's arithmetic: the bytes that bring a terminal from the frame it shows to the
// next one, sending only the cells that changed, with the cheapest cursor motion and nothing
// set twice. Pure: capabilities and frames in, bytes out; the backend writes them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/screen.h"
#include "platform/console/screen_window.h"
#include "platform/terminal/description/cursor_look.h"
#include "platform/terminal/description/glyph_table.h"
#include "platform/terminal/description/known_terminals.h"
#include "platform/terminal/description/terminal_caps.h"
#include "platform/terminal/description/terminal_colors.h"
#include "platform/terminal/frame/drawn_cursor.h"

// The terminal's size, and the window: which part of the 80 x 25 screen it shows, and where.
struct Placement {
  GridSize terminal = kScreenSize;
  ScreenWindow window = WindowFor(kScreenSize, kScreenSize, {}, {});
};

// The placement of a window in a terminal of `terminal` size.
Placement PlacementOf(const ScreenWindow& window, GridSize terminal);

// REP: the character before it, `times` more times.
std::string RepeatSequence(int times);

class FrameRenderer {
 public:
  FrameRenderer(TerminalCaps caps, ColorDepth depth, const GlyphTable& glyphs);
  // The code page's glyphs as this terminal is sent them.
  const GlyphTable& Glyphs() const { return glyphs_; }

  // The terminal may show anything now (start, resize, resume): the next frame clears it and
  // draws every cell.
  void Forget(const Placement& placement);

  // What the terminal has said of its cursor so far, and what it needs as a known terminal: the
  // shapes and the colour the cursor may be given. The next frame shows the cursor afresh.
  void UseCursorLook(const CursorLook& report, const TerminalNeeds& needs = {});

  // Runs of one glyph go as the glyph and a repeat (REP), once the terminal has shown that it
  // repeats the form's glyphs right.
  void UseRepeat(bool use) { repeat_ = use; }

  // Appends to `out` what brings the terminal from the last frame to `next`, with the cursor
  // drawn by the program where the terminal's own may not show (see DrawsCursor).
  void RenderWithDrawnCursor(const Screen& next, std::string& out);
  // As RenderWithDrawnCursor, with the cursor left to the terminal.
  void RenderWithTerminalCursor(const Screen& next, std::string& out);
  // The terminal too small for the form: a cleared screen with the notice's lines from its
  // first row on.
  void RenderNotice(const std::vector<std::string>& lines, std::string& out);

 private:
  // What the terminal is known to be doing between updates; nullopt is "not known".
  struct TerminalState {
    int column = -1;  // 0-based terminal cell of the cursor; -1 when not known, the terminal's
                      // width when it waits to wrap at the end of the row
    int row = -1;
    std::optional<TerminalStyle> pen;
  };

  void DrawChanges(const Screen& next, TerminalState& state, std::string& out) const;
  int DrawRun(const Screen& next, int index, TerminalState& state, std::string& out) const;
  std::optional<std::size_t> EraseRun(const Screen& next, int index, int blanks,
                                      TerminalState& state, std::string& out) const;
  int RepeatRun(const Screen& next, int index, TerminalState& state, std::string& out) const;
  std::size_t StepOverCost(int blanks) const;
  void DrawCell(const Screen& next, int index, TerminalState& state, std::string& out) const;
  void InsertCorner(const Screen& next, int index, TerminalState& state, std::string& out) const;
  int BlankRun(const Screen& next, int index, const TerminalStyle& style) const;
  bool Erase(int index, int blanks, bool more_in_row, TerminalState& state, std::string& out) const;
  // `glyph_next`: a glyph is written right after, which a pending wrap carries to the next row.
  void MoveTo(int column, int row, const Screen& next, TerminalState& state, std::string& out,
              bool glyph_next = false) const;
  std::string Motion(int column, int row, const Screen& next, const TerminalState& state) const;
  bool WrapsThere(int column, int row, const TerminalState& state) const;
  void Clear(const Screen& next, std::string& out);
  std::array<std::optional<std::string>, 3> VerticalSteps(int row,
                                                          const TerminalState& state) const;
  std::array<std::optional<std::string>, 5> HorizontalSteps(int column, int row, const Screen& next,
                                                            const TerminalState& state) const;
  std::optional<std::string> FromRowEnd(int column, int row, const TerminalState& state) const;
  std::optional<std::string> WriteThrough(int column, int row, const Screen& next,
                                          const TerminalState& state) const;
  void SaveCursorIfCheaper(const Screen& next, std::string& update,
                           TerminalState& update_state) const;
  void SetPen(const TerminalStyle& style, TerminalState& state, std::string& out) const;
  std::optional<TerminalStyle> SingleChangedStyle(const Screen& next) const;
  bool Changed(int index, const Screen& next) const;
  TerminalStyle CellStyle(const Screen& next, int index) const;
  // The terminal cell of the screen cell `index` (the window shows it).
  int TerminalColumn(int index) const;
  int TerminalRow(int index) const;
  void ShowCursor(const Screen& next, std::string& out);
  void ColorCursor(const Screen& next, std::string& out);

  TerminalCaps caps_;
  ColorDepth depth_;
  GlyphTable glyphs_;
  std::array<std::string, 2> cursor_styles_;  // underline, block
  CursorLook cursor_look_;
  std::optional<std::uint32_t> shown_cursor_color_;
  Placement placement_;
  TerminalState state_;
  std::array<Cell, kScreenCells> shown_{};
  bool shown_valid_ = false;
  bool repeat_ = false;
  std::optional<CursorShape> shown_shape_;  // kHidden once civis has gone out
  bool draws_cursor_ = false;               // the terminal's cursor is hidden, its cell drawn over
  TerminalNeeds needs_;
  static constexpr int kNoCell = -1;
  int underlined_ = kNoCell;        // the drawn insert cursor's cell in the frame being drawn
  int shown_underlined_ = kNoCell;  // ... and in the one the terminal shows
  int blocked_ = kNoCell;           // the drawn block's cell in the frame being drawn
  int shown_blocked_ = kNoCell;     // ... and in the one the terminal shows
};
