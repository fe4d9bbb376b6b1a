// A fresh directory under the system's temporary directory, removed with everything in it.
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
