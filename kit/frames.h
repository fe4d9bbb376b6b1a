// SPDX-License-Identifier: MIT
// Boxes with single, double or caller-given lines, shadows and fill; centred title boxes.
#pragma once

#include <cstdint>

#include "platform/console/counted_string.h"

// `frame` holds seven characters: top-left, bottom-left, top-right, bottom-right corners,
// horizontal, vertical, shadow. Style 1 and 2 replace it with single and double lines.
void DrawFrame(std::uint8_t column, std::uint8_t row, std::uint8_t inner_width,
               std::uint8_t inner_height, std::uint8_t style, std::uint8_t shadow_mode,
               String255 frame, std::uint8_t fill);

// `text` centred on the 80 columns, bare (style 0) or in a box on rows row + 1 to row + 3.
void DrawTitle(String255 text, std::int16_t row, std::int16_t style);
