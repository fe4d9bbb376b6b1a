// The program's state for tests: every global back to its start, before each test.
#pragma once

#include "platform/console/backend.h"

// Console, pending error, kit, form, record and data file all zero, as before start-up, and the
// console on `backend`.
void ResetProgramState(Backend& backend);
