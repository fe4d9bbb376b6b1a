// SPDX-License-Identifier: MIT
#include "pty/pty_fork.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

// Only so that a broken child fails instead of hanging.
constexpr int kGuardMs = 10000;
constexpr unsigned kChildGuardSeconds = 30;

// Only the four flag words and the control characters are compared; the line discipline and the
// speeds are not.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

[[noreturn]] void RunChild(int slave, const std::function<int()>& body) {
  // The session comes first: only a session leader without a terminal can take one with TIOCSCTTY.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  dup2(slave, STDERR_FILENO);
  // A slave numbered 0 to 2 is itself a standard stream by now and must stay open.
  if (slave > STDERR_FILENO) close(slave);
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  alarm(kChildGuardSeconds);  // a child that hangs dies instead of outliving the test
  // _exit runs none of the exit handlers and flushes none of the stdio buffers copied from the
  // parent.
  _exit(body());
}

}  // namespace

PtyFork::PtyFork(const std::function<int()>& body, unsigned short columns, unsigned short rows) {
  winsize size{.ws_row = rows, .ws_col = columns, .ws_xpixel = 0, .ws_ypixel = 0};
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
  // Read before the fork, so that the child cannot have changed them yet.
  tcgetattr(master_, &modes_before_);
  pid_ = fork();
  if (pid_ == 0) {
    close(master_);  // else the terminal could never hang up
    RunChild(slave, body);
  }
  // While the parent held a slave open, reads of the master would not fail at the child's end.
  close(slave);
}

PtyFork::~PtyFork() {
  // status_ stays -1 until Finish has reaped the child; after that the pid may belong to another
  // process.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtyFork::Type(std::string_view bytes) {
  return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void PtyFork::Signal(int signal_number) { kill(pid_, signal_number); }

void PtyFork::Resize(unsigned short columns, unsigned short rows) {
  winsize size{.ws_row = rows, .ws_col = columns, .ws_xpixel = 0, .ws_ypixel = 0};
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyFork::HangUp() {
  close(master_);
  master_ = -1;
}

bool PtyFork::ReadUntil(std::string_view text, std::size_t from) {
  while (output_.find(text, from) == std::string::npos) {
    if (!ReadSome()) return false;
  }
  return true;
}

int PtyFork::Finish() {
  // Reading first keeps the child from blocking on a full pty. It stops at the end of the output
  // or after 10 seconds of silence.
  while (ReadSome()) {
  }
  waitpid(pid_, &status_, 0);
  return status_;
}

bool PtyFork::ModesAsBefore() const {
  termios now{};
  tcgetattr(master_, &now);
  return SameModes(modes_before_, now);
}

bool PtyFork::ReadSome() {
  // After HangUp there is nothing to read, so Finish goes straight to waitpid.
  if (master_ < 0) return false;
  pollfd readable{master_, POLLIN, 0};
  if (poll(&readable, 1, kGuardMs) <= 0) return false;
  char bytes[4096];
  const auto got = read(master_, bytes, sizeof bytes);
  if (got <= 0) return false;
  output_.append(bytes, static_cast<std::size_t>(got));
  return true;
}
