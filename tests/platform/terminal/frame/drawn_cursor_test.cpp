// SPDX-License-Identifier: MIT
// The cursor the program draws where the terminal's own keeps a colour of its own: the bytes read
// by libvterm, which shows what the terminal would.
#include "drawn_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "pty/vterm_screen.h"
#include "terminal/description/known_terminals.h"
#include "terminal/description/terminfo.h"
#include "terminal/frame/frame_renderer.h"

namespace {

constexpr std::uint8_t kBackground = 0x1E;  // yellow on blue
constexpr std::uint8_t kField = 0x0E;       // yellow on black, the edit field
constexpr std::uint8_t kUnderlineCursor = 5;
constexpr int kFieldRow = 9;
constexpr int kFieldColumn = 28;

// A form with an empty edit field of ten at row 9, "ab" typed, the cursor after it.
Screen Form() {
  Screen screen;
  screen.cells.fill({' ', kBackground});
  for (int column = kFieldColumn; column < kFieldColumn + 10; ++column) {
    screen.At(column, kFieldRow) = {' ', kField};
  }
  screen.At(kFieldColumn, kFieldRow).character = 'a';
  screen.At(kFieldColumn + 1, kFieldRow).character = 'b';
  screen.cursor_x = kFieldColumn + 1;  // 0-based: column 30
  screen.cursor_y = kFieldRow - 1;
  screen.cursor_start = kUnderlineCursor;
  screen.cursor_end = 6;
  return screen;
}

// An 80 x 25 libvterm screen fed with the renderer's bytes.
class ShownTerminal {
 public:
  ShownTerminal()
      : vterm_(vterm_new(25, 80), vterm_free),
        screen_(OpenScreen(vterm_.get(), &Ignore, kCallbacks, this)) {}
  void Feed(const std::string& bytes) {
    vterm_input_write(vterm_.get(), bytes.data(), bytes.size());
  }
  // The colours of the 1-based cell as "foreground/background" palette numbers.
  std::string Colors(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, {.row = row - 1, .col = column - 1}, &cell);
    const auto number = [](const VTermColor& color) {
      if (VTERM_COLOR_IS_INDEXED(&color)) return std::to_string(color.indexed.idx);
      if (VTERM_COLOR_IS_RGB(&color)) {
        std::array<char, 8> text{};
        std::snprintf(text.data(), text.size(), "#%02x%02x%02x", color.rgb.red, color.rgb.green,
                      color.rgb.blue);
        return std::string(text.data());
      }
      return std::string("default");
    };
    return number(cell.fg) + "/" + number(cell.bg);
  }
  bool CursorAt(int column, int row) const {
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_.get()), &cursor);
    return cursor.col == column - 1 && cursor.row == row - 1;
  }
  bool CursorVisible() const { return cursor_visible_; }
  bool Underlined(int column, int row) const { return Cell(column, row).attrs.underline != 0; }
  // WCAG 2's contrast between the cell's text colour and `background`'s background.
  double Contrast(int column, int row, bool text, int background_column) const {
    const auto luminance = [this](VTermColor color) {
      vterm_screen_convert_color_to_rgb(screen_, &color);
      const auto linear = [](std::uint8_t value) {
        const double share = value / 255.0;
        return share <= 0.03928 ? share / 12.92 : std::pow((share + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * linear(color.rgb.red) + 0.7152 * linear(color.rgb.green) +
             0.0722 * linear(color.rgb.blue);
    };
    const VTermScreenCell mark = Cell(column, row);
    const double first = luminance(text ? mark.fg : mark.bg);
    const double second = luminance(Cell(background_column, row).bg);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
  }

 private:
  VTermScreenCell Cell(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, {.row = row - 1, .col = column - 1}, &cell);
    return cell;
  }
  static void Ignore(const char* /*bytes*/, std::size_t /*length*/, void* /*user*/) {}
  static int Property(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE) {
      static_cast<ShownTerminal*>(user)->cursor_visible_ = value->boolean != 0;
    }
    return 1;
  }

  std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
  static constexpr VTermScreenCallbacks kCallbacks = PropertiesOnly(&ShownTerminal::Property);
  VTermScreen* screen_;
  bool cursor_visible_ = true;
};

const std::string kFieldColors = "11/0";  // bright yellow on black
const std::string kDrawnColors = "0/11";  // black on bright yellow, the field's own text colour
const std::string kFormColors = "11/4";

