// SPDX-License-Identifier: MIT
// The ways the program ends on top of the console's one way out: a normal end that says what
// the screen says, and the check that ends it when an input/output error is pending.
#pragma once

#include <cstdint>
#include <string>

#include "console/backend.h"
#include "console/io_error.h"

// A normal end: the words are what the screen says, from row 1 down to the last row with text.
[[noreturn]] void ExitProgram(int exit_code);

// The last rows of the screen that hold text, trailing blanks cut, as code page 866 lines.
std::string ScreenWords(const Screen& screen, std::uint8_t& attribute);

// With an error pending, ends the program with the error report. The place in the report names
// this call's source line, so the same failing check always gives the same place.
void CheckIoError(SourcePlace where = SourcePlace::Current());

// "vorn: ADM_VORN.ME: No space left on device" and a line end: the file and the cause.
std::string IoErrorMessage(const IoErrorState& error);

// "Runtime error 101 at 1A2B:0042." and a line end.
std::string RuntimeErrorReport(std::uint16_t code, SourcePlace where);
