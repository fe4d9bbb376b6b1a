// SPDX-License-Identifier: MIT
#include "console/io_error.h"

#include <algorithm>
#include <array>
#include <cerrno>

// Keeps one program-wide I/O error and translates between errno values and DOS error codes. The
// first error set stays, with its cause and file name, until TakeIoError returns its code and
// clears the record; those set in between are dropped. Both directions search one table from the
// top, so its row order decides the way back.
IoErrorState IoError;

namespace {

struct ErrnoRow {
  int error_number;
  std::uint16_t dos_error;
};

// Errors that mean the same whatever the operation was. A DOS error's first row is the cause it
// stands for.
constexpr std::array kErrnoTable{
    ErrnoRow{ENOENT, kFileNotFound},       ErrnoRow{ENOTDIR, kPathNotFound},
    ErrnoRow{ENAMETOOLONG, kPathNotFound}, ErrnoRow{ELOOP, kPathNotFound},
    ErrnoRow{EMFILE, kTooManyOpenFiles},   ErrnoRow{ENFILE, kTooManyOpenFiles},
    ErrnoRow{EACCES, kAccessDenied},       ErrnoRow{EPERM, kAccessDenied},
    ErrnoRow{EROFS, kAccessDenied},        ErrnoRow{EISDIR, kAccessDenied},
    ErrnoRow{ETXTBSY, kAccessDenied},      ErrnoRow{EBADF, kFileNotOpen},
};

}  // namespace

std::uint16_t DosErrorFor(int error_number, FileOperation operation) {
  for (const auto& row : kErrnoTable) {
    if (row.error_number == error_number) return row.dos_error;
  }
  // Reached by causes without a row, such as EIO, where only the operation can pick the code.
  switch (operation) {
    case FileOperation::kOpen:
      return kAccessDenied;
    case FileOperation::kRead:
    case FileOperation::kSeek:
      return kDiskReadError;
    case FileOperation::kWrite:
    case FileOperation::kClose:
      return kDiskWriteError;
  }
  return kDiskWriteError;
}

int TypicalCause(std::uint16_t code) {
  for (const auto& row : kErrnoTable) {
    if (row.dos_error == code) return row.error_number;
  }
  // No row holds the disk errors, so they get their causes here.
  return code == kDiskReadError ? EIO : ENOSPC;
}

void SetIoError(std::uint16_t code, int cause, std::string_view file) {
  if (IoError.pending != kNoIoError) return;
  IoError = {};
  IoError.pending = code;
  IoError.cause = cause;
  // The last byte stays zero, as IoErrorMessage reads the name up to its terminator.
  file = file.substr(0, IoError.file.size() - 1);
  std::copy(file.begin(), file.end(), IoError.file.begin());
}

bool IoErrorPending() { return IoError.pending != kNoIoError; }

std::uint16_t TakeIoError() {
  const std::uint16_t code = IoError.pending;
  IoError = {};
  return code;
}
