// SPDX-License-Identifier: MIT
// Where a DOS file name leads: the directory's own spelling of it, found regardless of case, and
// the file a chain of symbolic links ends at.
#pragma once

#include <string>
#include <string_view>

// The name of the existing file in the current directory that matches `name` regardless of
// case, preferring an exact match; `name` itself when there is none.
std::string ResolveDosName(std::string_view name);

// The file a chain of symbolic links ends at, or `path` itself when it is no link.
std::string FollowLinks(std::string path);

// "dir/" of "dir/name", "" of a bare name.
std::string DirectoryOf(const std::string& path);
