// SPDX-License-Identifier: MIT
// A program run with no terminal at all: a new session without a controlling terminal, standard
// input from /dev/null and standard output and error into pipes.
#pragma once

#include <string>

#include "pty/pty_terminal.h"

struct DetachedResult {
  int exit_status = -1;  // as a shell reports it
  std::string out;
  std::string err;
};

// Only the arguments, directory and environment of `run` apply.
DetachedResult RunDetached(const ProgramRun& run);
