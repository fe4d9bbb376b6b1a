// SPDX-License-Identifier: MIT
// The cursor's presentation frame by frame: what goes out before and after a frame's cells as
// the cursor is hidden, shown and changes shape or cell. The bytes are the rule here: which
// sequences a terminal gets depends on what its entry and its answers say, which an emulator
// drawing as xterm cannot show.
#include "terminal/frame/cursor_presenter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "terminal/description/terminfo.h"
#include "terminal/frame/frame_view.h"

namespace {

constexpr std::uint8_t kUnderlineStart = 5;  // insert mode
constexpr std::uint8_t kBlockStart = 0;      // overwrite mode
constexpr std::uint8_t kEdit = 0x4E;         // yellow on red
constexpr std::uint8_t kIdle = 0x17;         // light gray on blue

struct Step {
  std::uint8_t cursor_start;
  std::uint8_t attribute;  // of the cursor's cell
  std::string bytes;       // before and after the cells
};

struct Case {
  const char* name;
  const char* type;
  ColorDepth depth;
  CursorLook look;
  std::vector<Step> steps;
};

std::string Present(CursorPresenter& presenter, const TerminalCaps& caps, const Step& step) {
  Screen screen;
  screen.cells.fill({' ', step.attribute});
  screen.cursor_x = 10;
  screen.cursor_y = 4;
  screen.cursor_start = step.cursor_start;
  screen.cursor_end = 6;
  std::string out;
  presenter.HideBeforeDrawing(caps, screen, out);
  presenter.Show(caps, screen, out);
  return out;
}

const std::string kYellow = "\x1b]12;rgb:ffff/ffff/5555\x1b\\";
const std::string kLightGray = "\x1b]12;rgb:aaaa/aaaa/aaaa\x1b\\";

TEST(CursorPresenterTest, ShapeAndColourGoOutOnceEachAndOnlyWhereTheWayBackIsKnown) {
  const CursorLook colored{.color = std::array<std::uint16_t, 3>{0, 0, 0}};
  for (const Case& test : std::initializer_list<Case>{
           {"xterm: hidden, shown, each shape once",
            "xterm-256color",
            ColorDepth::kSixteen,
            {},
            {{kHiddenCursorStart, kIdle, "\x1b[?25l"},
             {kHiddenCursorStart, kIdle, ""},
             {kUnderlineStart, kIdle, "\x1b[?12l\x1b[?25h\x1b[4 q"},
             {kUnderlineStart, kIdle, ""},
             {kBlockStart, kIdle, "\x1b[2 q"},
             {kHiddenCursorStart, kIdle, "\x1b[?25l"},
             {kBlockStart, kIdle, "\x1b[?12l\x1b[?25h\x1b[2 q"}}},
           // kitty's entry has neither Ss nor Se: shown, but never shaped, until it says its own.
           {"kitty without its answer",
            "xterm-kitty",
            ColorDepth::kSixteen,
            {},
            {{kUnderlineStart, kIdle, "\x1b[?12h\x1b[?25h"}, {kBlockStart, kIdle, ""}}},
           {"kitty once it said its shape",
            "xterm-kitty",
            ColorDepth::kSixteen,
            {.style = 1},
            {{kUnderlineStart, kIdle, "\x1b[?12h\x1b[?25h\x1b[4 q"},
             {kBlockStart, kIdle, "\x1b[2 q"}}},
           // In the text colour of its cell, sent again only when that changes.
           {"coloured",
            "xterm-256color",
            ColorDepth::kSixteen,
            colored,
            {{kUnderlineStart, kEdit, kYellow + "\x1b[?12l\x1b[?25h\x1b[4 q"},
             {kUnderlineStart, kEdit, ""},
             {kUnderlineStart, kIdle, kLightGray}}},
           {"monochrome keeps the terminal's colour",
            "xterm-256color",
            ColorDepth::kMonochrome,
            colored,
            {{kUnderlineStart, kEdit, "\x1b[?12l\x1b[?25h\x1b[4 q"}}},
       }) {
    SCOPED_TRACE(test.name);
    const auto caps = TerminalCapsOf(test.type);
    if (!caps) GTEST_SKIP() << "no terminfo entry for " << test.type;
    CursorPresenter presenter;
    presenter.UseLook(*caps, test.depth, test.look, {});
    for (const Step& step : test.steps) {
      EXPECT_EQ(Present(presenter, *caps, step), step.bytes);
    }
  }
}

// Where the program draws the cursor, the terminal's own is hidden in its cell, and the drawn
// one is an underline while inserting only where the terminal is known to need both shapes.
TEST(CursorPresenterTest, DrawnCursorHidesTheTerminalsOwnAndNamesItsCell) {
  const auto caps = TerminalCapsOf("rxvt-unicode");
  if (!caps) GTEST_SKIP() << "no terminfo entry for rxvt-unicode";
  Screen screen;
  screen.cursor_x = 10;
  screen.cursor_y = 4;
  screen.cursor_start = kUnderlineStart;
  const int cell = 4 * kScreenColumns + 10;
  struct Shapes {
    bool drawn_cursor_shapes;
    int underlined, blocked;
  };
  for (const Shapes& test : {Shapes{false, kNoCell, cell}, Shapes{true, cell, kNoCell}}) {
    SCOPED_TRACE(test.drawn_cursor_shapes ? "both shapes drawn" : "a block drawn");
    CursorPresenter presenter;
    const TerminalNeeds needs{.drawn_cursor_shapes = test.drawn_cursor_shapes};
    // Its device attributes came and said no colour: rxvt-unicode's entry has no Cr either.
    EXPECT_EQ(presenter.UseLook(*caps, ColorDepth::kSixteen, {.complete = true}, needs),
              test.drawn_cursor_shapes)
        << "the drawn cells change with the shapes";
    int underlined = 0;
    int blocked = 0;
    presenter.DrawnCells(screen, underlined, blocked);
    EXPECT_EQ(underlined, test.underlined);
    EXPECT_EQ(blocked, test.blocked);
    std::string out;
    presenter.Show(*caps, screen, out);
    EXPECT_EQ(out, "\x1b[?25l");
    out.clear();
    presenter.Show(*caps, screen, out);
    EXPECT_EQ(out, "");
  }
  // Not yet: the terminal may still say its cursor's colour.
  CursorPresenter waiting;
  waiting.UseLook(*caps, ColorDepth::kSixteen, {}, {});
  int underlined = 0;
  int blocked = 0;
  waiting.DrawnCells(screen, underlined, blocked);
  EXPECT_EQ(blocked, kNoCell);
}

}  // namespace
