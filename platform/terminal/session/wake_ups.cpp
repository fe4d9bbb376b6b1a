// SPDX-License-Identifier: MIT
#include "terminal/session/wake_ups.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "terminal/session/terminal_signals.h"

WakeUps WaitForWakeUp(int keys_fd, int output_fd,
                      std::optional<std::chrono::milliseconds> timeout) {
  // No timeout becomes -1, poll's endless wait. A negative count is raised to 0, an immediate
  // look, as poll would take it for endless too; one beyond INT_MAX is capped before the cast.
  const int poll_timeout = timeout ? static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
                                         timeout->count(), 0, INT_MAX))
                                   : -1;
  // poll passes over a descriptor that is negative (none).
  std::array<pollfd, 3> waited = {pollfd{keys_fd, POLLIN, 0}, pollfd{WakeUpFd(), POLLIN, 0},
                                  pollfd{output_fd, POLLOUT, 0}};
  if (poll(waited.data(), waited.size(), poll_timeout) < 0) {
    return {.failed = errno != EINTR};
  }
  // Any bit in revents counts, so POLLHUP or POLLERR, which poll reports unasked, wakes the caller
  // too.
  return {.keys = waited[0].revents != 0,
          .signal = waited[1].revents != 0,
          .output = waited[2].revents != 0};
}
