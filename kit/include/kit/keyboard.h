// SPDX-License-Identifier: MIT
// The key wait with its clock, and the cursor's visibility and shape.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "kit/kit_state.h"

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

// Takes a run of pasted keys without a key wait, each given to `take`, while the next key waits
// already, is pasted, of a line kept, and `takes` it: a paste costs no screen for every key. The
// run begins only while the screen is not due to be shown, so that a long paste shows its
// progress, and is no longer than the keys waiting, which comes to microseconds.
template <typename Takes, typename Take>
void TakePastedRun(Takes takes, Take take) {
  const auto next_taken = [&takes] {
    return Kit.PasteRest == PastedLineRest::kKept && KeysWaiting() &&
           NextKeySource() == KeySource::kPasted && takes(PeekKeyByte());
  };
  if (!next_taken() || ShowingDue()) return;
  do {
    take(PopKeyByte());
  } while (next_taken());
}
