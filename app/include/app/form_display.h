// SPDX-License-Identifier: MIT
// The form's screen: the static frame drawn once, and every label and value drawn each pass.
#pragma once

#include <cstdint>

#include "console/cp866.h"

// The help line at the foot of the frame, and the same line naming Ctrl+S beside F10, for a
// terminal that may keep F10 for its menu.
inline constexpr std::uint8_t kHelpLineColumn = 2;
inline constexpr std::uint8_t kHelpLineRow = 24;
inline constexpr auto kHelpLine =
    "                  Нажмите F10 для записи анкеты. Esc - отбой                  "_cp866;
inline constexpr auto kHelpLineNamingCtrlS =
    "             Нажмите F10 (Ctrl+S) для записи анкеты. Esc - отбой              "_cp866;

void DrawFormFrame();
void DrawFormFields();
// Puts `text` (code page 866) centred on the help line in the panel colours, or the help line
// itself back with kHelpLine; the colours in force and the cursor stay.
void ShowOnHelpLine(const String255& text);
