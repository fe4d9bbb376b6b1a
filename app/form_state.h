// SPDX-License-Identifier: MIT
// The form's state: the field being edited, the key that ended the last edit, and the work
// string every field passes through on its way to the line editor.
#pragma once

#include <cstdint>

#include "platform/console/counted_string.h"

inline constexpr std::int16_t FieldCount = 34;

struct FormState {
  std::int16_t FieldIndex = 0;
  std::int16_t LastKey = 0;
  String255 EditBuffer;
  std::uint8_t Changed = 0;
};

extern FormState Form;
