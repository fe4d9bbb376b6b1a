// SPDX-License-Identifier: MIT
// The output path's bytes for the updates that matter most, on the terminfo entries of four
// common terminals: what a typed character, a move to the next field and a clock tick send.
#include "terminal/frame/frame_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "emulated_terminal.h"
#include "terminal/description/terminfo.h"

namespace {

constexpr std::uint8_t kIdle = 0x17;   // light gray on blue
constexpr std::uint8_t kEdit = 0x4E;   // yellow on red
constexpr std::uint8_t kClock = 0x0A;  // light green on black
constexpr std::uint8_t kUnderlineCursor = 5;

void Put(Screen& screen, int column, int row, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    screen.At(column + static_cast<int>(i), row) = {static_cast<std::uint8_t>(text[i]), attribute};
  }
}

// A small form: two fields of ten at rows 9 and 10, the first being edited, and the clock.
Screen Form() {
  Screen screen;
  screen.cells.fill({' ', kIdle});
  Put(screen, 28, 9, "abc       ", kEdit);
  Put(screen, 28, 10, "xyz       ", kIdle);
  Put(screen, 71, 2, "12:00:00", kClock);
  screen.cursor_x = 30;  // column 31, after "abc"
  screen.cursor_y = 8;
  screen.cursor_start = kUnderlineCursor;
  screen.cursor_end = 6;
  return screen;
}

// The form with its cursor hidden, so that no cursor motion follows a change.
Screen HiddenCursorForm() {
  Screen screen = Form();
  screen.cursor_start = kHiddenCursorStart;
  return screen;
}

// What the updates may cost at most, and the two rules that libvterm, which draws as xterm
// whatever the entry says, cannot see.
struct TerminalBytes {
  const char* type;
  ColorDepth depth;
  std::size_t tick;   // the clock's last digit changes, the cursor waits in the field
  std::size_t typed;  // "d" typed after the tick
  std::size_t moved;  // Down: the first field idle again, the second edited
  // Without an alternate screen the clock's cell is reached by saving the cursor and restoring
  // it, with the pen set first, so that it is the clock's after the restore whether rc restores
  // it or not. With one, sc would overwrite the cursor that leaving it restores, in many
  // terminals.
  bool saves_cursor;
  // Blanks are erased in the pen's background only where the entry has bce; libvterm erases so
  // always.
  bool erases_blanks;
};

class FrameRendererTest : public testing::TestWithParam<TerminalBytes> {
 protected:
  void SetUp() override {
    const auto caps = TerminalCapsOf(GetParam().type);
    if (!caps) GTEST_SKIP() << "no terminfo entry for " << GetParam().type;
    renderer_.emplace(*caps, GetParam().depth, Utf8Glyphs());
    renderer_->Forget({});
  }
  // The bytes of `screen` after the last one, shown on the terminal.
  std::string Render(const Screen& screen) {
    std::string out;
    renderer_->RenderWithTerminalCursor(screen, out);
    terminal_.Feed(out);
    EXPECT_TRUE(terminal_.Shows(screen, {}, GetParam().depth, Utf8Glyphs()));
    return out;
  }

  std::optional<FrameRenderer> renderer_;
  EmulatedTerminal terminal_;
};

TEST_P(FrameRendererTest, TickTypedCharacterAndFieldMoveSendOnlyWhatChanged) {
  Screen screen = Form();
  Render(screen);
  EXPECT_EQ(Render(screen), "") << "nothing changed, nothing sent";

  Put(screen, 71, 2, "12:00:01", kClock);
  const std::string tick = Render(screen);
  EXPECT_LE(tick.size(), GetParam().tick) << testing::PrintToString(tick);
  const std::size_t saved = tick.find(
      "\x1b"
      "7");
  EXPECT_EQ(saved != std::string::npos, GetParam().saves_cursor) << testing::PrintToString(tick);
  if (saved != std::string::npos) {
    EXPECT_LT(tick.find('m'), saved) << "the clock's pen before the save";
  }

  Put(screen, 31, 9, "d", kEdit);
  screen.cursor_x = 31;
  const std::string typed = Render(screen);
  EXPECT_LE(typed.size(), GetParam().typed) << testing::PrintToString(typed);

  Put(screen, 28, 9, "abcd      ", kIdle);
  Put(screen, 28, 10, "xyz       ", kEdit);
  screen.cursor_x = 27;
  screen.cursor_y = 9;
  const std::string moved = Render(screen);
  EXPECT_LE(moved.size(), GetParam().moved) << testing::PrintToString(moved);
  EXPECT_EQ(moved.find("abcd      ") == std::string::npos, GetParam().erases_blanks)
      << testing::PrintToString(moved);
}

