#include "app/field_table.h"

#include "app/form_state.h"
#include "kit/line_editor.h"
#include "platform/console/cp866_glyphs.h"

namespace {

using namespace station_fields;

using namespace glyph;

constexpr FieldRow Text(RecordField field, std::uint8_t column, std::uint8_t row) {
  return {field,   0,       EditRoutine::kText, column,        row, field.capacity, kTextMode,
          kSquare, kSquare, kLeftTriangle,      kRightTriangle};
}

constexpr FieldRow Number(RecordField field, std::uint8_t column, std::uint8_t row) {
  return {field,   0,       EditRoutine::kNumber, column,        row, field.capacity, kNumericMode,
          kSquare, kSquare, kLeftTriangle,        kRightTriangle};
}

constexpr FieldRow Digits(RecordField field, std::uint8_t first, std::uint8_t width,
                          std::uint8_t column, std::uint8_t row, char left, char right) {
  return {field,
          first,
          EditRoutine::kField,
          column,
          row,
          width,
          kNumericMode,
          static_cast<std::uint8_t>(left),
          static_cast<std::uint8_t>(right),
          kBlank,
          kBlank};
}

constexpr FieldRow About(RecordField field, std::uint8_t row) {
  return {field,
          0,
          EditRoutine::kField,
          18,
          row,
          field.capacity,
          kTextMode,
          kLightVertical,
          kLightVertical,
          kBlank,
          kBlank};
}

constexpr char kSq = static_cast<char>(kSquare);

}  // namespace

// In the form's order, top to bottom: the BBS software comes before the FTN addresses, although
// the record holds them the other way round.
// clang-format off
const std::array<FieldRow, 34> kFieldTable{{
    Text(kStationName, 39, 6),
    Text(kSysopName, 31, 7),
    Digits(kModemPhone, 1, 3, 28, 9, kSq, '-'),
    Digits(kModemPhone, 4, 2, 32, 9, '-', '-'),
    Digits(kModemPhone, 6, 2, 35, 9, '-', kSq),
    Digits(kModemHours, 1, 2, 27, 10, kSq, ':'),
    Digits(kModemHours, 3, 2, 30, 10, ':', '-'),
    Digits(kModemHours, 5, 2, 33, 10, '-', ':'),
    Digits(kModemHours, 7, 2, 36, 10, ':', kSq),
    Digits(kModemHours, 9, 2, 27, 11, kSq, ':'),
    Digits(kModemHours, 11, 2, 30, 11, ':', '-'),
    Digits(kModemHours, 13, 2, 33, 11, '-', ':'),
    Digits(kModemHours, 15, 2, 36, 11, ':', kSq),
    Digits(kVoicePhone, 1, 3, 67, 9, kSq, '-'),
    Digits(kVoicePhone, 4, 2, 71, 9, '-', '-'),
    Digits(kVoicePhone, 6, 2, 74, 9, '-', kSq),
    Digits(kVoiceHours, 1, 2, 66, 10, kSq, ':'),
    Digits(kVoiceHours, 3, 2, 69, 10, ':', '-'),
    Digits(kVoiceHours, 5, 2, 72, 10, '-', ':'),
    Digits(kVoiceHours, 7, 2, 75, 10, ':', kSq),
    Digits(kVoiceHours, 9, 2, 66, 11, kSq, ':'),
    Digits(kVoiceHours, 11, 2, 69, 11, ':', '-'),
    Digits(kVoiceHours, 13, 2, 72, 11, '-', ':'),
    Digits(kVoiceHours, 15, 2, 75, 11, ':', kSq),
    Text(kModemModel, 16, 12),
    Number(kModemSpeed, 72, 12),
    Text(kBbsSoftware, 22, 13),
    Text(kFtnAddresses, 14, 14),
    Text(kHttpAddress, 22, 15),
    Text(kFtpAddress, 22, 16),
    Text(kEmailAddress, 22, 17),
    About(kAboutLine1, 19),
    About(kAboutLine2, 20),
    About(kAboutLine3, 21),
}};
// clang-format on

namespace {

void Load(const FieldRow& row) {
  if (!row.IsDigitGroup()) {
    Form.EditBuffer = row.field.Text(Station);
    return;
  }
  Form.EditBuffer.Clear();
  for (int k = 0; k < row.width; ++k) {
    Form.EditBuffer.Append(row.field.Position(Station, row.first_position + k));
  }
}

void Edit(const FieldRow& row) {
  switch (row.routine) {
    case EditRoutine::kText:
      EditText(row.column, row.row, Form.EditBuffer, row.width, row.width, Form.EditBuffer,
               Form.LastKey, Form.Changed);
      break;
    case EditRoutine::kNumber:
      EditNumber(row.column, row.row, Form.EditBuffer, row.width, row.width, Form.EditBuffer,
                 Form.LastKey, Form.Changed);
      break;
    case EditRoutine::kField:
      EditField(row.column, row.row, Form.EditBuffer, row.width, row.width, row.mode,
                row.left_marker, row.right_marker, row.left_scroll_marker, row.right_scroll_marker,
                Form.EditBuffer, Form.LastKey, Form.Changed);
      break;
  }
}

// A digit group gives back only the positions the edit left characters for; the length byte
// of the field is never touched.
void Store(const FieldRow& row) {
  if (!row.IsDigitGroup()) {
    row.field.SetText(Station, Form.EditBuffer);
    return;
  }
  for (int k = 1; k <= row.width; ++k) {
    if (Form.EditBuffer.size() >= static_cast<std::size_t>(k)) {
      row.field.SetPosition(Station, row.first_position + k - 1, Form.EditBuffer.At(k));
    }
  }
}

}  // namespace

void RunFieldPass() {
  for (int number = 1; number <= FieldCount; ++number) {
    const FieldRow& row = kFieldTable[number - 1];
    Load(row);
    if (number == Form.FieldIndex) Edit(row);
    Store(row);
  }
}
