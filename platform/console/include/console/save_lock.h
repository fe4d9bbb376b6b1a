// SPDX-License-Identifier: MIT
// The advisory lock a save holds on the data file, so that two copies of the program saving in
// one directory at once leave both files from one run.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class SaveLock {
 public:
  enum class Attempt : std::uint8_t {
    kHeld,     // this save may write
    kTaken,    // another copy holds it: try again later
    kNoLocks,  // the file system has none (some NFS, FUSE and SMB setups): save without one
  };

  SaveLock() = default;
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // One try, never waiting, to lock the data file `name` as the directory has it now (its case
  // found, links followed). A save renames a new file over it, so the lock holds only once the
  // name is seen to lead still to the file locked.
  Attempt Try(std::string_view name);
  // Locks the open file `descriptor` too, for as long as this lock: the new data file, before it
  // takes the name, so that a copy that opens it by that name then waits as well.
  void AlsoLock(int descriptor);
  bool Held() const { return held_; }

 private:
  void Release();

  std::vector<int> descriptors_;  // its own, so that closing the files' keeps the locks
  bool held_ = false;
};
