/*
 * Opening a backend here always fails: the result is null and `error` holds the reason.
 */
#include "platform/terminal_backend.h"

std::unique_ptr<Backend> OpenTerminalBackend(std::string& error) {
  error = "the terminal backend is not built yet";
  return nullptr;
}
