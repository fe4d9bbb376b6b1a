// SPDX-License-Identifier: MIT
// The reset alone, free of GoogleTest, so that the fuzz targets share it with the tests.
#include "app/form_state.h"
#include "app/station_file.h"
#include "app/station_record.h"
#include "console/console.h"
#include "console/io_error.h"
#include "kit/kit_state.h"
#include "support/program_state.h"

void ResetProgramState(Backend& backend) {
  Console = {};
  IoError = {};
  Kit = {};
  Form = {};
  Station = {};
  StationFile = {};
  StartConsole(backend);
}
