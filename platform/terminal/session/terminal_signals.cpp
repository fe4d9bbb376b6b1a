// SPDX-License-Identifier: MIT
#include "terminal/session/terminal_signals.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

struct NotedSignal {
  TerminalSignal meaning;
  int number;
};

// Row i notes the TerminalSignal numbered i.
constexpr std::array kNotedSignals = {
    NotedSignal{TerminalSignal::kInterrupt, SIGINT},
    NotedSignal{TerminalSignal::kTerminate, SIGTERM},
    NotedSignal{TerminalSignal::kHangup, SIGHUP},
    NotedSignal{TerminalSignal::kSuspend, SIGTSTP},
    NotedSignal{TerminalSignal::kResize, SIGWINCH},
    NotedSignal{TerminalSignal::kContinue, SIGCONT},
};

constexpr bool RowsFollowTheMeanings() {
  for (std::size_t i = 0; i < kNotedSignals.size(); ++i) {
    if (static_cast<std::size_t>(kNotedSignals[i].meaning) != i) return false;
  }
  return kNotedSignals.size() == static_cast<std::size_t>(TerminalSignal::kContinue) + 1;
}
static_assert(RowsFollowTheMeanings(), "kNotedSignals must list every TerminalSignal in order");

// Every signal whose default action ends the process, besides the noted ones, SIGKILL (which
// cannot be caught), SIGPIPE and SIGXFSZ (ignored, so that a write fails instead), and the
// real-time signals, whose numbers are known only at run time.
constexpr std::array kFatalSignals = {
    SIGSEGV,   SIGABRT, SIGBUS,  SIGFPE,  SIGILL,    SIGQUIT, SIGTRAP, SIGSYS,
    SIGXCPU,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

constexpr bool NoFatalSignalIsOtherwiseHandled() {
  for (const int fatal : kFatalSignals) {
    if (fatal == SIGKILL || fatal == SIGPIPE || fatal == SIGXFSZ) return false;
    for (const NotedSignal& noted : kNotedSignals) {
      if (noted.number == fatal) return false;
    }
  }
  return true;
}
static_assert(NoFatalSignalIsOtherwiseHandled(), "a fatal signal is noted, ignored or uncatchable");

// Room for every mode's restoring string, however long a terminfo entry makes them: twice the
// longest entry libtinfo reads. Only what is armed is written to, so the rest costs no memory.
constexpr std::size_t kRestoreCapacity = kLongestRestore;
// The fatal signals' own stack, so that a stack overflow, whose SIGSEGV finds no room on the
// full stack, still restores the terminal. The restore needs little; the kernel's signal frame,
// with the vector registers' state, needs some kilobytes of its own. It is a mapping of its own,
// whose pages the kernel gives only as a signal first writes them, so it costs nothing until a
// fatal signal comes; a page below it that may not be touched stops a handler that overruns it.
constexpr std::size_t kAlternateStackSize = std::size_t{64} * 1024;

struct RestoreSlot {
  char bytes[kRestoreCapacity] = {};
  std::size_t size = 0;
  termios saved_modes{};
};

// Everything a signal handler touches: plain data, written before the handlers are armed.
struct TerminalSignalState {
  volatile std::sig_atomic_t noted[kNotedSignals.size()] = {};
  int wake_read = -1;
  int wake_write = -1;
  struct sigaction previous_noted[kNotedSignals.size()] = {};
  struct sigaction previous_fatal[NSIG] = {};  // by signal number
  bool installed = false;

  volatile std::sig_atomic_t crash_armed = 0;
  int crash_fd = -1;
  // Two slots, so that arming anew never leaves a moment without a whole restore armed.
  RestoreSlot restore[2] = {};
  volatile std::sig_atomic_t armed_slot = 0;
  bool exit_hook_registered = false;

  sigset_t before_hold{};  // the mask HoldTypedSignals found
  bool holding = false;

  void* alternate_mapping = nullptr;  // the guard page, then the stack
  std::size_t alternate_mapping_size = 0;
  stack_t previous_stack{};
  bool stack_set = false;
};

TerminalSignalState Signals;

int IndexOf(int signal_number) {
  for (std::size_t i = 0; i < kNotedSignals.size(); ++i) {
    if (kNotedSignals[i].number == signal_number) return static_cast<int>(i);
  }
  return -1;
}

void NoteSignal(int signal_number) {
  const int saved_errno = errno;
  const int index = IndexOf(signal_number);
  if (index >= 0) Signals.noted[index] = 1;
  const char byte = 0;
  [[maybe_unused]] const auto written = write(Signals.wake_write, &byte, 1);
  errno = saved_errno;
}

// Only async-signal-safe calls: tcgetpgrp, tcflush, write and tcsetattr. From the background the
// terminal is not ours (Ctrl-Z gave it back), and setting its modes would only stop the process.
void RestoreTerminalNow() {
  if (!Signals.crash_armed) return;
  Signals.crash_armed = 0;
  // Pairs with the fence in ArmCrashRestore: the slot is read only after the flag that armed it.
  std::atomic_signal_fence(std::memory_order_acquire);
  if (tcgetpgrp(Signals.crash_fd) != getpgrp()) return;
  const RestoreSlot& restore = Signals.restore[Signals.armed_slot];
  // The descriptor never blocks: when a stalled terminal has no room for these bytes, what it
  // has not taken yet of the form is given up for them.
  const auto size = static_cast<ssize_t>(restore.size);
  if (write(Signals.crash_fd, restore.bytes, restore.size) != size) {
    tcflush(Signals.crash_fd, TCOFLUSH);
    [[maybe_unused]] const auto written = write(Signals.crash_fd, restore.bytes, restore.size);
  }
  // The last thing the process does: a terminal that refuses is past helping.
  tcsetattr(Signals.crash_fd, TCSANOW, &restore.saved_modes);
}

void OnFatalSignal(int signal_number) {
  RestoreTerminalNow();
  // The handler was reset to the default on entry; the signal is delivered again on return.
  raise(signal_number);
}

void OnExit() { RestoreTerminalNow(); }

bool MakeWakePipe() {
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  Signals.wake_read = ends[0];
  Signals.wake_write = ends[1];
  return true;
}

bool Install(int signal_number, void (*handler)(int), int flags, struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  return sigaction(signal_number, &action, &previous) == 0;
}

void UnmapAlternateStack() {
  if (Signals.alternate_mapping != nullptr) {
    munmap(Signals.alternate_mapping, Signals.alternate_mapping_size);
  }
  Signals.alternate_mapping = nullptr;
  Signals.alternate_mapping_size = 0;
}

bool SetAlternateStack() {
  const auto guard = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = guard + kAlternateStackSize;
  void* const mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return false;
  Signals.alternate_mapping = mapping;
  Signals.alternate_mapping_size = size;
  // The stack grows down, towards the guard.
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(mapping) + guard;
  stack.ss_size = kAlternateStackSize;
  Signals.stack_set =
      mprotect(mapping, guard, PROT_NONE) == 0 && sigaltstack(&stack, &Signals.previous_stack) == 0;
  if (!Signals.stack_set) UnmapAlternateStack();
  return Signals.stack_set;
}

void PutBackStack() {
  if (Signals.stack_set) sigaltstack(&Signals.previous_stack, nullptr);
  Signals.stack_set = false;
  UnmapAlternateStack();
}

// False as soon as an action fails.
template <typename Action>
bool ForEachFatalSignal(Action action) {
  for (const int signal_number : kFatalSignals) {
    if (!action(signal_number)) return false;
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    if (!action(signal_number)) return false;
  }
  return true;
}

}  // namespace

