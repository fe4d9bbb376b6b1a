// SPDX-License-Identifier: MIT
#include "app/field_table.h"

#include <cstring>

#include "app/form_state.h"
#include "kit/line_editor.h"

namespace {

using namespace station_fields;
using enum EditRoutine;

using glyph::kSquare;
// Lays out the form's editable places as a table of rows and runs one editing pass over them. In
// the row numbered Form.FieldIndex, counted from 1, text goes from the global Station into
// Form.EditBuffer, through the line editor routine the row names, and back into Station. A row
// covers either a whole record field, read and written with its length, or a digit group, read and
// written by position. LineEndKeepsField runs the same load and store on a copy of the record to
// foretell whether an edit would change anything, so its widths and modes must agree with those of
// the real edit.
constexpr FieldMarkers kAboutMarkers = {.left = glyph::kLightVertical,
                                        .right = glyph::kLightVertical};

}  // namespace

// In the form's order, top to bottom: the BBS software comes before the FTN addresses, although
// the record holds them the other way round. A digit group is edited in numeric mode between
// the form's own separators.
// clang-format off
constexpr std::array<FieldRow, 34> kFieldTable{{
    {.field = kStationName, .column = 39, .row = 6},
    {.field = kSysopName, .column = 31, .row = 7},
    {.field = kModemPhone, .column = 28, .row = 9, .routine = kField, .first_position = 1, .width = 3, .mode = kNumericMode, .markers = {kSquare, '-'}},
    {.field = kModemPhone, .column = 32, .row = 9, .routine = kField, .first_position = 4, .width = 2, .mode = kNumericMode, .markers = {'-', '-'}},
    {.field = kModemPhone, .column = 35, .row = 9, .routine = kField, .first_position = 6, .width = 2, .mode = kNumericMode, .markers = {'-', kSquare}},
    {.field = kModemHours, .column = 27, .row = 10, .routine = kField, .first_position = 1, .width = 2, .mode = kNumericMode, .markers = {kSquare, ':'}},
    {.field = kModemHours, .column = 30, .row = 10, .routine = kField, .first_position = 3, .width = 2, .mode = kNumericMode, .markers = {':', '-'}},
    {.field = kModemHours, .column = 33, .row = 10, .routine = kField, .first_position = 5, .width = 2, .mode = kNumericMode, .markers = {'-', ':'}},
    {.field = kModemHours, .column = 36, .row = 10, .routine = kField, .first_position = 7, .width = 2, .mode = kNumericMode, .markers = {':', kSquare}},
    {.field = kModemHours, .column = 27, .row = 11, .routine = kField, .first_position = 9, .width = 2, .mode = kNumericMode, .markers = {kSquare, ':'}},
    {.field = kModemHours, .column = 30, .row = 11, .routine = kField, .first_position = 11, .width = 2, .mode = kNumericMode, .markers = {':', '-'}},
    {.field = kModemHours, .column = 33, .row = 11, .routine = kField, .first_position = 13, .width = 2, .mode = kNumericMode, .markers = {'-', ':'}},
    {.field = kModemHours, .column = 36, .row = 11, .routine = kField, .first_position = 15, .width = 2, .mode = kNumericMode, .markers = {':', kSquare}},
    {.field = kVoicePhone, .column = 67, .row = 9, .routine = kField, .first_position = 1, .width = 3, .mode = kNumericMode, .markers = {kSquare, '-'}},
    {.field = kVoicePhone, .column = 71, .row = 9, .routine = kField, .first_position = 4, .width = 2, .mode = kNumericMode, .markers = {'-', '-'}},
    {.field = kVoicePhone, .column = 74, .row = 9, .routine = kField, .first_position = 6, .width = 2, .mode = kNumericMode, .markers = {'-', kSquare}},
    {.field = kVoiceHours, .column = 66, .row = 10, .routine = kField, .first_position = 1, .width = 2, .mode = kNumericMode, .markers = {kSquare, ':'}},
    {.field = kVoiceHours, .column = 69, .row = 10, .routine = kField, .first_position = 3, .width = 2, .mode = kNumericMode, .markers = {':', '-'}},
    {.field = kVoiceHours, .column = 72, .row = 10, .routine = kField, .first_position = 5, .width = 2, .mode = kNumericMode, .markers = {'-', ':'}},
    {.field = kVoiceHours, .column = 75, .row = 10, .routine = kField, .first_position = 7, .width = 2, .mode = kNumericMode, .markers = {':', kSquare}},
    {.field = kVoiceHours, .column = 66, .row = 11, .routine = kField, .first_position = 9, .width = 2, .mode = kNumericMode, .markers = {kSquare, ':'}},
    {.field = kVoiceHours, .column = 69, .row = 11, .routine = kField, .first_position = 11, .width = 2, .mode = kNumericMode, .markers = {':', '-'}},
    {.field = kVoiceHours, .column = 72, .row = 11, .routine = kField, .first_position = 13, .width = 2, .mode = kNumericMode, .markers = {'-', ':'}},
    {.field = kVoiceHours, .column = 75, .row = 11, .routine = kField, .first_position = 15, .width = 2, .mode = kNumericMode, .markers = {':', kSquare}},
    {.field = kModemModel, .column = 16, .row = 12},
    {.field = kModemSpeed, .column = 72, .row = 12, .routine = kNumber},
    {.field = kBbsSoftware, .column = 22, .row = 13},
    {.field = kFtnAddresses, .column = 14, .row = 14},
    {.field = kHttpAddress, .column = 22, .row = 15},
    {.field = kFtpAddress, .column = 22, .row = 16},
    {.field = kEmailAddress, .column = 22, .row = 17},
    {.field = kAboutLine1, .column = 18, .row = 19, .routine = kField, .markers = kAboutMarkers},
    {.field = kAboutLine2, .column = 18, .row = 20, .routine = kField, .markers = kAboutMarkers},
    {.field = kAboutLine3, .column = 18, .row = 21, .routine = kField, .markers = kAboutMarkers},
}};
// clang-format on

