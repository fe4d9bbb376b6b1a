// SPDX-License-Identifier: MIT
// A terminal type's compiled terminfo entry as a file: where libtinfo would find it, read
// without blocking, and checked whole before libtinfo sees a byte of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The longest entries libtinfo reads: the legacy format's, with 16-bit numbers, and the
// extended-number format's, with 32-bit ones.
inline constexpr std::size_t kLongestLegacyEntry = 4096;
inline constexpr std::size_t kLongestExtendedEntry = 32768;

// What is wrong with a compiled entry, in a few words; none when every part of it is what a
// compiled entry is: the header's magic and sizes, the names, booleans, numbers, string offsets
// each inside the string table and each string ended there, and the extended part likewise.
std::optional<std::string> EntryProblem(std::span<const std::uint8_t> entry);

// The environment values that decide where libtinfo looks (null where unset).
struct TerminfoPlaces {
  const char* terminfo = nullptr;
  const char* home = nullptr;
  const char* terminfo_dirs = nullptr;
};
TerminfoPlaces CurrentTerminfoPlaces();

// The directories libtinfo searches, in its order, as `infocmp -D` lists them: TERMINFO, then
// ~/.terminfo, then each of TERMINFO_DIRS (an empty one is /etc/terminfo), then /etc/terminfo,
// /lib/terminfo and /usr/share/terminfo; each once.
std::vector<std::string> TerminfoDirectories(const TerminfoPlaces& places);

struct TerminfoFile {
  enum class Status : std::uint8_t {
    kSound,    // `bytes` are the checked entry, read from `path`
    kMissing,  // no directory holds an entry of that name
    kBroken,   // `path` holds one that is no sound entry; `problem` says why
  };
  Status status = Status::kMissing;
  std::string directory;  // the one of the searched directories that holds it
  std::string path;
  std::string problem;
  // With kBroken: the system's error that kept the file from being read, or 0 when it was read.
  int error_number = 0;
  std::vector<std::uint8_t> bytes;
};

// The entry of terminal type `type` in the first of `directories` that holds one (under its
// first letter, or that letter's two hex digits). The file is opened without blocking and read
// only if it is a regular file no longer than the longest entry; a FIFO, a device or a
// directory in its place is broken, and so is a file that cannot be read.
TerminfoFile FindTerminfoFile(std::string_view type, std::span<const std::string> directories);
