// SPDX-License-Identifier: MIT
// Direct cell writes, checked console writes, blank strings, the colour roles and the kit's
// defaults.
#pragma once

#include <cstdint>

#include "console/counted_string.h"
#include "console/io_error.h"

// Writes `text` into the cells from (column, row) on, in CurrentAttr. Moves neither the cursor
// nor the colours and never scrolls; what would pass column 80 is cut.
void PutText(std::uint8_t column, std::uint8_t row, String255 text);

// A console write whose failure ends the program with the report, placed at `where`: the same
// failing write always gives the same place. WriteChecked acts on control bytes as WriteText
// does; WriteGlyphsChecked shows every byte as its character.
void WriteChecked(const String255& text, SourcePlace where = SourcePlace::Current());
void WriteGlyphsChecked(const String255& text, SourcePlace where = SourcePlace::Current());

// `count` blanks; none for a count below 1, at most 255.
String255 Spaces(std::int16_t count);

void SetIdleColors();
void SetEditColors();
void SetPanelColors();

void InitScreenKit();