namespace {

String255 Loaded(const FieldRow& row) {
  // A whole field comes with the length its length byte gives, so it may be empty; a digit group
  // below is always exactly Width() characters long.
  if (!row.IsDigitGroup()) return row.field.Text(Station);
  String255 text;
  // The last phone group has first_position 6 and width 2, so k = 0 and 1 read positions 6 and 7.
  for (int k = 0; k < row.Width(); ++k) {
    text.Append(row.field.Position(Station, row.first_position + k));
  }
  return text;
}

void Load(const FieldRow& row) { Form.EditBuffer = Loaded(row); }

// The edited text must end up in Form.EditBuffer, because Store takes it from there. Width() is
// passed twice, as the visible width and as the maximum length, so no field of this form is longer
// than its window.
void Edit(const FieldRow& row) {
  switch (row.routine) {
    case EditRoutine::kText:
      EditText(row.column, row.row, Form.EditBuffer, row.Width(), row.Width(), Form.EditBuffer,
               Form.LastKey, Form.Changed);
      break;
    case EditRoutine::kNumber:
      EditNumber(row.column, row.row, Form.EditBuffer, row.Width(), row.Width(), Form.EditBuffer,
                 Form.LastKey, Form.Changed);
      break;
    // Only this case uses the row's mode and markers. Neighbouring digit groups share a separator
    // cell: the first modem phone group ends with '-' in column 32, which is also the left marker
    // of the next group, so both rows must name the same character.
    case EditRoutine::kField:
      EditField(row.column, row.row, Form.EditBuffer, row.Width(), row.Width(), row.mode,
                row.markers.left, row.markers.right, row.markers.left_scroll,
                row.markers.right_scroll, Form.EditBuffer, Form.LastKey, Form.Changed);
      break;
  }
}

// A digit group gives back only the positions the edit left characters for; the length byte
// of the field is never touched.
void StoreInto(StationRecord& record, const FieldRow& row, const String255& text) {
  // Whole fields do change their length byte, through SetText; that is how a shortened or emptied
  // text gets recorded.
  if (!row.IsDigitGroup()) {
    row.field.SetText(record, text);
    return;
  }
  for (int k = 1; k <= row.Width(); ++k) {
    // A short text leaves the remaining old digits standing. With first_position 4, width 2 and
    // the text "5", k = 1 writes position 4, and k = 2 is skipped, so position 5 keeps its former
    // digit.
    if (text.size() >= static_cast<std::size_t>(k)) {
      row.field.SetPosition(record, row.first_position + k - 1, text.At(k));
    }
  }
}

void Store(const FieldRow& row) { StoreInto(Station, row, Form.EditBuffer); }

// The mode an edit of this row really runs in. Reading row.mode directly would mislead for kNumber
// rows: the modem speed row leaves it at its default, kTextMode, yet is edited as a number.
std::uint8_t ModeOf(const FieldRow& row) {
  switch (row.routine) {
    case EditRoutine::kText:
      return kTextMode;
    case EditRoutine::kNumber:
      return kNumericMode;
    case EditRoutine::kField:
      break;
  }
  return row.mode;
}

}  // namespace

// Loading and storing a field that is not edited gives back what was there, but for a length
// byte beyond the capacity, which only a damaged file brings. A paste moves through fields by
// the million, so the pass does only that for them.
void RunFieldPass() {
  // Field numbers run from 1 and table indexes from 0. If FieldIndex matches no number, nothing is
  // edited: the pass only clamps lengths and loads the last field.
  for (int number = 1; number <= FieldCount; ++number) {
    const FieldRow& row = kFieldTable[number - 1];
    if (number != Form.FieldIndex) {
      // Digit groups need nothing here, since storing one unedited would write the same characters
      // back and leave the length byte alone.
      if (!row.IsDigitGroup()) row.field.ClampLength(Station);
      continue;
    }
    // The order matters: the buffer still holds another field's text until Load replaces it, and
    // Store would write that text into this field.
    Load(row);
    Edit(row);
    Store(row);
  }
  // The work string holds the last field, as a pass through all of them leaves it.
  if (Form.FieldIndex != FieldCount) Load(kFieldTable.back());
}

// Expects a number from 1 to FieldCount, because it indexes the table unchecked.
bool LineEndKeepsField(int number) {
  const FieldRow& row = kFieldTable[static_cast<std::size_t>(number - 1)];
  // The trial store goes into a copy, so asking the question leaves Station and Form as they are.
  StationRecord stored = Station;
  StoreInto(stored, row, LineEndResult(Loaded(row), row.Width(), row.Width(), ModeOf(row)));
  // Comparing the whole record also catches a corrected length byte: a whole field whose length
  // exceeded its capacity gets cut by SetText, so the answer is false and the real pass is still
  // needed. The record has no padding, so equal fields cannot differ in stray bytes.
  return std::memcmp(&stored, &Station, sizeof Station) == 0;
}
