// SPDX-License-Identifier: MIT
// The key wait with its clock, and the cursor's visibility and shape.
#pragma once

#include <cstdint>

// Waits for one key: its code, and its kind (1 ordinary, 0 extended). The clock is redrawn
// while it waits. Where the key came from (typed or pasted) is left in Kit.LastKeySource.
void WaitKey(std::uint8_t& key, std::int16_t& kind);

// Draws HH:MM:SS at ClockX, ClockY in the clock colours when `enabled` is exactly 1.
void ShowClock(std::uint8_t enabled);

void ToggleInsert();
void ShowCursor();
void HideCursor();
// The start scan line in the high byte, the end line in the low byte.
void SetCursorShape(std::uint16_t shape);
