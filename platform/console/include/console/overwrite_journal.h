// SPDX-License-Identifier: MIT
// Writing a file where it lies with the old bytes kept, so that a write cut short can be undone:
// the file then holds what it held before, bytes and size.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes a write where the file lies is about to overwrite, kept until it has gone whole.
struct OverwrittenBytes {
  bool kept = false;  // false: nothing can be put back (a device, a file opened write-only)
  off_t start = 0;    // where the first write began
  off_t old_size = 0;
  std::vector<std::uint8_t> bytes;  // the old bytes from `start` on, as far as the writes went
};

// Starts keeping what writes at the descriptor's offset overwrite, where the file can be read.
void StartKeeping(int descriptor, OverwrittenBytes& overwritten);
// Keeps the old bytes the next write of `count` bytes overwrites; false (errno set) when they
// cannot be read, and then the write must not happen.
bool KeepOverwritten(int descriptor, OverwrittenBytes& overwritten, std::size_t count);
// Puts back what the writes since StartKeeping changed, as far as the offset shows they went,
// and the old size.
void PutBackOverwritten(int descriptor, const OverwrittenBytes& overwritten);
