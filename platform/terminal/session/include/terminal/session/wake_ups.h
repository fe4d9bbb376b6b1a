// SPDX-License-Identifier: MIT
// The one wait every wait of the terminal's is: for its keys, for a signal, and for the terminal
// to take more of what is queued for it.
#pragma once

#include <chrono>
#include <optional>

// What woke the wait; all false when its time ran out or a signal cut it short.
struct WakeUps {
  bool keys = false;
  bool signal = false;  // the signals' pipe: a signal arrived since it was last drained
  bool output = false;
  bool failed = false;  // the wait itself failed, for a reason other than a signal
};

// Waits for the keys on `keys_fd` and the room on `output_fd`, either left out as -1, and for
// the signals' pipe, until `timeout` passes (none: until something comes).
WakeUps WaitForWakeUp(int keys_fd, int output_fd, std::optional<std::chrono::milliseconds> timeout);
