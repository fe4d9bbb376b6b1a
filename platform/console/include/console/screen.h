// SPDX-License-Identifier: MIT
// The 80 x 25 cell screen: the program's video memory, shown by a backend.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kScreenCells = std::size_t{kScreenColumns} * kScreenRows;

struct Cell {
  std::uint8_t character = 0;  // code page 866
  std::uint8_t attribute = 0;  // bit 7 blink, bits 6-4 background, bits 3-0 foreground
  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

// The cells of the field being edited, its markers included, on one row. A window onto a
// smaller terminal keeps them in view with the cursor. Width 0: no field is being edited.
struct FieldExtent {
  int column = 0;  // 1-based, of the left marker
  int row = 0;
  int width = 0;
  friend constexpr bool operator==(const FieldExtent&, const FieldExtent&) = default;
};

// The cursor's scan lines in its cell, as SetCursorType takes them.
struct CursorLines {
  std::uint8_t start;
  std::uint8_t end;
};
// The PC's two shapes of this program: a low underline while inserting, a block while
// overwriting.
inline constexpr CursorLines kInsertCursor = {.start = 5, .end = 6};
inline constexpr CursorLines kOverwriteCursor = {.start = 0, .end = 4};
// A start scan line at or above this hides the cursor.
inline constexpr std::uint8_t kHiddenCursorStart = 32;

struct Screen {
  std::array<Cell, kScreenCells> cells{};
  std::uint8_t cursor_x = 0;  // 0-based, so that an all-zero screen has its cursor at 1,1
  std::uint8_t cursor_y = 0;
  std::uint8_t cursor_start = 0;  // scan lines of the cursor shape
  std::uint8_t cursor_end = 0;
  FieldExtent field;

  // Columns and rows are 1-based, as everywhere above the platform.
  constexpr Cell& At(int column, int row) {
    return cells[(row - 1) * kScreenColumns + (column - 1)];
  }
  constexpr const Cell& At(int column, int row) const {
    return cells[(row - 1) * kScreenColumns + (column - 1)];
  }
  constexpr int CursorColumn() const { return cursor_x + 1; }
  constexpr int CursorRow() const { return cursor_y + 1; }
  constexpr bool CursorVisible() const { return cursor_start < kHiddenCursorStart; }

  friend constexpr bool operator==(const Screen&, const Screen&) = default;
};

// The cursor's shape as a terminal can show it.
enum class CursorShape : std::uint8_t { kHidden, kUnderline, kBlock };

// Any visible shape that starts as low as the insert cursor shows as its underline.
constexpr CursorShape ShapeOf(const Screen& screen) {
  if (!screen.CursorVisible()) return CursorShape::kHidden;
  return screen.cursor_start >= kInsertCursor.start ? CursorShape::kUnderline : CursorShape::kBlock;
}