bool InstallTerminalSignals() {
  if (Signals.installed) return true;
  if (!MakeWakePipe()) return false;
  for (auto& flag : Signals.noted) flag = 0;
  for (std::size_t i = 0; i < kNotedSignals.size(); ++i) {
    // No SA_RESTART: a signal should cut the wait short.
    if (!Install(kNotedSignals[i].number, NoteSignal, 0, Signals.previous_noted[i])) return false;
  }
  // A refusal is a set-up failure: the program ends before the terminal is changed, so the
  // handlers already set have nothing to restore.
  Signals.installed = SetAlternateStack() && ForEachFatalSignal([](int signal_number) {
                        return Install(signal_number, OnFatalSignal, SA_RESETHAND | SA_ONSTACK,
                                       Signals.previous_fatal[signal_number]);
                      });
  return Signals.installed;
}

void RemoveTerminalSignals() {
  if (!Signals.installed) return;
  for (std::size_t i = 0; i < kNotedSignals.size(); ++i) {
    sigaction(kNotedSignals[i].number, &Signals.previous_noted[i], nullptr);
  }
  // Each is put back; one refused would change nothing for a program about to leave.
  ForEachFatalSignal([](int signal_number) {
    sigaction(signal_number, &Signals.previous_fatal[signal_number], nullptr);
    return true;
  });
  PutBackStack();
  close(Signals.wake_read);
  close(Signals.wake_write);
  Signals.wake_read = Signals.wake_write = -1;
  Signals.installed = false;
}

