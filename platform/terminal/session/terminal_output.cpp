// SPDX-License-Identifier: MIT
#include "terminal/session/terminal_output.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "terminal/session/terminal_signals.h"
#include "terminal/session/wake_ups.h"

void TerminalOutput::Send(std::string_view bytes) {
  pending_.append(bytes);
  Flush();
}

void TerminalOutput::SendUnlessQueued(std::string_view bytes) {
  if (!pending_.ends_with(bytes)) Send(bytes);
}

void TerminalOutput::Flush() {
  std::size_t sent = 0;
  while (sent < pending_.size()) {
    const auto written = write(fd_, pending_.data() + sent, pending_.size() - sent);
    if (written > 0) {
      sent += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // The terminal is gone: what it never took is lost with it.
    sent = pending_.size();
  }
  pending_.erase(0, sent);
}

bool TerminalOutput::Drain() {
  while (Pending()) {
    if (EndingSignalNoted()) return false;
    const WakeUps woken = WaitForWakeUp(take_keys_ ? input_fd_ : -1, fd_, std::nullopt);
    if (woken.failed) return false;
    if (woken.keys) ReadKeysWhileDraining();
    if (woken.signal) DrainWakeUps();
    if (woken.output) Flush();
  }
  return true;
}

void TerminalOutput::ReadKeysWhileDraining() {
  std::array<std::uint8_t, 256> keys;
  ssize_t got = 0;
  while ((got = read(input_fd_, keys.data(), keys.size())) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) take_keys_(std::span(keys.data(), static_cast<std::size_t>(got)));
    if (EndingSignalNoted()) return;
  }
  // A terminal that hung up sends no more keys; its output fails and so ends the wait.
  if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) input_fd_ = -1;
}

int TerminalOutput::LineBacklog() const {
  int queued = 0;
  return ioctl(fd_, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

std::optional<std::chrono::milliseconds> TerminalOutput::TimeToLook() const {
  // Short against a screen's seconds at a modem's pace, long enough not to spin.
  constexpr std::chrono::milliseconds kLineLook{20};
  if (Pending() || LineBacklog() == 0) return std::nullopt;
  return kLineLook;
}

void TerminalOutput::Discard() {
  pending_.clear();
  tcflush(fd_, TCOFLUSH);
}
