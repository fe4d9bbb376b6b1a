// SPDX-License-Identifier: MIT
#include "support/program_state.h"

#include <gtest/gtest.h>

#include "doubles/headless_backend.h"

// Catches the ProgramEnded that stands for the end of the program; any other exception passes to
// the caller.
Ending EndingOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnded& ended) {
    return ended.ending;
  }
  ADD_FAILURE() << "the program went on";
  Ending none;
  none.exit_code = -1;
  return none;
}
