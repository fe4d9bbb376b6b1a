// The 34 editable fields of the form and the pass that loads, edits and stores them.
#pragma once

#include <array>
#include <cstdint>

#include "app/station_record.h"

enum class EditRoutine : std::uint8_t { kText, kNumber, kField };

// A field is a whole record field, or a group of 2 or 3 digit positions of one.
struct FieldRow {
  RecordField field;
  std::uint8_t first_position;  // 0: the whole field
  EditRoutine routine;
  std::uint8_t column;  // the left marker's cell
  std::uint8_t row;
  std::uint8_t width;  // also the maximum length
  // Used by kField only; kText and kNumber bring their own.
  std::uint8_t mode;
  std::uint8_t left_marker;
  std::uint8_t right_marker;
  std::uint8_t left_scroll_marker;
  std::uint8_t right_scroll_marker;

  constexpr bool IsDigitGroup() const { return first_position != 0; }
};

extern const std::array<FieldRow, 34> kFieldTable;

// Loads every field into EditBuffer in turn, edits the one numbered FieldIndex, and stores
// each back into the record.
void RunFieldPass();
