// SPDX-License-Identifier: MIT
// Boxes with single, double or caller-given lines, shadows and fill; centred title boxes.
#pragma once

#include <cstdint>

#include "console/counted_string.h"

// DrawFrame's line styles: the caller's `frame`, single lines, double lines.
enum FrameStyle : std::uint8_t { kGivenFrameStyle = 0, kSingleLineStyle = 1, kDoubleLineStyle = 2 };
// DrawFrame's shadow mode 0 casts none (1 to 8 cast it up, then clockwise by eighths of a turn),
// and its fill 1 clears the inside.
inline constexpr std::uint8_t kNoShadow = 0;
inline constexpr std::uint8_t kFillInterior = 1;

// `frame` holds seven characters: top-left, bottom-left, top-right, bottom-right corners,
// horizontal, vertical, shadow. Style 1 and 2 replace it with single and double lines.
void DrawFrame(std::uint8_t column, std::uint8_t row, std::uint8_t inner_width,
               std::uint8_t inner_height, std::uint8_t style, std::uint8_t shadow_mode,
               String255 frame, std::uint8_t fill);

// `text` centred on the 80 columns, bare (style 0) or in a box on rows row + 1 to row + 3.
void DrawTitle(String255 text, std::int16_t row, std::int16_t style);