// rxvt-unicode answers nothing of its cursor, and its entry has no Cr: once its device
// attributes have come, the cursor's cell is drawn swapped and its own cursor, which would
// cover that cell in its own colour, hidden in the same place.
TEST(DrawnCursorTest, TerminalWithoutCursorColourShowsTheCellSwappedWhereTheCursorIs) {
  const auto caps = TerminalCapsOf("rxvt-unicode");
  if (!caps) GTEST_SKIP() << "no terminfo entry for rxvt-unicode";
  FrameRenderer renderer(*caps, ColorDepth::kSixteen, Utf8Glyphs());
  renderer.Forget({});
  ShownTerminal terminal;
  Screen screen = Form();
  std::string bytes;
  // The screen drawn again, `bytes` holding what that one draw sent.
  const auto redraw = [&] {
    bytes.clear();
    renderer.RenderWithDrawnCursor(screen, bytes);
    terminal.Feed(bytes);
  };
  redraw();
  EXPECT_EQ(terminal.Colors(30, kFieldRow), kFieldColors) << "no answer yet: no drawn cursor";
  EXPECT_TRUE(terminal.CursorVisible());

  renderer.UseCursorLook({.complete = true});
  redraw();
  EXPECT_EQ(terminal.Colors(30, kFieldRow), kDrawnColors);
  EXPECT_EQ(terminal.Colors(29, kFieldRow), kFieldColors);
  EXPECT_TRUE(terminal.CursorAt(30, kFieldRow));
  EXPECT_FALSE(terminal.CursorVisible());

  // A key typed: the letter in the field's colours, the drawn cursor one cell on, and only
  // those two cells sent.
  screen.At(30, kFieldRow).character = 'c';
  screen.cursor_x = 30;
  screen.cursor_start = 0;  // overwrite: the same drawn block
  redraw();
  EXPECT_EQ(terminal.Colors(30, kFieldRow), kFieldColors);
  EXPECT_EQ(terminal.Colors(31, kFieldRow), kDrawnColors);
  EXPECT_TRUE(terminal.CursorAt(31, kFieldRow));
  EXPECT_FALSE(terminal.CursorVisible());
  // Two cells and their pens; a redraw of the field or the row would be more.
  EXPECT_LT(bytes.size(), 48U) << testing::PrintToString(bytes);

  // A hidden cursor (a message over the form) leaves no drawn one behind.
  screen.cursor_start = kHiddenCursorStart;
  redraw();
  EXPECT_EQ(terminal.Colors(31, kFieldRow), kFieldColors);
  EXPECT_EQ(terminal.Colors(27, kFieldRow), kFormColors);
}

// Wherever the cursor's colour can be set and given back, or is not yet known to be beyond
// that, the cursor is the terminal's and the bytes are those of the form alone.
TEST(DrawnCursorTest, CursorIsLeftToTheTerminalWhereItsColourCanBeSet) {
  const struct {
    const char* type;
    CursorLook report;
    ColorDepth depth;
  } cases[] = {
      {"xterm-256color", {.complete = true}, ColorDepth::kSixteen},  // Cr, no answer
      {"rxvt-unicode",
       {.color = std::array<std::uint16_t, 3>{0, 0, 0}, .complete = true},
       ColorDepth::kSixteen},
      {"rxvt-unicode", {.style = 2}, ColorDepth::kSixteen},  // the device attributes still due
      {"rxvt-unicode", {.complete = true}, ColorDepth::kMonochrome},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.type);
    const auto caps = TerminalCapsOf(test.type);
    if (!caps) GTEST_SKIP() << "no terminfo entry for " << test.type;
    FrameRenderer drawing(*caps, test.depth, Utf8Glyphs());
    FrameRenderer plain(*caps, test.depth, Utf8Glyphs());
    std::string drawn_bytes;
    std::string plain_bytes;
    for (FrameRenderer* renderer : {&drawing, &plain}) {
      renderer->Forget({});
      renderer->UseCursorLook(test.report);
    }
    drawing.RenderWithDrawnCursor(Form(), drawn_bytes);
    plain.RenderWithTerminalCursor(Form(), plain_bytes);
    EXPECT_EQ(drawn_bytes, plain_bytes);
  }
}

