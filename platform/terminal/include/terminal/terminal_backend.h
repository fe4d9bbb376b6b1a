// SPDX-License-Identifier: MIT
// The backend for a real terminal: the screen drawn on the alternate screen by sending only what
// changed, the tty's bytes decoded into PC keys, and every way out restoring the terminal.
#pragma once

#include <memory>
#include <string>

#include "console/backend.h"
#include "terminal/frame/terminal_texts.h"

// Makes a write that fails fail instead of ending the program, for the whole run of the form:
// last words to a closed pipe are lost but the exit code is still the program's own, and a
// write past the file-size limit is reported. Called before the terminal is opened; the answers
// to --help and --version, which open none, leave both signals as they found them.
void IgnoreWriteSignals();

// Opens the controlling terminal and takes it over, speaking of what it shows in `texts`.
// Without one, returns null and says why in `error`.
std::unique_ptr<Backend> OpenTerminalBackend(const TerminalTexts& texts, std::string& error);