// The colours: xterm-256color's bright foregrounds are 90..97; linux and screen have eight
// colours and show bright as bold; vt100 has none, and shows a background as reverse video.
// Direct colour: the PC's own colours, by SGR 38;2 and 48;2 where the entry has no setrgbf and
// setrgbb, and as kitty's entry gives them where it has.
INSTANTIATE_TEST_SUITE_P(
    Terminals, FrameRendererTest,
    testing::Values(TerminalBytes{"xterm-256color", ColorDepth::kSixteen, 23, 9, 46, false, true},
                    TerminalBytes{"xterm-direct", ColorDepth::kDirect, 43, 32, 93, false, true},
                    TerminalBytes{"xterm-kitty", ColorDepth::kDirect, 45, 34, 104, false, false},
                    TerminalBytes{"linux", ColorDepth::kEight, 22, 9, 50, true, true},
                    TerminalBytes{"screen", ColorDepth::kEight, 25, 9, 57, false, false},
                    TerminalBytes{"vt100", ColorDepth::kMonochrome, 18, 5, 47, true, false}),
    [](const testing::TestParamInfo<TerminalBytes>& info) {
      std::string name = info.param.type;
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

// The rest on xterm-256color, and on variations of it.
class XtermRendererTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto caps = TerminalCapsOf("xterm-256color");
    if (!caps) GTEST_SKIP() << "no terminfo entry for xterm-256color";
    caps_ = *caps;
  }
  // The bytes of `change` applied to a drawn `screen`, which a terminal fed with both frames
  // must show.
  std::string Update(Screen& screen, const std::function<void(Screen&)>& change,
                     const Placement& placement = {}) {
    FrameRenderer renderer(caps_, ColorDepth::kSixteen, Utf8Glyphs());
    renderer.Forget(placement);
    EmulatedTerminal terminal(placement.terminal);
    std::string out;
    renderer.RenderWithTerminalCursor(screen, out);
    change(screen);
    terminal.Feed(out);
    out.clear();
    renderer.RenderWithTerminalCursor(screen, out);
    terminal.Feed(out);
    EXPECT_TRUE(terminal.Shows(screen, placement, ColorDepth::kSixteen, Utf8Glyphs()))
        << testing::PrintToString(out);
    return out;
  }
  // The bytes of a character typed into the first field of a drawn form.
  std::string TypeInFirstField(const Placement& placement) {
    Screen screen = Form();
    return Update(
        screen,
        [](Screen& next) {
          Put(next, 31, 9, "d", kEdit);
          next.cursor_x = 31;
        },
        placement);
  }

  TerminalCaps caps_;
};

TEST_F(XtermRendererTest, CellsBetweenTwoChangesInThePensColoursAreWrittenAgainInsteadOfAMove) {
  Screen screen = HiddenCursorForm();
  // One cup and the three cells: the blank between costs one byte, a step over it three.
  EXPECT_LE(Update(screen,
                   [](Screen& next) {
                     Put(next, 10, 5, "A", kIdle);
                     Put(next, 12, 5, "B", kIdle);
                   })
                .size(),
            10U);
}

