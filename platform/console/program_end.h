// The one way out of the program: restore the device, say the last words, exit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/backend.h"

[[noreturn]] void EndProgram(const Ending& ending);

// A normal end: the words are what the screen says, from row 1 down to the last row with text.
[[noreturn]] void ExitProgram(int exit_code);

// Ctrl-Break: "^C" and a line end at the cursor, exit code 255.
[[noreturn]] void BreakProgram();

// The last rows of the screen that hold text, trailing blanks cut, as code page 866 lines.
std::string ScreenWords(const Screen& screen, std::uint8_t& attribute);
