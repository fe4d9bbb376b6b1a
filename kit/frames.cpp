// SPDX-License-Identifier: MIT
#include "kit/frames.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/cp866.h"
#include "console/cp866_glyphs.h"
#include "console/io_error.h"
#include "kit/screen_writer.h"

namespace {

// Positions in a frame string.
enum FramePosition : std::uint8_t {
  kTopLeft = 1,
  kBottomLeft = 2,
  kTopRight = 3,
  kBottomRight = 4,
  kHorizontal = 5,
  kVertical = 6,
  kShadow = 7,
};

// The pieces of the two line styles, for frames and title boxes alike.
struct LinePieces {
  std::uint8_t top_left = 0;
  std::uint8_t horizontal = 0;
  std::uint8_t top_right = 0;
  std::uint8_t bottom_left = 0;
  std::uint8_t bottom_right = 0;
  std::uint8_t vertical = 0;
};
constexpr LinePieces kSingleLines = {.top_left = glyph::kLightDownRight,
                                     .horizontal = glyph::kLightHorizontal,
                                     .top_right = glyph::kLightDownLeft,
                                     .bottom_left = glyph::kLightUpRight,
                                     .bottom_right = glyph::kLightUpLeft,
                                     .vertical = glyph::kLightVertical};
constexpr LinePieces kDoubleLines = {.top_left = glyph::kDoubleDownRight,
                                     .horizontal = glyph::kDoubleHorizontal,
                                     .top_right = glyph::kDoubleDownLeft,
                                     .bottom_left = glyph::kDoubleUpRight,
                                     .bottom_right = glyph::kDoubleUpLeft,
                                     .vertical = glyph::kDoubleVertical};

// A style's frame string, in FramePosition order, with a light shade for the shadow.
constexpr String255 FrameString(const LinePieces& lines) {
  String255 frame;
  for (const std::uint8_t piece : {lines.top_left, lines.bottom_left, lines.top_right,
                                   lines.bottom_right, lines.horizontal, lines.vertical}) {
    frame.Append(piece);
  }
  frame.Append(glyph::kLightShade);
  return frame;
}
constexpr String255 kSingleLineFrame = FrameString(kSingleLines);
constexpr String255 kDoubleLineFrame = FrameString(kDoubleLines);

constexpr int kMaxFrameColumn = kScreenColumns - 1;
constexpr int kMaxFrameRow = kScreenRows - 1;
constexpr int kMaxInnerSize = 200;  // larger sizes are taken as 0

struct FrameGeometry {
  int x;
  int y;
  int width;
  int height;
  int Right() const { return x + width + 1; }
  int Bottom() const { return y + height + 1; }
};

// The way each shadow mode throws the box's rectangle: the shadow is that moved rectangle
// less the box. Mode 1 is up, then clockwise by eighths of a turn; 0 casts none.
struct ShadowOffset {
  int dx;
  int dy;
};
constexpr std::array<ShadowOffset, 9> kShadowOffsets = {{
    {0, 0},    // 0 nowhere
    {0, -1},   // 1 above
    {1, -1},   // 2 above and right
    {1, 0},    // 3 right
    {1, 1},    // 4 below and right
    {0, 1},    // 5 below
    {-1, 1},   // 6 below and left
    {-1, 0},   // 7 left
    {-1, -1},  // 8 above and left
}};

// One piece of a frame string as a one-character string. A caller's string shorter than seven
// characters gives an empty piece for the positions it lacks, which PutText draws as a blank:
// the frame keeps its shape and nothing left over from an older string shows.
String255 FramePiece(const String255& frame, FramePosition position) {
  String255 piece;
  if (position <= frame.size()) piece.Append(frame.At(position));
  return piece;
}

void Put(int column, int row, const String255& text) {
  PutText(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), text);
}

FrameGeometry ClampFrame(int column, int row, int inner_width, int inner_height) {
  FrameGeometry box{};
  box.x = std::clamp(column, 1, kMaxFrameColumn);
  box.y = std::clamp(row, 1, kMaxFrameRow);
  box.width = inner_width > kMaxInnerSize ? 0 : inner_width;
  box.width = std::min(box.width, kMaxFrameColumn - box.x);
  box.height = inner_height > kMaxInnerSize ? 0 : inner_height;
  box.height = std::min(box.height, kMaxFrameRow - box.y);
  return box;
}

void DrawRowStrip(int row, int first_column, int last_column, const String255& shadow) {
  for (int column = first_column; column <= last_column; ++column) Put(column, row, shadow);
}

void DrawColumnStrip(int column, int first_row, int last_row, const String255& shadow) {
  for (int row = first_row; row <= last_row; ++row) Put(column, row, shadow);
}