// The first screen of the form: with back-colour erase, cleared in the blue of its blanks where
// the form covers the terminal, so that they need no bytes; a larger terminal is cleared in its
// own colour round the form, and so is a terminal that erases in its own colour.
TEST_F(XtermRendererTest, FirstScreenIsClearedInItsBlanksColourWhereItCoversTheTerminal) {
  const Placement centred = PlacementOf(WindowFor(kScreenSize, {100, 31}, {}, {}), {100, 31});
  struct Case {
    const char* name;
    bool bce;
    Placement placement;
    const char* start;  // the first screen's bytes begin so
    bool blanks_sent;
  };
  for (const Case& test : {
           Case{"back-colour erase, the form fills the terminal",
                true,
                {},
                "\x1b(B\x1b[m\x1b[37;44m\x1b[H\x1b[2J",
                false},
           Case{"a larger terminal", true, centred, "\x1b(B\x1b[m\x1b[H\x1b[2J", true},
           Case{"no back-colour erase", false, {}, "\x1b(B\x1b[m\x1b[H\x1b[2J", true},
       }) {
    SCOPED_TRACE(test.name);
    caps_.bce = test.bce;
    FrameRenderer renderer(caps_, ColorDepth::kSixteen, Utf8Glyphs());
    renderer.Forget(test.placement);
    Screen screen;
    screen.cells.fill({' ', kIdle});
    Put(screen, 1, 1, "A", kIdle);
    Put(screen, 80, 25, "Z", kIdle);
    screen.cursor_start = kHiddenCursorStart;
    std::string out;
    renderer.RenderWithTerminalCursor(screen, out);
    EXPECT_EQ(out.substr(0, std::string_view(test.start).size()), test.start);
    EXPECT_EQ(out.size() > 100, test.blanks_sent) << out;
  }
}

// With am and xenl the cursor waits at a row's end and the next glyph goes to the next row's
// start by itself; where the form is narrower than the terminal, or an erase comes next, or the
// terminal wraps at once, a motion takes it there. libvterm waits to wrap whatever the entry
// says, so where the entry says it wraps at once the bytes are the rule.
TEST_F(XtermRendererTest, GlyphAfterARowsEndGoesOnWithoutAMoveWhereTheTerminalWraps) {
  const Placement centred = PlacementOf(WindowFor(kScreenSize, {100, 31}, {}, {}), {100, 31});
  struct Case {
    const char* name;
    bool xenl;
    Placement placement;
    const char* next_row;  // row 6 from its first column
    std::size_t most;      // bytes at most
    const char* bytes;     // exactly these, where libvterm cannot tell
  };
  for (const Case& test : {
           Case{"the terminal waits to wrap", true, {}, "B", 9, nullptr},
           Case{"an erase next", true, {}, "          ", 15, nullptr},
           Case{"the form narrower than the terminal", true, centred, "B", 16, nullptr},
           Case{"the terminal wraps at once", false, {}, "B", 15, "\x1b[5;80HA\x1b[6;1HB"},
       }) {
    SCOPED_TRACE(test.name);
    caps_.xenl = test.xenl;
    Screen screen = HiddenCursorForm();
    Put(screen, 1, 6, "xxxxxxxxxx", kIdle);
    const std::string bytes = Update(
        screen,
        [&](Screen& next) {
          Put(next, 80, 5, "A", kIdle);
          Put(next, 1, 6, test.next_row, kIdle);
        },
        test.placement);
    EXPECT_LE(bytes.size(), test.most) << testing::PrintToString(bytes);
    if (test.bytes != nullptr) {
      EXPECT_EQ(bytes, test.bytes);
    }
  }
}

TEST_F(XtermRendererTest, FormInALargerTerminalIsDrawnAtItsPlace) {
  const Placement centred = PlacementOf(WindowFor(kScreenSize, {100, 31}, {}, {}), {100, 31});
  EXPECT_LE(TypeInFirstField(centred).size(), 9U);
  // The last row was erased from its first column, where the cursor stayed: a step to the row
  // is enough.
  Screen screen = HiddenCursorForm();
  EXPECT_LE(Update(
                screen, [](Screen& next) { Put(next, 1, 1, "Z", kIdle); }, centred)
                .size(),
            5U);
  EXPECT_LE(Update(
                screen, [](Screen& next) { Put(next, 80, 1, "Z", kIdle); }, centred)
                .size(),
            8U);
}

