// SPDX-License-Identifier: MIT
#include "message_catalog.h"

#include <langinfo.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string_view>

namespace {

constexpr const char* kDomain = "vorn";

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder the running program's file is in, wherever it was started from.
std::string ProgramDirectory() {
  std::array<char, 4096> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  const std::string_view program(path.data(), static_cast<std::size_t>(length));
  return std::string(program.substr(0, program.rfind('/')));
}

// Beside the program in its build tree; then where the installed program's bin/ finds it, the
// package's /usr being another prefix than the build's; then the prefix the build was made for.
std::string CatalogueDirectory() {
  const std::string program_directory = ProgramDirectory();
  if (!program_directory.empty()) {
    for (const std::string_view relative : {"locale", VORN_RELATIVE_LOCALEDIR}) {
      std::string candidate = program_directory + "/" + std::string(relative);
      if (IsDirectory(candidate)) return candidate;
    }
  }
  return VORN_LOCALEDIR;
}

}  // namespace

void OpenMessageCatalog() {
  bindtextdomain(kDomain, CatalogueDirectory().c_str());
  bind_textdomain_codeset(kDomain, nl_langinfo(CODESET));
  textdomain(kDomain);
}

ScreenCharset::ScreenCharset() { bind_textdomain_codeset(kDomain, "CP866"); }

ScreenCharset::~ScreenCharset() { bind_textdomain_codeset(kDomain, nl_langinfo(CODESET)); }

std::string Formatted(const char* format, const std::string& first, const std::string& second) {
  std::array<char, 1024> text{};
  const int length = std::snprintf(text.data(), text.size(), format, first.c_str(), second.c_str());
  if (length < 0) return format;
  return {text.data(), std::min(static_cast<std::size_t>(length), text.size() - 1)};
}
