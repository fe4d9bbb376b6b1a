// SPDX-License-Identifier: MIT
// What the fuzz targets share: a check that stops the run with the input, a reader that takes
// the input apart, the tests' reset of the program's state, and a private working directory for
// the program's files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "doubles/headless_backend.h"
#include "support/program_state.h"

using Bytes = std::vector<std::uint8_t>;

// Aborts with the failed condition and its line, so that libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))

[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);

// The fuzzer's input, taken from the front; once it has run out every byte reads as 0.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  bool Empty() const { return data_.empty(); }
  std::uint8_t Byte() {
    if (data_.empty()) return 0;
    const std::uint8_t byte = data_.front();
    data_ = data_.subspan(1);
    return byte;
  }
  Bytes Consume(std::size_t count) {
    count = std::min(count, data_.size());
    Bytes taken(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(count));
    data_ = data_.subspan(count);
    return taken;
  }

 private:
  std::span<const std::uint8_t> data_;
};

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