TEST_F(XtermRendererTest, WindowOfASmallerTerminalShowsOnlyItsPartFromTheTopLeft) {
  // A 60 x 20 terminal showing the screen from column 19, row 3.
  const ScreenWindow window = {.usable = true,
                               .origin_column = 19,
                               .origin_row = 3,
                               .columns = 60,
                               .rows = 20,
                               .left = 0,
                               .top = 0};
  const Placement part = PlacementOf(window, {60, 20});
  Screen screen = HiddenCursorForm();
  struct Case {
    const char* name;
    int column, row;
    std::size_t most;  // bytes at most; none outside the window
  };
  for (const Case& test : {
           Case{"the window's first cell is the terminal's", 19, 3, 4},
           // The terminal was cleared in the form's blue: the full draw ended at the last cell
           // that is not one of its blanks.
           Case{"inside", 20, 5, 7},
           Case{"the window's last cell is the terminal's", 78, 22, 9},
           Case{"left of the window", 18, 5, 0},
           Case{"right of the window", 79, 5, 0},
           Case{"above the window", 20, 2, 0},
           Case{"below the window", 20, 23, 0},
       }) {
    SCOPED_TRACE(test.name);
    const std::string bytes = Update(
        screen, [&](Screen& next) { Put(next, test.column, test.row, "Z", kIdle); }, part);
    EXPECT_LE(bytes.size(), test.most) << testing::PrintToString(bytes);
    if (test.most == 0) {
      EXPECT_EQ(bytes, "");
    }
    screen = HiddenCursorForm();
  }
  // The cursor stands where its cell is shown.
  EXPECT_LE(TypeInFirstField(part).size(), 9U);
}

TEST_F(XtermRendererTest, BottomRightCellNeverScrolls) {
  struct Case {
    const char* name;
    bool xenl;
    bool margins_switch;
    const char* bytes;
  };
  for (const Case& test : {
           Case{"the terminal waits to wrap", true, true, "\x1b[25;80HZ"},
           Case{"margins off for the cell", false, true, "\x1b[25;80H\x1b[?7lZ\x1b[?7h"},
           Case{"pushed into place by insert mode", false, false, "\x1b[25;79HZ\b\x1b[4h \x1b[4l"},
       }) {
    SCOPED_TRACE(test.name);
    caps_.xenl = test.xenl;
    if (!test.margins_switch) caps_.rmam = caps_.smam = "";
    caps_.ich = caps_.ich1 = "";
    Screen screen = HiddenCursorForm();
    EXPECT_EQ(Update(screen, [](Screen& next) { Put(next, 80, 25, "Z", kIdle); }), test.bytes);
  }
}

// ansi wraps at the last column and cannot be told not to: its corner is written beside it and
// pushed there by an inserted cell, and the cell before it is written again in its own colours.
TEST(LastCellRendererTest, CornerOfATerminalThatAlwaysWrapsIsPushedIntoPlace) {
  const auto caps = TerminalCapsOf("ansi");
  if (!caps) GTEST_SKIP() << "no terminfo entry for ansi";
  FrameRenderer renderer(*caps, ColorDepth::kEight, Utf8Glyphs());
  renderer.Forget({});
  Screen screen = HiddenCursorForm();
  std::string out;
  renderer.RenderWithTerminalCursor(screen, out);
  EXPECT_TRUE(out.ends_with(" \x1b[D\x1b[1@ "))
      << testing::PrintToString(out.substr(out.size() - 40));
  Put(screen, 80, 25, "Z", kClock);
  out.clear();
  renderer.RenderWithTerminalCursor(screen, out);
  // From the corner, where the last update left the cursor, to the cell before it.
  EXPECT_EQ(out, "\x1b[D\x1b[1;32;40mZ\x1b[D\x1b[0;10;37;44m\x1b[1@ ");
  Screen without_insert = HiddenCursorForm();
  TerminalCaps no_insert = *caps;
  no_insert.ich = "";
  FrameRenderer plain(no_insert, ColorDepth::kEight, Utf8Glyphs());
  plain.Forget({});
  out.clear();
  plain.RenderWithTerminalCursor(without_insert, out);
  EXPECT_FALSE(out.ends_with("\x1b[D")) << "no insert, no corner";
  EXPECT_EQ(out.find("\x1b[1@"), std::string::npos);
}

TEST_F(XtermRendererTest, CursorVisibilityAndShapeAreSentOnlyWhenTheyChange) {
  FrameRenderer renderer(caps_, ColorDepth::kSixteen, Utf8Glyphs());
  renderer.Forget({});
  Screen screen = HiddenCursorForm();
  std::string out;
  renderer.RenderWithTerminalCursor(screen, out);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  const auto render = [&renderer, &screen] {
    std::string bytes;
    renderer.RenderWithTerminalCursor(screen, bytes);
    return bytes;
  };
  EXPECT_EQ(render(), "");
  screen.cursor_start = kUnderlineCursor;  // shown, insert mode: underline
  EXPECT_EQ(render(), "\x1b[A\x1b[?12l\x1b[?25h\x1b[4 q");
  screen.cursor_start = 0;  // overwrite mode: block
  EXPECT_EQ(render(), "\x1b[2 q");
  screen.cursor_start = kHiddenCursorStart;
  EXPECT_EQ(render(), "\x1b[?25l");
}

