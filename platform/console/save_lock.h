// SPDX-License-Identifier: MIT
// The advisory lock a save holds on the data file, so that two copies of the program saving in
// one directory at once leave both files from one run.
#pragma once

#include <chrono>

#include "platform/console/dos_files.h"

class SaveLock {
 public:
  // Another saver is waited for this long at most; then the save goes on unlocked.
  static constexpr std::chrono::milliseconds kPatience{3000};

  // Locks the open `file` until the lock is dropped, whatever becomes of the file's own handle.
  // A file system without locks, or a saver that keeps the lock past kPatience, leaves none.
  explicit SaveLock(const DosFile& file);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  bool Held() const { return held_; }

 private:
  int descriptor_ = -1;  // its own descriptor of the file, so that closing the file's keeps it
  bool held_ = false;
};
