// SPDX-License-Identifier: MIT
// Preloaded into the program: a disk that is full both for new files and for more blocks of the
// file named by FULL_DISK_FILE, as an exhausted quota or a full copy-on-write file system is.
// Every new file fails with ENOSPC; that file's bytes can be rewritten, but it cannot grow, nor
// have room set aside past its end.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "preload_calls.h"

namespace {

bool MakesANewFile(int directory, const char* path, int flags) {
  if ((flags & O_TMPFILE) == O_TMPFILE) return true;
  if ((flags & O_CREAT) == 0) return false;
  struct stat status {};
  return ::fstatat(directory, path, &status, 0) != 0 && errno == ENOENT;
}

bool IsTheFullFile(int descriptor) {
  const char* wanted = std::getenv("FULL_DISK_FILE");
  if (wanted == nullptr) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  std::array<char, 4096> target{};
  const ssize_t size = ::readlink(self.c_str(), target.data(), target.size() - 1);
  if (size <= 0) return false;
  const std::string name(target.data(), static_cast<std::size_t>(size));
  const auto slash = name.find_last_of('/');
  return name.substr(slash == std::string::npos ? 0 : slash + 1) == wanted;
}

// Cuts a write at `offset` to what fits without growing the file; false, with ENOSPC, when
// nothing does.
bool Fit(int descriptor, off_t offset, std::size_t& count) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return true;
  if (offset >= status.st_size) {
    errno = ENOSPC;
    return false;
  }
  count =
      static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(count), status.st_size - offset));
  return true;
}

int OpenAt(int directory, const char* path, int flags, mode_t mode, const char* real) {
  if (MakesANewFile(directory, path, flags)) {
    errno = ENOSPC;
    return -1;
  }
  using OpenAtFunction = int (*)(int, const char*, int, ...);
  return Next<OpenAtFunction>(real)(directory, path, flags, mode);
}

}  // namespace

#include "open_calls.h"

extern "C" {

ssize_t write(int descriptor, const void* bytes, std::size_t count) {
  using WriteFunction = ssize_t (*)(int, const void*, std::size_t);
  if (IsTheFullFile(descriptor) && !Fit(descriptor, ::lseek(descriptor, 0, SEEK_CUR), count)) {
    return -1;
  }
  return Next<WriteFunction>("write")(descriptor, bytes, count);
}

ssize_t pwrite(int descriptor, const void* bytes, std::size_t count, off_t offset) {
  using PwriteFunction = ssize_t (*)(int, const void*, std::size_t, off_t);
  if (IsTheFullFile(descriptor) && !Fit(descriptor, offset, count)) return -1;
  return Next<PwriteFunction>("pwrite")(descriptor, bytes, count, offset);
}

ssize_t pwrite64(int descriptor, const void* bytes, std::size_t count, off_t offset) {
  return pwrite(descriptor, bytes, count, offset);
}

// Room set aside past the end is room the disk does not have.
int fallocate(int descriptor, int mode, off_t offset, off_t length) {
  using FallocateFunction = int (*)(int, int, off_t, off_t);
  struct stat status {};
  if (IsTheFullFile(descriptor) && ::fstat(descriptor, &status) == 0 &&
      offset + length > status.st_size) {
    errno = ENOSPC;
    return -1;
  }
  return Next<FallocateFunction>("fallocate")(descriptor, mode, offset, length);
}

int fallocate64(int descriptor, int mode, off_t offset, off_t length) {
  return fallocate(descriptor, mode, offset, length);
}

}  // extern "C"
