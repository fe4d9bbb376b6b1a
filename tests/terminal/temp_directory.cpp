/*
 * Makes a uniquely named directory that lives as long as its object; failures to create it or hand
 * it over throw, those of the final removal are dropped.
 */
#include "tests/terminal/temp_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

TempDirectory::TempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorn-terminal-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::GiveTo(uid_t user) const {
  const passwd* entry = getpwuid(user);
  // A user without a passwd entry gets the group whose number equals the uid.
  const gid_t group = entry != nullptr ? entry->pw_gid : user;
  if (chown(path_.c_str(), user, group) != 0) {
    throw std::system_error(errno, std::generic_category(), "chown");
  }
}
