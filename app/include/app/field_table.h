// SPDX-License-Identifier: MIT
// The 34 editable fields of the form and the pass that loads, edits and stores them.
#pragma once

#include <array>
#include <cstdint>

#include "app/station_record.h"
#include "console/cp866_glyphs.h"
#include "kit/line_editor.h"

enum class EditRoutine : std::uint8_t { kText, kNumber, kField };

// The marker characters an EditField row draws; kText and kNumber bring their own.
struct FieldMarkers {
  std::uint8_t left = glyph::kBlank;
  std::uint8_t right = glyph::kBlank;
  std::uint8_t left_scroll = glyph::kBlank;
  std::uint8_t right_scroll = glyph::kBlank;
};

// A field is a whole record field, or a group of 2 or 3 digit positions of one.
struct FieldRow {
  RecordField field;
  std::uint8_t column = 0;  // the left marker's cell
  std::uint8_t row = 0;
  EditRoutine routine = EditRoutine::kText;
  std::uint8_t first_position = 0;  // 0: the whole field
  std::uint8_t width = 0;           // also the maximum length; 0: the field's capacity
  // kField only.
  std::uint8_t mode = kTextMode;
  FieldMarkers markers{};

  constexpr bool IsDigitGroup() const { return first_position != 0; }
  constexpr std::uint8_t Width() const { return width != 0 ? width : field.capacity; }
};

extern const std::array<FieldRow, 34> kFieldTable;

// Loads every field into EditBuffer in turn, edits the one numbered FieldIndex, and stores
// each back into the record.
void RunFieldPass();

// Whether an edit of field `number` that Enter ends at once would store back exactly what the
// record holds: a line end that passes through it changes nothing but the field index.
bool LineEndKeepsField(int number);
