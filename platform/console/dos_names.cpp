// SPDX-License-Identifier: MIT
#include "console/dos_names.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <memory>
#include <utility>

std::string ResolveDosName(std::string_view name) {
  std::string wanted(name);
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir("."), ::closedir);
  if (!directory) return wanted;
  std::string match;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view candidate = entry->d_name;
    if (candidate == wanted) return wanted;
    // Of several case variants, the first in byte order, so that the choice never varies.
    if (::strcasecmp(entry->d_name, wanted.c_str()) == 0 && (match.empty() || candidate < match)) {
      match = candidate;
    }
  }
  return match.empty() ? wanted : match;
}

std::string FollowLinks(std::string path) {
  // A loop gives up after as many links as the system would follow; opening the result fails.
  constexpr int kMostLinks = 40;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::array<char, PATH_MAX> target;
    const ssize_t size = ::readlink(path.c_str(), target.data(), target.size());
    if (size < 0 || static_cast<std::size_t>(size) == target.size()) break;
    const std::string_view link(target.data(), static_cast<std::size_t>(size));
    std::string next = link.starts_with('/') ? std::string() : DirectoryOf(path);
    next += link;
    path = std::move(next);
  }
  return path;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
