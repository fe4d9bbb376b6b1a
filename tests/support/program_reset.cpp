// SPDX-License-Identifier: MIT
// The reset alone, free of GoogleTest, so that the fuzz targets share it with the tests.
#include "app/form_state.h"
#include "app/station_file.h"
#include "app/station_record.h"
#include "kit/kit_state.h"
#include "platform/console/console.h"
#include "platform/console/io_error.h"
#include "tests/support/program_state.h"

void ResetProgramState(Backend& backend) {
  Console = {};
  IoError = {};
  Kit = {};
  Form = {};
  Station = {};
  StationFile = {};
  StartConsole(backend);
}
