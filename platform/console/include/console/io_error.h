// SPDX-License-Identifier: MIT
// The pending input/output error: left by a failing operation, taken or checked later; and the
// DOS error numbers beside the system's.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum IoErrorCode : std::uint16_t {
  kNoIoError = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
};

enum class FileOperation : std::uint8_t { kOpen, kRead, kWrite, kSeek, kClose };

// The DOS error number for a failure with this errno.
std::uint16_t DosErrorFor(int error_number, FileOperation operation);
// The errno a DOS error stands for, when the failure itself gave none (a short read).
int TypicalCause(std::uint16_t code);

// The source line of a call, taken where the call is written. Like std::source_location, but
// built on the builtins that both GCC and Clang have, so every tool can read this header.
class SourcePlace {
 public:
  static constexpr SourcePlace Current(const char* file = __builtin_FILE(),
                                       unsigned line = __builtin_LINE()) {
    return SourcePlace(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr SourcePlace(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

// The error and what caused it, kept for the line that tells the user why in the Unix way.
struct IoErrorState {
  std::uint16_t pending = kNoIoError;
  int cause = 0;                // the errno behind the error; 0 when there was none
  std::array<char, 64> file{};  // the file's name, cut to fit and NUL-ended; empty when none
};

extern IoErrorState IoError;

// The first failure is the one reported: later failures while it is pending are its echoes.
void SetIoError(std::uint16_t code, int cause = 0, std::string_view file = {});
bool IoErrorPending();
std::uint16_t TakeIoError();
