// SPDX-License-Identifier: MIT
#include "kit/frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "console/console.h"
#include "console/cp866.h"
#include "console/cp866_glyphs.h"
#include "console/io_error.h"
#include "doubles/headless_backend.h"
#include "kit/kit_state.h"
#include "kit/screen_writer.h"
#include "support/printers.h"
#include "support/program_state.h"

namespace {

// Each test resets the shared Console, runs one drawing, then builds the screen it should have
// left and compares the two with ScreenDiff. The expected screen comes from Rect geometry and the
// Paint helpers, which share no drawing code with DrawFrame or DrawTitle. Cursor and colours are
// checked apart from the cells. The dotted background in another attribute makes an untouched cell
// differ from one drawn as a blank, so stray writes and missing fills both show up.
constexpr Cell kBackground = {'.', 0x07};
constexpr std::uint8_t kDrawAttr = 0x1E;

// Cursor and colours where a drawing should leave them.
constexpr int kCursorColumn = 34;
constexpr int kCursorRow = 12;

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState(backend_);
    Reset();
  }

  // Called again before each case of a loop, since cells left by the previous case would otherwise
  // appear in the diff. It also clears IoError, which the pending-error test sets on purpose.
  void Reset() {
    Console.screen.cells.fill(kBackground);
    // The stored position counts from 0 while CursorColumn() and CursorRow() count from 1, so
    // column 34 is stored as 33.
    Console.screen.cursor_x = kCursorColumn - 1;
    Console.screen.cursor_y = kCursorRow - 1;
    Console.CurrentAttr = kDrawAttr;
    IoError = {};
  }

  // Copies the live screen and replaces only its cells, so taken after a drawing it already holds
  // the cursor that drawing left. A diff against it can therefore report cells only, which is why
  // cursor checks are written separately.
  static Screen Blank() {
    Screen screen = Console.screen;
    screen.cells.fill(kBackground);
    return screen;
  }

  // googletest builds a new fixture, and so a new backend, for each test, while Console and
  // IoError are globals that outlive it; SetUp has to bring those back to a known state.
  HeadlessBackend backend_;
};

using FrameTest = DrawingTest;
using TitleTest = DrawingTest;

// A box's rectangle, columns left..right and rows top..bottom.
struct Rect {
  int left;
  int top;
  int right;
  int bottom;
  // All four sides belong to the rectangle, and coordinates count from 1 as in Screen::At.
  bool Contains(int column, int row) const {
    return column >= left && column <= right && row >= top && row <= bottom;
  }
};

// The inner size leaves out the sides: x 10 with inner width 6 gives columns 10..17, and y 5 with
// inner height 3 gives rows 5..9. An inner size of 0 x 0 still makes a box of 2 x 2 cells. Nothing
// is clamped here, so callers pass only boxes that fit the screen.
Rect BoxRect(int x, int y, int inner_width, int inner_height) {
  return {x, y, x + inner_width + 1, y + inner_height + 1};
}

// The order of the members is the order of the first six characters in a caller's frame string,
// with bottom left before top right. Tests initialise this by position, so reordering the members
// would silently change what they expect.
struct FramePieces {
  std::uint8_t top_left, bottom_left, top_right, bottom_right, horizontal, vertical;
};
constexpr FramePieces kSingle = {glyph::kLightDownRight,  glyph::kLightUpRight,
                                 glyph::kLightDownLeft,   glyph::kLightUpLeft,
                                 glyph::kLightHorizontal, glyph::kLightVertical};
constexpr FramePieces kDouble = {glyph::kDoubleDownRight,  glyph::kDoubleUpRight,
                                 glyph::kDoubleDownLeft,   glyph::kDoubleUpLeft,
                                 glyph::kDoubleHorizontal, glyph::kDoubleVertical};

// The character a frame on `rect` puts at a cell, from the rectangle alone; 0 off its sides.
std::uint8_t FrameCharacterAt(const Rect& rect, const FramePieces& pieces, int column, int row) {
  const bool top = row == rect.top, bottom = row == rect.bottom;
  const bool left = column == rect.left, right = column == rect.right;
  // Corners come before the plain sides because a corner cell also satisfies the tests for a
  // horizontal and a vertical side.
  if (top && left) return pieces.top_left;
  if (top && right) return pieces.top_right;
  if (bottom && left) return pieces.bottom_left;
  if (bottom && right) return pieces.bottom_right;
  if (top || bottom) return pieces.horizontal;
  if (left || right) return pieces.vertical;
  return 0;
}

