// SPDX-License-Identifier: MIT
// The output path's arithmetic: the bytes that bring a terminal from the frame it shows to the
// next one, sending only the cells that changed, with the cheapest cursor motion and nothing
// set twice. Pure: capabilities and frames in, bytes out; the backend writes them. Its parts:
// the diff and its runs (frame_diff), cursor motion (cursor_motion), the pen (terminal_pen) and
// the cursor's presentation (cursor_presenter).
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"
#include "terminal/description/cursor_look.h"
#include "terminal/description/glyph_table.h"
#include "terminal/description/known_terminals.h"
#include "terminal/description/terminal_caps.h"
#include "terminal/description/terminal_colors.h"
#include "terminal/frame/cursor_motion.h"
#include "terminal/frame/cursor_presenter.h"
#include "terminal/frame/frame_diff.h"
#include "terminal/frame/frame_view.h"

class FrameRenderer {
 public:
  FrameRenderer(TerminalCaps caps, ColorDepth depth, const GlyphTable& glyphs);
  // The code page's glyphs as this terminal is sent them.
  const GlyphTable& Glyphs() const { return glyphs_; }

  // The terminal may show anything now (start, resize, resume): the next frame clears it and
  // draws every cell.
  void Forget(const Placement& placement);

  // What the terminal has said of its cursor so far, and what it needs as a known terminal: the
  // shapes and the colour the cursor may be given. Only what this changes goes out afresh with
  // the next frame: an answer that changes nothing sends nothing.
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
  void Render(const Screen& next, int underlined, int blocked, std::string& out);
  void Clear(const Screen& next, std::string& out);
  void SaveCursorIfCheaper(const FrameDiff& diff, std::string& update,
                           TerminalState& update_state) const;

  TerminalCaps caps_;
  ColorDepth depth_;
  GlyphTable glyphs_;
  Placement placement_;
  TerminalState state_;
  ShownFrame shown_;
  bool repeat_ = false;
  CursorPresenter cursor_;
};
