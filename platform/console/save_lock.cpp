// SPDX-License-Identifier: MIT
#include "console/save_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/dos_names.h"

namespace {

// Saves that replace the file between the open and the check: so many are tried, then the lock
// counts as taken for now.
constexpr int kMostRenames = 20;

// A lock of the open file description, as flock's are, but one that NFS also holds: a POSIX
// lock would go with the first close of any descriptor of the file. Its holder is the open
// file, so the kernel frees it when the holder dies.
bool LockWhole(int descriptor) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return ::fcntl(descriptor, F_OFD_SETLK, &whole) == 0;
}

bool HeldByAnother(int error_number) {
  return error_number == EAGAIN || error_number == EACCES || error_number == EINTR;
}

bool SameFile(int descriptor, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(descriptor, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

SaveLock::~SaveLock() { Release(); }

void SaveLock::Release() {
  for (const int descriptor : descriptors_) ::close(descriptor);
  descriptors_.clear();
  held_ = false;
}

SaveLock::Attempt SaveLock::Try(std::string_view name) {
  if (held_) return Attempt::kHeld;
  for (int attempt = 0; attempt < kMostRenames; ++attempt) {
    const std::string path = FollowLinks(ResolveDosName(name));
    // Never waiting on a FIFO; a file deleted since the start is made again, to be replaced.
    constexpr int kFlags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int descriptor = ::open(path.c_str(), kFlags);
    if (descriptor < 0 && errno == ENOENT)
      descriptor = ::open(path.c_str(), kFlags | O_CREAT, 0666);
    if (descriptor < 0) return Attempt::kNoLocks;
    if (!LockWhole(descriptor)) {
      const int error_number = errno;
      ::close(descriptor);
      return HeldByAnother(error_number) ? Attempt::kTaken : Attempt::kNoLocks;
    }
    if (SameFile(descriptor, path)) {
      descriptors_.push_back(descriptor);
      held_ = true;
      return Attempt::kHeld;
    }
    ::close(descriptor);  // a save renamed a new file over it meanwhile: that one is the file now
  }
  return Attempt::kTaken;
}

void SaveLock::AlsoLock(int descriptor) {
  if (!held_) return;
  const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return;
  LockWhole(own);
  descriptors_.push_back(own);
}
