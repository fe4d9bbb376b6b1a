// The backend for a real terminal: ncursesw draws the screen on the alternate screen, the
// tty's bytes are decoded into PC keys, and every way out restores the terminal.
#pragma once

#include <memory>
#include <string>

#include "platform/console/backend.h"

class TerminalBackend;

// Opens the controlling terminal and takes it over. Without one, returns null and says why in
// `error`.
std::unique_ptr<Backend> OpenTerminalBackend(std::string& error);