// The cursor takes the text colour of its cell, as on the PC, once the terminal has said which
// colour it had (so that leaving can give that back); never in monochrome.
TEST_F(XtermRendererTest, CursorTakesItsCellsTextColourOnceTheTerminalSaidItsOwn) {
  const std::string yellow = "\x1b]12;rgb:ffff/ffff/5555\x1b\\";
  for (const ColorDepth depth : {ColorDepth::kSixteen, ColorDepth::kMonochrome}) {
    SCOPED_TRACE(depth == ColorDepth::kSixteen ? "sixteen colours" : "monochrome");
    FrameRenderer renderer(caps_, depth, Utf8Glyphs());
    renderer.Forget({});
    Screen screen = Form();  // the cursor in the edit field, yellow on red
    std::string out;
    renderer.RenderWithTerminalCursor(screen, out);
    EXPECT_EQ(out.find("\x1b]12;"), std::string::npos) << "no colour of its own said yet";
    renderer.UseCursorLook({.color = std::array<std::uint16_t, 3>{0, 0, 0}});
    out.clear();
    renderer.RenderWithTerminalCursor(screen, out);
    EXPECT_EQ(out.find(yellow) != std::string::npos, depth == ColorDepth::kSixteen)
        << testing::PrintToString(out);
    screen.cursor_x = 31;  // one cell on in the same field: the colour stays
    out.clear();
    renderer.RenderWithTerminalCursor(screen, out);
    EXPECT_EQ(out.find("\x1b]12;"), std::string::npos);
  }
}

// kitty takes DECSCUSR but its entry has neither Ss nor Se: the shape changes only once the
// terminal has said its own, which leaving puts back. xterm's entry has both.
TEST(CursorShapeRendererTest, ShapeIsSentOnlyWhereTheWayBackIsKnown) {
  const auto kitty = TerminalCapsOf("xterm-kitty");
  const auto xterm = TerminalCapsOf("xterm-256color");
  if (!kitty || !xterm) GTEST_SKIP() << "no terminfo entry for xterm-kitty or xterm-256color";
  const auto first_frame = [](const TerminalCaps& caps, const CursorLook& report) {
    FrameRenderer renderer(caps, ColorDepth::kSixteen, Utf8Glyphs());
    renderer.Forget({});
    renderer.UseCursorLook(report);
    std::string out;
    renderer.RenderWithTerminalCursor(Form(), out);
    return out.find("\x1b[4 q") != std::string::npos;
  };
  EXPECT_FALSE(first_frame(*kitty, {}));
  EXPECT_TRUE(first_frame(*kitty, {.style = 1}));
  EXPECT_TRUE(first_frame(*xterm, {}));
  // An answer that changes nothing for the cursor sends nothing.
  FrameRenderer renderer(*xterm, ColorDepth::kSixteen, Utf8Glyphs());
  renderer.Forget({});
  std::string out;
  renderer.RenderWithTerminalCursor(Form(), out);
  renderer.UseCursorLook({.style = 2, .blinking = 2});
  out.clear();
  renderer.RenderWithTerminalCursor(Form(), out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(CursorGiveBack(*kitty, {}), "");
  EXPECT_EQ(CursorGiveBack(*kitty, {.style = 4, .blinking = 2}), "\x1b[4 q\x1b[?12l");
  // kitty answers 1 for its own default, which 0 gives back.
  EXPECT_EQ(CursorGiveBack(*kitty, {.style = 1, .blinking = 1}), "\x1b[0 q\x1b[?12h");
  EXPECT_EQ(CursorGiveBack(*xterm, {}), "\x1b[2 q");
  // The colour the terminal answered, or the entry's reset where it has one.
  const CursorLook colored{.color = std::array<std::uint16_t, 3>{0x1234, 0x5678, 0x9ABC}};
  EXPECT_EQ(CursorGiveBack(*kitty, colored), "\x1b]12;rgb:1234/5678/9abc\x1b\\");
  EXPECT_EQ(CursorGiveBack(*xterm, colored), "\x1b[2 q\x1b]112\x07");
}

}  // namespace