// Visits only cells within the rectangle, which FrameCharacterAt depends on because it compares
// row and column separately. Interior cells yield 0 and keep what they held, so a test states the
// fill on its own through PaintInterior.
void PaintFrame(Screen& screen, const Rect& rect, const FramePieces& pieces) {
  for (int row = rect.top; row <= rect.bottom; ++row) {
    for (int column = rect.left; column <= rect.right; ++column) {
      const std::uint8_t character = FrameCharacterAt(rect, pieces, column, row);
      if (character != 0) screen.At(column, row) = {character, kDrawAttr};
    }
  }
}

// Both loops stay strictly inside the sides: a box on columns 10..17 and rows 5..9 is blanked on
// 11..16 and 6..8. With an inner width or height of 0 nothing is painted.
void PaintInterior(Screen& screen, const Rect& rect) {
  for (int row = rect.top + 1; row < rect.bottom; ++row) {
    for (int column = rect.left + 1; column < rect.right; ++column) {
      screen.At(column, row) = {' ', kDrawAttr};
    }
  }
}

// The shadow of mode 1..8 is the box moved one cell, up for mode 1 and then clockwise by
// eighths of a turn, less the box and whatever falls off the screen.
void PaintShadow(Screen& screen, const Rect& box, int mode, std::uint8_t shadow) {
  // Any other mode means no shadow; the mode test passes 0, 9, 10 and 255 to cover this.
  if (mode < 1 || mode > 8) return;
  // Mode 1 is angle 0, giving dx 0 and dy -1. Rows grow downwards, hence the minus sign on the
  // cosine. Rounding turns the diagonal 0.707 into a whole cell: mode 4 is 135 degrees, so dx is 1
  // and dy is 1, down and to the right.
  const double angle = (mode - 1) * std::numbers::pi / 4;
  const int dx = static_cast<int>(std::lround(std::sin(angle)));
  const int dy = -static_cast<int>(std::lround(std::cos(angle)));
  const Rect moved = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
  // Walking the screen's cells instead of the moved rectangle is what clips the shadow: column 0
  // or row 26 is never passed to At().
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (moved.Contains(column, row) && !box.Contains(column, row)) {
        screen.At(column, row) = {shadow, kDrawAttr};
      }
    }
  }
}

// Applies to frames only. DrawTitle leaves the cursor after its text, so the title tests compute
// the position they expect.
void ExpectDrawingLeftCursorAndColours() {
  EXPECT_EQ(Console.screen.CursorColumn(), kCursorColumn);
  EXPECT_EQ(Console.screen.CursorRow(), kCursorRow);
  EXPECT_EQ(Console.CurrentAttr, kDrawAttr);
}

TEST_F(FrameTest, TheFormFrameCoversTheWholeScreen) {
  // The arguments are column, row, inner width, inner height, style, shadow mode, frame string and
  // fill flag. Inner height 25 would put the bottom side on row 27, so it is cut to 23; inner
  // width 78 fits exactly, with sides on columns 1 and 80. Style 2 ignores the seven blanks given
  // as the frame string.
  DrawFrame(1, 1, 78, 25, 2, 0, Spaces(7), 1);

  // The corners are spelled out as literals so that a mistake in the kDouble table, which the
  // expected screen below is painted from, cannot go unnoticed.
  EXPECT_EQ(Console.screen.At(1, 1), (Cell{glyph::kDoubleDownRight, kDrawAttr}));
  EXPECT_EQ(Console.screen.At(80, 1), (Cell{glyph::kDoubleDownLeft, kDrawAttr}));
  EXPECT_EQ(Console.screen.At(1, 25), (Cell{glyph::kDoubleUpRight, kDrawAttr}));
  EXPECT_EQ(Console.screen.At(80, 25), (Cell{glyph::kDoubleUpLeft, kDrawAttr}));
  Screen expected = Blank();
  PaintFrame(expected, {1, 1, 80, 25}, kDouble);
  PaintInterior(expected, {1, 1, 80, 25});
  EXPECT_EQ(ScreenDiff(Console.screen, expected), "");  // nothing scrolled
  ExpectDrawingLeftCursorAndColours();
}

