// SPDX-License-Identifier: MIT
// The cursor the program draws where the terminal's own keeps a colour of its own: the bytes read
// by libvterm, which shows what the terminal would.
#include "platform/terminal/drawn_cursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/terminal/frame_renderer.h"
#include "platform/terminal/terminfo.h"
#include "tests/terminal/vterm_screen.h"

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
      return VTERM_COLOR_IS_INDEXED(&color) ? std::to_string(color.indexed.idx) : "default";
    };
    return number(cell.fg) + "/" + number(cell.bg);
  }
  bool CursorAt(int column, int row) const {
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_.get()), &cursor);
    return cursor.col == column - 1 && cursor.row == row - 1;
  }
  bool CursorVisible() const { return cursor_visible_; }

 private:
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
const std::string kDrawnColors = "0/3";   // black on brown: yellow's background is brown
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
    renderer.Draw(screen, bytes);
    terminal.Feed(bytes);
  };
  redraw();
  EXPECT_EQ(terminal.Colors(30, kFieldRow), kFieldColors) << "no answer yet: no drawn cursor";
  EXPECT_TRUE(terminal.CursorVisible());

  renderer.UseCursorReport({.complete = true});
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
    CursorReport report;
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
      renderer->UseCursorReport(test.report);
    }
    drawing.Draw(Form(), drawn_bytes);
    plain.Render(Form(), plain_bytes);
    EXPECT_EQ(drawn_bytes, plain_bytes);
  }
}

}  // namespace
