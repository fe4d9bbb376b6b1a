// SPDX-License-Identifier: MIT
#include "platform/console/save_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/console/console.h"

namespace {

constexpr long kPollNanoseconds = 20'000'000;

// A lock of the open file description, as flock's are, but one that NFS also holds: a POSIX
// lock would go with the first close of any descriptor of the file.
bool TryLock(int descriptor) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return ::fcntl(descriptor, F_OFD_SETLK, &whole) == 0;
}

bool HeldByAnother() { return errno == EAGAIN || errno == EACCES || errno == EINTR; }

// A break, typed or sent, ends the wait at once, before anything is written.
void Pause() {
  const timespec pause{0, kPollNanoseconds};
  ::nanosleep(&pause, nullptr);
  ActOnSignals();
}

}  // namespace

SaveLock::SaveLock(const DosFile& file) {
  if (!file.open) return;
  descriptor_ = ::fcntl(file.descriptor, F_DUPFD_CLOEXEC, 0);
  if (descriptor_ < 0) return;
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    held_ = TryLock(descriptor_);
    if (held_ || !HeldByAnother() || std::chrono::steady_clock::now() >= give_up) return;
    Pause();
  }
}

SaveLock::~SaveLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}
