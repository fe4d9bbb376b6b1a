// SPDX-License-Identifier: MIT
// The form's state: the field being edited, the key that ended the last edit, and the work
// string every field passes through on its way to the line editor.
#pragma once

#include <array>
#include <cstdint>

#include "app/station_record.h"
#include "console/counted_string.h"
#include "console/screen.h"

inline constexpr std::int16_t FieldCount = 34;

// The field rows as DrawFormFields last drew them, and from what: drawing the same record in the
// same colours again puts back the same cells, which a paste asks for at every field it moves to.
struct DrawnFields {
  bool valid = false;
  StationRecord record;
  std::uint8_t attribute = 0;
  std::array<std::uint8_t, kScreenRows + 1> last_column{};  // per row, 0 for none drawn
  Screen screen;  // the cells of those rows, and the cursor where drawing left it
};

struct FormState {
  std::int16_t FieldIndex = 0;
  std::int16_t LastKey = 0;
  String255 EditBuffer;
  std::uint8_t Changed = 0;
  DrawnFields Drawn;
};

extern FormState Form;