struct ClampCase {
  const char* name;
  int column, row, inner_width, inner_height;
  // Written out by hand rather than taken from BoxRect, because the arguments of most cases lie
  // outside what BoxRect can describe.
  Rect drawn;
};

TEST_F(FrameTest, GeometryIsClampedToTheScreen) {
  // The position is settled first and the inner size is then limited to the room left. Row 20
  // leaves 25 - 20 - 1 = 4 inner rows, so height 10 ends on row 25; column 255 becomes 79, which
  // leaves width 0. Sizes above 200 are a separate rule and become 0 instead of the largest size
  // that fits: at column 1, width 200 reaches column 80, whereas width 201 at column 10 leaves two
  // sides that touch.
  const ClampCase cases[] = {
      {"in range", 10, 5, 6, 3, {10, 5, 17, 9}},
      {"column and row 0 count as 1", 0, 0, 3, 2, {1, 1, 5, 4}},
      {"width above 200 counts as 0", 10, 5, 250, 3, {10, 5, 11, 9}},
      {"width 201 counts as 0", 10, 5, 201, 3, {10, 5, 11, 9}},
      {"width 200 is limited to the screen", 1, 5, 200, 3, {1, 5, 80, 9}},
      {"column 1 width 79 ends on column 80", 1, 5, 79, 3, {1, 5, 80, 9}},
      {"column 79 gets width 0", 79, 5, 10, 3, {79, 5, 80, 9}},
      {"column 255 counts as 79", 255, 5, 10, 3, {79, 5, 80, 9}},
      {"height above 200 counts as 0", 10, 5, 6, 250, {10, 5, 17, 6}},
      {"height is limited so the bottom lands on row 25", 10, 20, 6, 10, {10, 20, 17, 25}},
      {"row 24 gets height 0", 10, 24, 6, 3, {10, 24, 17, 25}},
      {"row 200 counts as 24", 10, 200, 6, 3, {10, 24, 17, 25}},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Reset();
    DrawFrame(static_cast<std::uint8_t>(test_case.column), static_cast<std::uint8_t>(test_case.row),
              static_cast<std::uint8_t>(test_case.inner_width),
              static_cast<std::uint8_t>(test_case.inner_height), 1, 0, {}, 1);
    Screen expected = Blank();
    PaintFrame(expected, test_case.drawn, kSingle);
    PaintInterior(expected, test_case.drawn);  // a fill past the clamps would cover a side
    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
    ExpectDrawingLeftCursorAndColours();
  }
}

// The values 2 and 255 show that the flag is compared with 1 and not merely tested for nonzero.
// Without a fill the dots of the background must survive inside the box.
TEST_F(FrameTest, OnlyFillFlagOneBlanksTheInterior) {
  const Rect box = BoxRect(10, 5, 6, 3);
  for (std::uint8_t fill : {0, 1, 2, 255}) {
    SCOPED_TRACE(int{fill});
    Reset();
    DrawFrame(10, 5, 6, 3, 1, 0, {}, fill);
    Screen expected = Blank();
    PaintFrame(expected, box, kSingle);
    if (fill == 1) PaintInterior(expected, box);
    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
  }
}

// With inner width 0 the sides stand on columns 10 and 11, so a fill that wrote even one cell per
// row would overwrite the right side. The expected screen therefore has a frame and no interior.
TEST_F(FrameTest, FillOfAnEmptyInteriorLeavesTheSidesIntact) {
  const struct { int inner_width, inner_height; } cases[] = {{0, 3}, {5, 0}, {0, 0}};
  for (const auto& test_case : cases) {
    SCOPED_TRACE(testing::Message() << test_case.inner_width << " x " << test_case.inner_height);
    Reset();
    DrawFrame(10, 5, static_cast<std::uint8_t>(test_case.inner_width),
              static_cast<std::uint8_t>(test_case.inner_height), 2, 0, {}, 1);
    Screen expected = Blank();
    PaintFrame(expected, BoxRect(10, 5, test_case.inner_width, test_case.inner_height), kDouble);
    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
  }
}