// A strip beside the box that runs past the screen's edge is clamped by PutText onto the
// strip's own end cell.
void DrawShadow(const FrameGeometry& box, std::uint8_t mode, const String255& shadow) {
  if (mode >= kShadowOffsets.size()) return;
  const auto [dx, dy] = kShadowOffsets[mode];
  const int first_side_row = box.y + std::max(dy, 0);
  const int last_side_row = box.Bottom() + std::min(dy, 0);
  if (dy > 0 && box.Bottom() + 1 <= kScreenRows) {
    DrawRowStrip(box.Bottom() + 1, box.x + dx, box.Right() + dx, shadow);
  }
  if (dy < 0 && box.y > 1) DrawRowStrip(box.y - 1, box.x + dx, box.Right() + dx, shadow);
  if (dx < 0 && box.x > 1) DrawColumnStrip(box.x - 1, first_side_row, last_side_row, shadow);
  if (dx > 0 && box.Right() + 1 <= kScreenColumns) {
    DrawColumnStrip(box.Right() + 1, first_side_row, last_side_row, shadow);
  }
}

void DrawSides(const FrameGeometry& box, const String255& frame) {
  Put(box.x, box.y, FramePiece(frame, kTopLeft));
  const String255 horizontal = FramePiece(frame, kHorizontal);
  for (int i = 1; i <= box.width; ++i) {
    Put(box.x + i, box.y, horizontal);
    Put(box.x + i, box.Bottom(), horizontal);
  }
  Put(box.Right(), box.y, FramePiece(frame, kTopRight));
  Put(box.x, box.Bottom(), FramePiece(frame, kBottomLeft));
  const String255 vertical = FramePiece(frame, kVertical);
  for (int i = 1; i <= box.height; ++i) {
    Put(box.x, box.y + i, vertical);
    Put(box.Right(), box.y + i, vertical);
  }
  Put(box.Right(), box.Bottom(), FramePiece(frame, kBottomRight));
}

void FillInterior(const FrameGeometry& box) {
  if (box.width < 1 || box.height < 1) return;
  const String255 blanks = Spaces(static_cast<std::int16_t>(box.width));
  for (int i = 1; i <= box.height; ++i) Put(box.x + 1, box.y + i, blanks);
}

// The pieces of a title box. A style without pieces moves the cursor as a box would but
// writes nothing.
struct TitleBoxPieces : LinePieces {
  bool drawn = false;
};
constexpr TitleBoxPieces kSingleLineBox = {kSingleLines, true};
constexpr TitleBoxPieces kDoubleLineBox = {kDoubleLines, true};
constexpr TitleBoxPieces kInvisibleBox = {};

const TitleBoxPieces& TitleBoxOf(int style) {
  if (style == kSingleLineStyle) return kSingleLineBox;
  if (style == kDoubleLineStyle) return kDoubleLineBox;
  return kInvisibleBox;
}

constexpr String255 kTooLongTitle = "Слишком большая строка"_cp866;
// A box needs a column on each side of its text.
constexpr std::size_t kMaxBoxedTitle = kScreenColumns - 2;

// `count` copies of one box piece, one console write each.
void WritePiece(const TitleBoxPieces& box, std::uint8_t piece, int count = 1,
                SourcePlace where = SourcePlace::Current()) {
  if (!box.drawn) return;
  String255 character;
  character.Append(piece);
  for (int i = 0; i < count; ++i) WriteChecked(character, where);
}

void DrawTitleBox(const TitleBoxPieces& box, int left, int length, int row) {
  MoveCursor(left, row + 1);
  WritePiece(box, box.top_left);
  WritePiece(box, box.horizontal, length);
  WritePiece(box, box.top_right);
  MoveCursor(left, row + 3);
  WritePiece(box, box.bottom_left);
  WritePiece(box, box.horizontal, length);
  WritePiece(box, box.bottom_right);
  MoveCursor(left, row + 2);
  WritePiece(box, box.vertical);
  MoveCursor(left + length + 1, row + 2);
  WritePiece(box, box.vertical);
}

}  // namespace

void DrawFrame(std::uint8_t column, std::uint8_t row, std::uint8_t inner_width,
               std::uint8_t inner_height, std::uint8_t style, std::uint8_t shadow_mode,
               String255 frame, std::uint8_t fill) {
  if (style == kSingleLineStyle) frame = kSingleLineFrame;
  if (style == kDoubleLineStyle) frame = kDoubleLineFrame;
  const FrameGeometry box = ClampFrame(column, row, inner_width, inner_height);
  DrawShadow(box, shadow_mode, FramePiece(frame, kShadow));
  DrawSides(box, frame);
  if (fill == kFillInterior) FillInterior(box);
}

// A title of 79 or 80 characters would start in column 0. Bare, it is drawn from column 1,
// where it still fits; boxed, it cannot fit with its sides and is drawn as too long.
void DrawTitle(String255 text, std::int16_t row, std::int16_t style) {
  if (text.size() % 2 != 0) text.Append(' ');
  if (text.size() > static_cast<std::size_t>(kScreenColumns) ||
      (style != 0 && text.size() > kMaxBoxedTitle)) {
    text = kTooLongTitle;
  }
  const int length = static_cast<int>(text.size());
  const int left = std::max((kScreenColumns - length) / 2, 1);
  if (style == 0) {
    MoveCursor(left, row + 1);
    WriteChecked(text);
    return;
  }
  DrawTitleBox(TitleBoxOf(style), left, length, row);
  MoveCursor(left + 1, row + 2);
  WriteChecked(text);
}
