// SPDX-License-Identifier: MIT
// Signals while the terminal is ours: handlers that only note the signal and wake the wait, and
// the last-ditch restore that runs when a crash or any other signal ends the program.
#pragma once

#include <termios.h>

#include <cstddef>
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
bool PopTerminalSignal(TerminalSignal signal);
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

// While the terminal has its own modes back, its driver makes signals of the interrupt, quit and
// suspend characters again, and keys typed in that moment would end the program as no typed key
// may. They are held from the moment the modes are given back: for a Ctrl-Z, until the program's
// modes are set again (the suspend signal stays free, as it stops the process); when leaving,
// for good.
void HoldTypedSignals(bool for_good);
// After a Ctrl-Z: a quit signal that the terminal made of a key is dropped, as the key would have
// been; one sent by a process still ends the program. An interrupt, typed or sent, breaks off.
void ReleaseTypedSignals();

// What a crash or any other signal that ends the process writes to the tty, and which termios it
// puts back, before the process dies with the signal's default action (so that core dumps still
// work). Also run at exit if armed. Nothing is done from the background. False when the bytes are
// longer than kLongestRestore: then what was armed before stays armed.
bool ArmCrashRestore(int tty_fd, std::string_view restore_bytes, const termios& saved);
inline constexpr std::size_t kLongestRestore = std::size_t{64} * 1024;
void DisarmCrashRestore();