bool PopTerminalSignal(TerminalSignal signal) {
  auto& flag = Signals.noted[static_cast<int>(signal)];
  if (!flag) return false;
  flag = 0;
  return true;
}

bool EndingSignalNoted() {
  for (const auto signal :
       {TerminalSignal::kInterrupt, TerminalSignal::kTerminate, TerminalSignal::kHangup}) {
    if (Signals.noted[static_cast<int>(signal)]) return true;
  }
  return false;
}

int WakeUpFd() { return Signals.wake_read; }

void DrainWakeUps() {
  char bytes[64];
  while (read(Signals.wake_read, bytes, sizeof bytes) > 0) {
  }
}

void SignalOwnJob(int signal_number) { kill(0, signal_number); }

void StopUntilContinued() {
  struct sigaction ours {};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGTSTP, &default_action, &ours);
  kill(getpid(), SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
}

void HoldTypedSignals(bool for_good) {
  sigset_t typed;
  sigemptyset(&typed);
  sigaddset(&typed, SIGINT);
  sigaddset(&typed, SIGQUIT);
  if (for_good) sigaddset(&typed, SIGTSTP);
  sigset_t before;
  if (sigprocmask(SIG_BLOCK, &typed, &before) != 0 || Signals.holding) return;
  Signals.before_hold = before;
  Signals.holding = !for_good;
}

void ReleaseTypedSignals() {
  if (!Signals.holding) return;
  Signals.holding = false;
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGQUIT);
  const timespec at_once{0, 0};
  siginfo_t info{};
  bool sent = false;
  // SI_USER, SI_QUEUE and SI_TKILL are at most zero: a process sent it; the kernel's are above.
  while (sigtimedwait(&quit, &info, &at_once) == SIGQUIT) sent |= info.si_code <= 0;
  sigprocmask(SIG_SETMASK, &Signals.before_hold, nullptr);
  if (sent) raise(SIGQUIT);
}

bool ArmCrashRestore(int tty_fd, std::string_view restore_bytes, const termios& saved) {
  // Never a sequence cut in two: bytes that do not fit are not armed at all, and the way back
  // armed before stays, which still leaves what the program entered.
  if (restore_bytes.size() > kRestoreCapacity) return false;
  // The slot not armed is filled, then armed in one store.
  const int next = Signals.crash_armed ? 1 - Signals.armed_slot : Signals.armed_slot;
  RestoreSlot& restore = Signals.restore[next];
  restore.size = restore_bytes.size();
  std::copy_n(restore_bytes.begin(), restore.size, restore.bytes);
  restore.saved_modes = saved;
  Signals.crash_fd = tty_fd;
  if (!Signals.exit_hook_registered) Signals.exit_hook_registered = std::atexit(OnExit) == 0;
  // The slot is whole before a handler can see it armed: no store above may sink below.
  std::atomic_signal_fence(std::memory_order_release);
  Signals.armed_slot = next;
  Signals.crash_armed = 1;
  return true;
}

void DisarmCrashRestore() { Signals.crash_armed = 0; }