// PuTTY, rxvt-unicode, mlterm, zutty, mosh, GNU screen and Eterm keep one shape of their own:
// the program's cursor is an underline in the cell's text colour while inserting and a block of
// that colour while overwriting (bright yellow, or with eight colours the yellow nearest it),
// each standing out from the field at 3:1 or more, and each gone from a cell it left.
TEST(DrawnCursorTest, TerminalOfOneShapeShowsInsertAsAnUnderlineAndOverwriteAsABlock) {
  const TerminalNeeds needs = {.drawn_cursor_shapes = true};
  const struct {
    const char* type;
    ColorDepth depth;
    std::string block;  // the overwrite cursor's colours
  } cases[] = {
      {"xterm", ColorDepth::kEight, "0/3"},
      {"xterm-256color", ColorDepth::kSixteen, "0/11"},
      {"xterm-256color", ColorDepth::kDirect, "#000000/#ffff55"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.type + std::string(" ") + test.block);
    const auto caps = TerminalCapsOf(test.type);
    if (!caps) GTEST_SKIP() << "no terminfo entry for " << test.type;
    FrameRenderer renderer(*caps, test.depth, Utf8Glyphs());
    renderer.Forget({});
    renderer.UseCursorLook({}, needs);  // before any answer: the table says so already
    ShownTerminal terminal;
    Screen screen = Form();
    const auto redraw = [&] {
      std::string bytes;
      renderer.RenderWithDrawnCursor(screen, bytes);
      terminal.Feed(bytes);
    };
    redraw();
    EXPECT_TRUE(terminal.Underlined(30, kFieldRow));
    EXPECT_EQ(terminal.Colors(30, kFieldRow), terminal.Colors(31, kFieldRow)) << "not swapped";
    EXPECT_FALSE(terminal.Underlined(29, kFieldRow));
    EXPECT_FALSE(terminal.Underlined(31, kFieldRow)) << "the pen's underline stays in its cell";
    EXPECT_GE(terminal.Contrast(30, kFieldRow, true, 31), 3.0);
    EXPECT_FALSE(terminal.CursorVisible());

    screen.cursor_start = 0;  // Ins: overwrite
    redraw();
    EXPECT_FALSE(terminal.Underlined(30, kFieldRow));
    EXPECT_EQ(terminal.Colors(30, kFieldRow), test.block);
    EXPECT_GE(terminal.Contrast(30, kFieldRow, false, 31), 3.0);

    // Overwriting on a letter: the letter in the field's background, on the block.
    screen.cursor_x = kFieldColumn - 1;
    redraw();
    EXPECT_EQ(terminal.Colors(28, kFieldRow), test.block);
    EXPECT_EQ(terminal.Colors(30, kFieldRow), terminal.Colors(31, kFieldRow)) << "left behind";

    screen.cursor_start = kUnderlineCursor;  // Ins again, then a move right
    screen.cursor_x = kFieldColumn;
    redraw();
    EXPECT_TRUE(terminal.Underlined(29, kFieldRow));
    EXPECT_FALSE(terminal.Underlined(28, kFieldRow));
    EXPECT_EQ(terminal.Colors(28, kFieldRow), terminal.Colors(31, kFieldRow));

    screen.cursor_start = kHiddenCursorStart;
    redraw();
    EXPECT_FALSE(terminal.Underlined(29, kFieldRow));
  }
}

// The Linux console's own cursor takes the cell's colour and the PC's shapes: it is shown, not
// drawn, as ESC [ ? 2 c while inserting and ESC [ ? 6 c while overwriting, and leaving gives the
// kernel's default shape back.
TEST(DrawnCursorTest, LinuxConsoleShowsItsOwnCursorInThePcShapes) {
  const auto caps = TerminalCapsOf("linux");
  if (!caps) GTEST_SKIP() << "no terminfo entry for linux";
  const TerminalNeeds needs =
      NeedsOf(Identify(EnvironmentClues("linux", nullptr, nullptr, nullptr, nullptr)));
  FrameRenderer renderer(*caps, ColorDepth::kEight, Utf8Glyphs());
  renderer.Forget({});
  renderer.UseCursorLook({.complete = true}, needs);
  ShownTerminal terminal;
  Screen screen = Form();
  std::string bytes;
  renderer.RenderWithDrawnCursor(screen, bytes);
  terminal.Feed(bytes);
  EXPECT_NE(bytes.find(caps->cnorm + "\x1b[?2c"), std::string::npos)
      << testing::PrintToString(bytes);
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.Colors(30, kFieldRow), terminal.Colors(31, kFieldRow)) << "not drawn";

  screen.cursor_start = 0;
  bytes.clear();
  renderer.RenderWithDrawnCursor(screen, bytes);
  EXPECT_EQ(bytes, "\x1b[?6c");

  const std::string give_back = CursorGiveBack(WithNeeds(*caps, needs), {.complete = true});
  const std::string leaving = LeavingSequence(*caps, 25, give_back);
  EXPECT_NE(leaving.find(caps->cnorm), std::string::npos);
  EXPECT_EQ(leaving.find("\x1b[?2c"), std::string::npos);
  EXPECT_EQ(leaving.find("\x1b[?6c"), std::string::npos);
}

}  // namespace
