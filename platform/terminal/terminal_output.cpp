/*
 * Queues bytes for the terminal and writes what it takes, keeping the unsent tail in pending_ for
 * the next Flush. Drain repeats poll and Flush until the queue is empty, giving up with false on
 * an ending signal or a failed poll.
 */
#include "platform/terminal/terminal_output.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/terminal/terminal_signals.h"

void TerminalOutput::Send(std::string_view bytes) {
  pending_.append(bytes);
  Flush();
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
    std::array<pollfd, 2> waited = {pollfd{fd_, POLLOUT, 0}, pollfd{WakeUpFd(), POLLIN, 0}};
    // Without a wake-up descriptor only the first entry is polled; the second keeps its initial
    // revents of 0.
    if (poll(waited.data(), WakeUpFd() >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return false;
    if (waited[1].revents != 0) DrainWakeUps();
    if (waited[0].revents != 0) Flush();
  }
  return true;
}

void TerminalOutput::Discard() {
  pending_.clear();
  tcflush(fd_, TCOFLUSH);
}
