// SPDX-License-Identifier: MIT
// The diff of two frames and its runs on xterm-256color, read by libvterm: the changed cells
// drawn from the top left, one by one or as a run (blanks erased, one glyph repeated) for no
// more than the cheapest way's bytes.
#include "terminal/frame/frame_diff.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "emulated_terminal.h"
#include "terminal/description/terminfo.h"
#include "terminal/frame/frame_renderer.h"

namespace {

constexpr std::uint8_t kIdle = 0x17;  // light gray on blue
constexpr std::uint8_t kEdit = 0x4E;  // yellow on red
constexpr std::uint8_t kDoubleLine = 0xCD;

struct Case {
  const char* name;
  int column, row;  // where the change starts
  std::uint8_t character;
  std::uint8_t attribute;
  int cells;
  bool repeat;  // the terminal has shown that it repeats glyphs right
  bool bce;
  std::size_t most;
  // What libvterm cannot tell: it repeats and erases in the pen's colour whatever the entry
  // says.
  const char* must_hold;  // a part of the bytes
  const char* must_not_hold;
};

TEST(FrameDiffTest, ChangedCellsAreDrawnForNoMoreThanTheCheapestWay) {
  const auto entry = TerminalCapsOf("xterm-256color");
  if (!entry) GTEST_SKIP() << "no terminfo entry for xterm-256color";
  const std::string blanks(20, ' ');
  for (const Case& test : std::initializer_list<Case>{
           {"nothing changed", 1, 1, ' ', kIdle, 0, false, true, 0, "", nullptr},
           {"one cell: cup and the glyph", 40, 10, 'Z', kIdle, 1, false, true, 9, "Z", nullptr},
           // cup, the pen and ech; writing them would take 20.
           {"blanks in another colour: erased", 10, 10, ' ', kEdit, 20, false, true, 22, "X",
            nullptr},
           {"blanks up to the row's end: el", 61, 10, ' ', kEdit, 20, false, true, 20, "\x1b[K",
            nullptr},
           {"blanks where erasing takes the terminal's colour: written", 10, 10, ' ', kEdit, 20,
            false, false, 37, blanks.c_str(), "X"},
           // cup, the glyph's three bytes and REP 19.
           {"one glyph again and again: repeated", 10, 12, kDoubleLine, kIdle, 20, true, true, 16,
            "\x1b[19b", nullptr},
           {"repeats not proven: written", 10, 12, kDoubleLine, kIdle, 20, false, true, 68, nullptr,
            "b"},
       }) {
    SCOPED_TRACE(test.name);
    TerminalCaps caps = *entry;
    caps.bce = test.bce;
    const Placement placement;
    Screen shown;
    shown.cells.fill({' ', kIdle});
    shown.cursor_start = kHiddenCursorStart;
    EmulatedTerminal terminal;
    FrameRenderer renderer(caps, ColorDepth::kSixteen, Utf8Glyphs());
    renderer.Forget(placement);
    std::string first;
    renderer.RenderWithTerminalCursor(shown, first);
    terminal.Feed(first + "\x1b[H\x1b[37;44m");

    Screen next = shown;
    for (int cell = 0; cell < test.cells; ++cell) {
      next.At(test.column + cell, test.row) = {test.character, test.attribute};
    }
    const ShownFrame shown_frame{.cells = shown.cells, .valid = true};
    const FrameView view{.screen = next,
                         .placement = placement,
                         .glyphs = Utf8Glyphs(),
                         .depth = ColorDepth::kSixteen};
    TerminalState state{.column = 0, .row = 0, .pen = StyleFor(kIdle, ColorDepth::kSixteen)};
    std::string out;
    FrameDiff(caps, view, shown_frame, test.repeat).Draw(state, out);
    terminal.Feed(out);
    EXPECT_TRUE(terminal.Shows(next, placement, ColorDepth::kSixteen, Utf8Glyphs()))
        << testing::PrintToString(out);
    EXPECT_LE(out.size(), test.most) << testing::PrintToString(out);
    if (test.must_hold != nullptr) {
      EXPECT_NE(out.find(test.must_hold), std::string::npos) << testing::PrintToString(out);
    }
    if (test.must_not_hold != nullptr) {
      EXPECT_EQ(out.find(test.must_not_hold), std::string::npos) << testing::PrintToString(out);
    }
  }
}

// Only cells the window shows are drawn, and a cell counts as changed where the drawn cursor
// comes or goes, though its character and colour stay.
TEST(FrameDiffTest, ChangesAreTheWindowsCellsAndTheDrawnCursorsComingAndGoing) {
  const auto caps = TerminalCapsOf("xterm-256color");
  if (!caps) GTEST_SKIP() << "no terminfo entry for xterm-256color";
  // A 60 x 20 terminal shows the screen's first 60 columns of its first 20 rows.
  const ScreenWindow window = WindowFor(kScreenSize, {60, 20}, {}, {});
  const Placement part = PlacementOf(window, {60, 20});
  const int inside = 2 * kScreenColumns + 20;
  const int outside = kScreenColumns - 1;  // the first row's last cell
  ASSERT_TRUE(window.Shows(21, 3) && !window.Shows(kScreenColumns, 1));
  Screen next;
  const ShownFrame shown{.cells = next.cells, .valid = true, .blocked = outside};
  const FrameView view{.screen = next,
                       .placement = part,
                       .glyphs = Utf8Glyphs(),
                       .depth = ColorDepth::kSixteen,
                       .underlined = inside};
  const FrameDiff diff(*caps, view, shown, false);
  EXPECT_TRUE(diff.Changed(inside)) << "the underline came";
  EXPECT_FALSE(diff.Changed(outside)) << "the block went, but its cell is outside the window";
  EXPECT_FALSE(diff.Changed(inside + 1)) << "nothing else changed";
  const ShownFrame unknown{};
  EXPECT_TRUE(FrameDiff(*caps, view, unknown, false).Changed(inside + 1));
  EXPECT_FALSE(FrameDiff(*caps, view, unknown, false).Changed(outside)) << "outside the window";
}

}  // namespace
