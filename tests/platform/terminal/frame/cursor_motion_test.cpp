// SPDX-License-Identifier: MIT
// Cursor motion on xterm-256color, read by libvterm: from where the cursor is known to be (or
// not known, or waiting to wrap at a row's end) to a cell, for no more than the cheapest
// motion's bytes, leaving the cells as they were.
#include "terminal/frame/cursor_motion.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "emulated_terminal.h"
#include "terminal/description/terminfo.h"
#include "terminal/description/terminfo_params.h"
#include "terminal/frame/frame_renderer.h"

namespace {

constexpr std::uint8_t kIdle = 0x17;  // light gray on blue
constexpr int kRowEnd = 80;           // the cursor waits to wrap

class CursorMotionTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto caps = TerminalCapsOf("xterm-256color");
    if (!caps) GTEST_SKIP() << "no terminfo entry for xterm-256color";
    caps_ = *caps;
    screen_.cells.fill({' ', kIdle});
    screen_.cursor_start = kHiddenCursorStart;
    FrameRenderer renderer(caps_, ColorDepth::kSixteen, Utf8Glyphs());
    renderer.Forget(placement_);
    std::string first;
    renderer.RenderWithTerminalCursor(screen_, first);
    terminal_.Feed(first);
  }
  // The terminal's cursor put at (`column`, `row`) in the pen of the blanks; at the row's end
  // by writing its last cell.
  TerminalState PlaceCursor(int column, int row) {
    const TerminalStyle pen = StyleFor(kIdle, ColorDepth::kSixteen);
    std::string bytes = "\x1b[37;44m";
    if (column == kRowEnd) {
      bytes += ExpandCapability(caps_.cup, {row, column - 1}) + " ";
    } else if (column >= 0) {
      bytes += ExpandCapability(caps_.cup, {row, column});
    }
    terminal_.Feed(bytes);
    return {.column = column, .row = row, .pen = pen};
  }

  TerminalCaps caps_;
  Placement placement_;
  Screen screen_;
  EmulatedTerminal terminal_;
};

TEST_F(CursorMotionTest, TakesTheCursorThereForNoMoreThanTheCheapestMotion) {
  struct Case {
    const char* name;
    int from_column, from_row;  // -1: not known
    int column, row;
    std::size_t most;
  };
  for (const Case& test : {
           Case{"not known: cup", -1, -1, 10, 5, 7},
           Case{"not known, to the top left: home", -1, -1, 0, 0, 3},
           Case{"already there", 10, 5, 10, 5, 0},
           Case{"right over cells in the pen: written again", 10, 5, 12, 5, 2},
           Case{"left: backspaces", 10, 5, 7, 5, 3},
           Case{"far right: counted or to the column", 10, 5, 40, 5, 5},
           Case{"up", 10, 5, 10, 2, 4},
           Case{"down to a row's start", 10, 5, 0, 6, 5},
           Case{"from a row's end to a later row's start", kRowEnd, 5, 0, 7, 3},
           Case{"from a row's end along a later row", kRowEnd, 5, 3, 7, 6},
       }) {
    SCOPED_TRACE(test.name);
    TerminalState state = PlaceCursor(test.from_column, test.from_row);
    if (test.from_row < 0) state = {};
    const FrameView frame{.screen = screen_,
                          .placement = placement_,
                          .glyphs = Utf8Glyphs(),
                          .depth = ColorDepth::kSixteen};
    std::string out;
    CursorMotion(caps_, placement_).MoveTo(test.column, test.row, frame, state, out);
    terminal_.Feed(out);
    EXPECT_LE(out.size(), test.most) << testing::PrintToString(out);
    EXPECT_EQ(terminal_.Cursor().col, test.column) << testing::PrintToString(out);
    EXPECT_EQ(terminal_.Cursor().row, test.row);
    EXPECT_EQ(state.column, test.column);
    EXPECT_EQ(state.row, test.row);
    EXPECT_TRUE(terminal_.Shows(screen_, placement_, ColorDepth::kSixteen, Utf8Glyphs()));
  }
}

// The bytes are the rule where libvterm would not tell: a glyph after a row's end goes to the
// next row by itself only where the entry says the terminal waits to wrap (am and xenl), and
// moving with attributes set resets them first where the entry says it may not (no msgr).
TEST_F(CursorMotionTest, WrapAndAttributesFollowTheEntry) {
  const FrameView frame{.screen = screen_,
                        .placement = placement_,
                        .glyphs = Utf8Glyphs(),
                        .depth = ColorDepth::kSixteen};
  std::string out;
  TerminalState state = PlaceCursor(kRowEnd, 5);
  CursorMotion(caps_, placement_).MoveTo(0, 6, frame, state, out, /*glyph_next=*/true);
  EXPECT_EQ(out, "");
  caps_.xenl = false;
  out.clear();
  state = {.column = kRowEnd, .row = 5, .pen = TerminalStyle{}};
  CursorMotion(caps_, placement_).MoveTo(0, 6, frame, state, out, /*glyph_next=*/true);
  EXPECT_NE(out, "");

  caps_.msgr = false;
  out.clear();
  state = {.column = 10, .row = 5, .pen = TerminalStyle{.foreground = 3, .bold = true}};
  CursorMotion(caps_, placement_).MoveTo(20, 8, frame, state, out);
  EXPECT_TRUE(out.starts_with(caps_.sgr0)) << testing::PrintToString(out);
  EXPECT_EQ(state.pen, TerminalStyle{});
}

}  // namespace
