// SPDX-License-Identifier: MIT
// A terminal emulator (libvterm) fed with the renderer's bytes, and the check that it shows a
// frame as meant: every cell of the window with its character, colours and attributes, and the
// cursor where it is visible. libvterm draws as xterm does, whatever the entry says; what only
// another terminal would show differently is checked on the bytes instead.
#pragma once

#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/utf8.h"
#include "pty/vterm_screen.h"
#include "terminal/description/glyph_table.h"
#include "terminal/description/terminal_colors.h"
#include "terminal/frame/frame_view.h"

class EmulatedTerminal {
 public:
  explicit EmulatedTerminal(GridSize size = kScreenSize)
      : vterm_(vterm_new(size.rows, size.columns), vterm_free),
        screen_(OpenScreen(vterm_.get(), &Ignore, kCallbacks, this)) {
    // Bold stays bold: the check reads the attribute, not a brighter colour.
    vterm_state_set_bold_highbright(vterm_obtain_state(vterm_.get()), 0);
  }
  void Feed(std::string_view bytes) { vterm_input_write(vterm_.get(), bytes.data(), bytes.size()); }
  // The cursor's terminal cell, from 0.
  VTermPos Cursor() const {
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_.get()), &cursor);
    return cursor;
  }

  // Whether the terminal shows `frame` through `placement`'s window, its cells in the terminal's
  // own cursor's frame (no drawn cursor).
  testing::AssertionResult Shows(const Screen& frame, const Placement& placement, ColorDepth depth,
                                 const GlyphTable& glyphs) const {
    std::ostringstream wrong;
    int wrong_cells = 0;
    const ScreenWindow& window = placement.window;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        if (!window.Shows(column, row)) continue;
        const VTermPos where{window.TerminalRow(row), window.TerminalColumn(column)};
        const Cell& cell = frame.At(column, row);
        if (!CellShows(where, cell, depth, glyphs) && ++wrong_cells <= 5) {
          wrong << " cell " << column << "," << row;
        }
      }
    }
    if (frame.CursorVisible() && window.Shows(frame.CursorColumn(), frame.CursorRow())) {
      const VTermPos cursor = Cursor();
      if (cursor.row != window.TerminalRow(frame.CursorRow()) ||
          cursor.col != window.TerminalColumn(frame.CursorColumn())) {
        wrong << " the cursor at " << cursor.col + 1 << "," << cursor.row + 1;
      }
    }
    if (wrong.str().empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong_cells << " cells wrong:" << wrong.str();
  }

 private:
  static int ColorOf(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
      return -1;
    }
    if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
    return DirectColor(
        static_cast<std::uint32_t>(color.rgb.red << 16 | color.rgb.green << 8 | color.rgb.blue));
  }
  bool CellShows(VTermPos where, const Cell& cell, ColorDepth depth,
                 const GlyphTable& glyphs) const {
    VTermScreenCell got{};
    vterm_screen_get_cell(screen_, where, &got);
    std::string character;
    AppendUtf8(character, got.chars[0] == 0 ? U' ' : got.chars[0]);
    const TerminalStyle style = StyleFor(cell.attribute, depth);
    return character == glyphs[cell.character] && ColorOf(got.fg, true) == style.foreground &&
           ColorOf(got.bg, false) == style.background && (got.attrs.bold != 0) == style.bold &&
           (got.attrs.reverse != 0) == style.reverse && (got.attrs.blink != 0) == style.blink &&
           got.attrs.underline == 0;
  }
  static void Ignore(const char* /*bytes*/, std::size_t /*length*/, void* /*user*/) {}
  static int Property(VTermProp /*property*/, VTermValue* /*value*/, void* /*user*/) { return 1; }

  std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
  static constexpr VTermScreenCallbacks kCallbacks = PropertiesOnly(&EmulatedTerminal::Property);
  VTermScreen* screen_;
};