// Boxes in the corners push the shadow off each edge of the screen in turn, and the whole-screen
// box leaves no room for one in any mode. The fill flag is 0, so shadow cells drawn inside the box
// would stay visible in the diff.
TEST_F(FrameTest, EveryShadowModeIsTheBoxMovedLessTheBox) {
  const struct {
    const char* name;
    int x, y, inner_width, inner_height;
  } boxes[] = {
      {"middle", 10, 5, 6, 3},
      {"top-left corner", 1, 1, 4, 2},
      {"bottom-right corner", 71, 21, 8, 3},
      {"bottom-left corner", 1, 21, 5, 3},
      {"top-right corner", 74, 1, 5, 2},
      {"no interior", 40, 12, 0, 0},
      {"whole screen", 1, 1, 78, 23},
  };
  for (const auto& box : boxes) {
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255}) {
      SCOPED_TRACE(testing::Message() << box.name << ", mode " << mode);
      Reset();
      DrawFrame(static_cast<std::uint8_t>(box.x), static_cast<std::uint8_t>(box.y),
                static_cast<std::uint8_t>(box.inner_width),
                static_cast<std::uint8_t>(box.inner_height), 1, static_cast<std::uint8_t>(mode), {},
                0);
      const Rect rect = BoxRect(box.x, box.y, box.inner_width, box.inner_height);
      Screen expected = Blank();
      // For the middle box, columns 10..17 and rows 5..9, mode 4 leaves column 18 on rows 6..10
      // and row 10 on columns 11..17. PaintShadow skips the box itself, so it never touches a cell
      // the frame needs.
      PaintShadow(expected, rect, mode, glyph::kLightShade);
      PaintFrame(expected, rect, kSingle);
      EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
      ExpectDrawingLeftCursorAndColours();
    }
  }
}

TEST_F(FrameTest, OtherStylesUseTheCallersCharacters) {
  // Characters one to six are the sides in FramePieces order and the seventh is the shadow. Mode 3
  // moves the box straight right, so 'g' fills column 18 beside the box and nothing else.
  const String255 frame = String255::FromBytes("abcdefg");
  for (std::uint8_t style : {0, 3, 255}) {
    SCOPED_TRACE(int{style});
    Reset();
    DrawFrame(10, 5, 6, 3, style, 3, frame, 0);
    Screen expected = Blank();
    PaintShadow(expected, BoxRect(10, 5, 6, 3), 3, 'g');
    PaintFrame(expected, BoxRect(10, 5, 6, 3), {'a', 'b', 'c', 'd', 'e', 'f'});
    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
  }
}

// The seventh character is replaced along with the sides: the shadow must be the light shade and
// not 'g'.
TEST_F(FrameTest, StylesOneAndTwoReplaceTheCallersCharacters) {
  const struct {
    std::uint8_t style;
    FramePieces pieces;
  } cases[] = {{1, kSingle}, {2, kDouble}};
  for (const auto& test_case : cases) {
    SCOPED_TRACE(int{test_case.style});
    Reset();
    DrawFrame(10, 5, 6, 3, test_case.style, 5, String255::FromBytes("abcdefg"), 0);
    Screen expected = Blank();
    PaintShadow(expected, BoxRect(10, 5, 6, 3), 5, glyph::kLightShade);
    PaintFrame(expected, BoxRect(10, 5, 6, 3), test_case.pieces);
    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
  }
}

// The positions a short frame string lacks are drawn as blanks.
TEST_F(FrameTest, AShortFrameStringDrawsBlanksForWhatItLacks) {
  const struct {
    std::string frame;
    FramePieces pieces;
    // A missing shadow character is still drawn, as a blank in the drawing colours, so those cells
    // must differ from the background.
    std::uint8_t shadow;
  } cases[] = {
      {"ab", {'a', 'b', ' ', ' ', ' ', ' '}, ' '},
      {"abcdef", {'a', 'b', 'c', 'd', 'e', 'f'}, ' '},
      {"", {' ', ' ', ' ', ' ', ' ', ' '}, ' '},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.frame);
    Reset();
    // Shortening a longer string and then overwriting its start, instead of building the short one
    // directly, means that a drawing which ignored the length would show an X where a blank is
    // expected.
    String255 frame = String255::FromBytes("XXXXXXX");  // stale bytes past the length
    frame.Truncate(test_case.frame.size());
    for (std::size_t i = 0; i < test_case.frame.size(); ++i) {
      // Positions in a String255 count from 1, hence i + 1.
      frame.At(i + 1) = static_cast<std::uint8_t>(test_case.frame[i]);
    }
    DrawFrame(10, 5, 6, 3, 0, 4, frame, 0);
    Screen expected = Blank();
    PaintShadow(expected, BoxRect(10, 5, 6, 3), 4, test_case.shadow);
    PaintFrame(expected, BoxRect(10, 5, 6, 3), test_case.pieces);
    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
  }
}

