// SPDX-License-Identifier: MIT
// Compiled terminfo entries damaged in one place each, made from real ones of this system: the
// header, the names, the flags, the numbers, the string offsets and table, the extended part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using EntryBytes = std::vector<std::uint8_t>;

// The compiled entry of `type` from the system's terminfo directories; empty where none is.
EntryBytes SystemEntry(const std::string& type);

struct DamagedEntry {
  const char* name;
  EntryBytes bytes;
  const char* problem;  // what the check says of it
};

// One entry per damage, from xterm-256color (the extended-number format, with an extended part)
// and vt100 (the legacy format); empty if the system lacks either.
std::vector<DamagedEntry> DamagedEntries();
