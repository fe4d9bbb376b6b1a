// SPDX-License-Identifier: MIT
// The program's state for tests: every global back to its start, before each test.
#pragma once

#include <functional>

#include "console/backend.h"

// Console, pending error, kit, form, record and data file all zero, as before start-up, and the
// console on `backend`.
void ResetProgramState(Backend& backend);

// Runs `body`, which must end the program, and gives how it ended. A body that returns fails
// the test and gives exit code -1.
Ending EndingOf(const std::function<void()>& body);
