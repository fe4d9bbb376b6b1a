// SPDX-License-Identifier: MIT
// What the child of a fork does before it becomes the program in a pty, shared by the terminal
// tests and the benchmark: only calls that are safe between fork and exec.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Says on standard error which step failed and why, and ends the child.
[[noreturn]] inline void DieInChild(const char* who, const char* what) {
  const char* reason = strerror(errno);
  for (const char* text : {who, " child: ", what, ": ", reason, "\n"}) {
    [[maybe_unused]] auto written = write(STDERR_FILENO, text, strlen(text));
  }
  _exit(127);
}

// No signal blocked and every one the program may meet at its default, as a shell leaves them
// for a program it starts, whatever the parent had set.
inline void ResetSignalsAsAShellDoes() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal_number :
       {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGWINCH}) {
    signal(signal_number, SIG_DFL);
  }
}