// A title box from its place alone: columns left..left + length + 1, rows row + 1..row + 3.
void PaintTitleBox(Screen& screen, int left, int length, int row, const FramePieces& pieces) {
  // Left 21 and length 38 give columns 21..60, with the text on columns 22..59 of the middle row,
  // row + 2.
  PaintFrame(screen, {left, row + 1, left + length + 1, row + 3}, pieces);
}

// Does no clipping, so the text must end by column 80.
void PaintText(Screen& screen, int column, int row, const String255& text) {
  for (std::uint8_t character : text) screen.At(column++, row) = {character, kDrawAttr};
}

// Stands in for a title that is too long. It has 22 characters, so its box starts at 40 - 22 / 2 =
// 29.
constexpr auto kTooLong = "Слишком большая строка"_cp866;

struct TitleCase {
  const char* name;
  String255 text;
  // The argument given to DrawTitle, not the row of the text: a boxed text lands two rows below it
  // and a bare one a single row below.
  int row;
  int style;
  int left;         // the box's left side, or a bare text's first column
  String255 shown;  // what stands in the title's place
};

TEST_F(TitleTest, TitlesAreCentredOnTheScreen) {
  const auto form_title = " Заполнение анкеты на регистрацию BBS "_cp866;
  const String255 odd = String255::FromBytes(std::string(37, 'o'));
  const String255 padded = String255::FromBytes(std::string(37, 'o') + " ");
  const String255 too_long = String255::FromBytes(std::string(81, 'x'));
  const String255 longest = String255::FromBytes(std::string(255, 'x'));
  // The left side is 40 less half the shown length, after an odd length has been padded with a
  // blank: 37 characters become 38 and give 21, an empty title gives 40, and 78 characters give 1,
  // so that the box takes the whole width.
  const TitleCase cases[] = {
      {"the form's title", form_title, 1, 1, 21, form_title},
      {"double line", form_title, 5, 2, 21, form_title},
      {"odd length padded with a blank", odd, 3, 1, 21, padded},
      {"empty", {}, 3, 1, 40, {}},
      {"81 characters", too_long, 10, 1, 29, kTooLong},
      {"255 characters", longest, 10, 2, 29, kTooLong},
      {"the replacement text itself", kTooLong, 10, 1, 29, kTooLong},
      {"78 characters fill the screen", String255::FromBytes(std::string(78, 'w')), 4, 1, 1,
       String255::FromBytes(std::string(78, 'w'))},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Reset();
    DrawTitle(test_case.text, static_cast<std::int16_t>(test_case.row),
              static_cast<std::int16_t>(test_case.style));
    Screen expected = Blank();
    const int length = static_cast<int>(test_case.shown.size());
    PaintTitleBox(expected, test_case.left, length, test_case.row,
                  test_case.style == 1 ? kSingle : kDouble);
    PaintText(expected, test_case.left + 1, test_case.row + 2, test_case.shown);
    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
    // Just after the text; a text ending in column 80 has moved it to the next row.
    const int after = test_case.left + 1 + length;
    // For the form's title this is 21 + 1 + 38 = 60, the column of the box's right side.
    EXPECT_EQ(Console.screen.CursorColumn(), after > kScreenColumns ? 1 : after);
    EXPECT_EQ(Console.screen.CursorRow(), test_case.row + 2 + (after > kScreenColumns ? 1 : 0));
    EXPECT_EQ(Console.CurrentAttr, kDrawAttr);
  }
}

