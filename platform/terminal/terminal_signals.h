// SPDX-License-Identifier: MIT
// Signals while the terminal is ours: handlers that only note the signal and wake the wait, and
// the last-ditch restore that runs when a crash or any other signal ends the program.
#pragma once

#include <termios.h>

#include <string_view>

enum class TerminalSignal : int {
  kInterrupt,  // SIGINT
  kTerminate,  // SIGTERM
  kHangup,     // SIGHUP
  kSuspend,    // SIGTSTP
  kResize,     // SIGWINCH
  kContinue,   // SIGCONT
};

// Installs the handlers. Returns false (errno set) when the wake-up pipe cannot be made or a
// handler cannot be set.
bool InstallTerminalSignals();
// Puts back the dispositions found at installation.
void RemoveTerminalSignals();

// Test and clear.
bool TakeTerminalSignal(TerminalSignal signal);
// Whether SIGINT, SIGTERM or SIGHUP has arrived and not yet been taken.
bool EndingSignalNoted();
// Readable whenever a signal has arrived since the last DrainWakeUps.
int WakeUpFd();
void DrainWakeUps();

// Sends the signal to the whole job, as the terminal's line discipline does for the INTR and
// SUSP characters; this process notes it as it notes one sent from outside.
void SignalOwnJob(int signal_number);

// Stops the process as the default SIGTSTP would, and returns once it is continued.
void StopUntilContinued();

// What a crash or any other signal that ends the process writes to the tty, and which termios it
// puts back, before the process dies with the signal's default action (so that core dumps still
// work). Also run at exit if armed. Nothing is done from the background. False when the bytes do
// not fit: then only the termios is put back.
bool ArmCrashRestore(int tty_fd, std::string_view restore_bytes, const termios& saved);
void DisarmCrashRestore();
