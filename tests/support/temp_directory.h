// SPDX-License-Identifier: MIT
// A fresh directory under the system's temporary directory, removed with everything in it; and
// one that is the working directory while it lives.
#pragma once

#include <sys/types.h>

#include <filesystem>

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // Hands the directory to another user (with that user's group), so a program run as that
  // user can create files in it.
  void GiveTo(uid_t user) const;

 private:
  std::filesystem::path path_;
};

// A TempDirectory that is the working directory while it lives; the previous one comes back.
class TempWorkingDirectory {
 public:
  TempWorkingDirectory();
  ~TempWorkingDirectory();
  TempWorkingDirectory(const TempWorkingDirectory&) = delete;
  TempWorkingDirectory& operator=(const TempWorkingDirectory&) = delete;

  const std::filesystem::path& path() const { return directory_.path(); }
  std::filesystem::path operator/(const std::filesystem::path& name) const {
    return directory_ / name;
  }

 private:
  std::filesystem::path previous_;
  TempDirectory directory_;
};
