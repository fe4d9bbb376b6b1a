#include "tests/support/program_state.h"

#include <gtest/gtest.h>

#include "app/form_state.h"
#include "app/station_file.h"
#include "app/station_record.h"
#include "kit/kit_state.h"
#include "platform/console/console.h"
#include "platform/console/headless_backend.h"
#include "platform/console/io_error.h"

void ResetProgramState(Backend& backend) {
  Console = {};
  IoError = {};
  Kit = {};
  Form = {};
  Station = {};
  StationFile = {};
  StartConsole(backend);
}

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
