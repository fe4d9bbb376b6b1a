// SPDX-License-Identifier: MIT
#include "support/temp_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

// Creates a uniquely named directory and ties its life, and in the second class the process's
// working directory, to an object. Failures throw from the constructors and GiveTo, while the
// destructors ignore them, since a destructor that throws would end the test process.
TempDirectory::TempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // A test may have taken the write permission away to make writes fail.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::GiveTo(uid_t user) const {
  const passwd* entry = getpwuid(user);
  // A user without a passwd entry gets the group of the same number.
  const gid_t group = entry != nullptr ? entry->pw_gid : user;
  if (chown(path_.c_str(), user, group) != 0) {
    throw std::system_error(errno, std::generic_category(), "chown");
  }
}

TempWorkingDirectory::TempWorkingDirectory() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory_.path());
}

TempWorkingDirectory::~TempWorkingDirectory() {
  std::error_code ignored;
  // Runs before directory_ is destroyed, so the process has left the directory by the time it is
  // removed.
  std::filesystem::current_path(previous_, ignored);
}
