// SPDX-License-Identifier: MIT
#include "descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Moves whole buffers through system calls that may transfer less than asked or be interrupted.
// Each loop hands its count to this check first, which runs the caller's action on EINTR and asks
// for another try; other results either advance the buffer or end the loop. The action may end the
// program instead of returning.
bool Interrupted(ssize_t count, SignalAction on_signal) {
  if (count >= 0 || errno != EINTR) return false;
  if (on_signal != nullptr) on_signal();
  return true;
}

// pread and pwrite of all of `size` bytes, going on after partial transfers and signals.
template <typename Byte, typename Transfer>
bool TransferAll(Transfer transfer, std::span<Byte> bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t count = transfer(bytes.data(), bytes.size(), offset);
    if (Interrupted(count, nullptr)) continue;
    if (count <= 0) {
      // A count of zero sets no errno, so the caller would otherwise report a stale one.
      if (count == 0) errno = EIO;
      return false;
    }
    // With 10 bytes at offset 100 and 4 transferred, the next round asks for 6 at 104.
    bytes = bytes.subspan(static_cast<std::size_t>(count));
    offset += count;
  }
  return true;
}

}  // namespace

bool WriteWhole(int descriptor, std::span<const std::uint8_t> bytes, SignalAction on_signal) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (Interrupted(count, on_signal)) continue;
    if (count <= 0) {
      if (count == 0) errno = ENOSPC;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return true;
}

ssize_t ReadUpTo(int descriptor, std::span<std::uint8_t> bytes, SignalAction on_signal) {
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t count = ::read(descriptor, bytes.data() + got, bytes.size() - got);
    if (Interrupted(count, on_signal)) continue;
    // Bytes already read are not counted in the result, though the descriptor's offset has moved
    // past them.
    if (count < 0) return -1;
    // The short count is how a caller such as ReadRecord learns that the file ended early.
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  return static_cast<ssize_t>(got);
}

bool ReadWholeAt(int descriptor, std::span<std::uint8_t> bytes, off_t offset) {
  const auto read_at = [descriptor](std::uint8_t* data, std::size_t size, off_t at) {
    return ::pread(descriptor, data, size, at);
  };
  return TransferAll(read_at, bytes, offset);
}

bool WriteWholeAt(int descriptor, std::span<const std::uint8_t> bytes, off_t offset) {
  const auto write_at = [descriptor](const std::uint8_t* data, std::size_t size, off_t at) {
    return ::pwrite(descriptor, data, size, at);
  };
  return TransferAll(write_at, bytes, offset);
}

int SyncFailure(int descriptor) {
  if (::fsync(descriptor) == 0 || errno == EINVAL || errno == EROFS) return 0;
  return errno;
}

// Not retried after EINTR: the number may already belong to another file, which a second close
// would hit.
bool CloseWhole(int descriptor) { return ::close(descriptor) == 0 || errno == EINTR; }
