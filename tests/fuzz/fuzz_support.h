// What the fuzz targets share: a check that stops the run with the input, the tests' reset of
// the program's state, and a private working directory for the program's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console/headless_backend.h"
#include "tests/support/program_state.h"

using Bytes = std::vector<std::uint8_t>;

// Aborts with the failed condition and its line, so that libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))

[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);

// While it lives, one temporary directory (made at the first use, emptied for each input,
// removed at exit) is the current directory; then the one before it is current again, so that
// libFuzzer reads its corpus and writes its findings where it was started.
class FuzzDirectory {
 public:
  FuzzDirectory();
  ~FuzzDirectory();
  FuzzDirectory(const FuzzDirectory&) = delete;
  FuzzDirectory& operator=(const FuzzDirectory&) = delete;

  static std::filesystem::path Path(const std::string& name);
};

// A missing file reads as no bytes; `exists` tells the two apart.
Bytes ReadFileBytes(const std::filesystem::path& path, bool* exists = nullptr);
void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);
