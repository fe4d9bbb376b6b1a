#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/terminal_backend.h"

int main() {
  std::string error;
  auto terminal = OpenTerminalBackend(error);
  if (!terminal) {
    std::fprintf(stderr, "vorn: %s\n", error.c_str());
    return 1;
  }
  StartConsole(*terminal);
  return 0;
}