// Checks the edges with literal positions, independent of the Paint helpers. The title begins and
// ends with a blank of its own, which is why columns 22 and 59 are blank and the first letter
// stands in column 23.
TEST_F(TitleTest, TheFormsTitleBoxStandsInColumns21To60) {
  DrawTitle(" Заполнение анкеты на регистрацию BBS "_cp866, 1, 1);
  EXPECT_EQ(Console.screen.At(20, 2), kBackground);
  EXPECT_EQ(Console.screen.At(21, 2).character, glyph::kLightDownRight);
  EXPECT_EQ(Console.screen.At(60, 4).character, glyph::kLightUpLeft);
  EXPECT_EQ(Console.screen.At(61, 4), kBackground);
  EXPECT_EQ(Console.screen.At(22, 3).character, ' ');
  EXPECT_EQ(Console.screen.At(23, 3).character, 0x87);  // З
  EXPECT_EQ(Console.screen.At(59, 3).character, ' ');
}

// Style 0 starts the text where a box would have its left side: four characters start at 40 - 4 /
// 2 = 38 instead of 39. Without a top side above it, the text stands on row + 1, here 7.
TEST_F(TitleTest, ABareTitleStandsOneColumnLeftOfCentre) {
  const struct {
    const char* name;
    String255 text;
    int left;
    String255 shown;
  } cases[] = {
      {"even", String255::FromBytes("abcd"), 38, String255::FromBytes("abcd")},
      {"odd", String255::FromBytes("abc"), 38, String255::FromBytes("abc ")},
      {"81 characters", String255::FromBytes(std::string(81, 'x')), 29, kTooLong},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Reset();
    DrawTitle(test_case.text, 6, 0);
    Screen expected = Blank();
    PaintText(expected, test_case.left, 7, test_case.shown);
    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
    EXPECT_EQ(Console.screen.CursorColumn(), test_case.left + test_case.shown.size());
    EXPECT_EQ(Console.screen.CursorRow(), 7);
  }
}

// Four characters would have a box side in column 38, so the text starts in column 39, on row 6 +
// 2 = 8.
TEST_F(TitleTest, AnUnknownStylePlacesTheTextAsInABoxWithoutDrawingOne) {
  for (const int style : {3, -1, 255}) {
    SCOPED_TRACE(style);
    Reset();
    DrawTitle(String255::FromBytes("abcd"), 6, static_cast<std::int16_t>(style));
    Screen expected = Blank();
    PaintText(expected, 39, 8, String255::FromBytes("abcd"));
    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
  }
}

// Left would be column 0 for 79 or 80 characters: a bare title starts in column 1 instead, and
// a boxed one, which cannot fit with its sides, is drawn as too long.
TEST_F(TitleTest, TitlesOf79And80CharactersStayOnTheScreen) {
  // Both lengths occupy 80 columns once 79 is padded, and 40 - 80 / 2 is 0. Bare, the title fills
  // columns 1..80 exactly; with sides it would need 82, so the replacement text is expected there.
  for (std::size_t length : {79, 80}) {
    SCOPED_TRACE(length);
    const String255 title = String255::FromBytes(std::string(length, 't'));
    Reset();
    DrawTitle(title, 3, 0);
    Screen expected = Blank();
    PaintText(expected, 1, 4,
              String255::FromBytes(std::string(length, 't') + (length % 2 != 0 ? " " : "")));
    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");

    Reset();
    DrawTitle(title, 3, 1);
    expected = Blank();
    PaintTitleBox(expected, 29, 22, 3, kSingle);
    PaintText(expected, 30, 5, kTooLong);
    EXPECT_EQ(ScreenDiff(Console.screen, expected), "");
  }
}

TEST_F(TitleTest, APendingErrorEndsTheProgramAtTheFirstWrite) {
  for (const int style : {0, 1, 2, 3}) {
    SCOPED_TRACE(style);
    Reset();
    // Must follow Reset(), which clears the pending error.
    SetIoError(kDiskWriteError);
    const Ending ending = EndingOf(
        [&] { DrawTitle(String255::FromBytes("abcd"), 6, static_cast<std::int16_t>(style)); });
    EXPECT_EQ(ending.exit_code, 101);
    EXPECT_TRUE(ending.words.starts_with("Runtime error 101 at ")) << ending.words;
    // Not even a corner of the box may appear before the program ends.
    EXPECT_EQ(ScreenDiff(Console.screen, Blank()), "");
  }
}

}  // namespace
