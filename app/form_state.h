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

// The key codes the form loop acts on.
inline constexpr std::int16_t kKeyEnter = 13;
inline constexpr std::int16_t kKeyEsc = 27;
inline constexpr std::int16_t kKeyF10 = 68;
inline constexpr std::int16_t kKeyUp = 72;
inline constexpr std::int16_t kKeyDown = 80;
