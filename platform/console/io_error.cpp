// SPDX-License-Identifier: MIT
#include "platform/console/io_error.h"

#include <algorithm>

// One program-wide slot holds the error: SetIoError fills it only while it is empty, and
// TakeIoError hands over the code and empties it for the next failure.
IoErrorState IoError;

void SetIoError(std::uint16_t code, int cause, std::string_view file) {
  if (IoError.pending != kNoIoError) return;
  IoError = {};
  IoError.pending = code;
  IoError.cause = cause;
  // Cutting to 63 characters leaves the last zero as the terminator.
  file = file.substr(0, IoError.file.size() - 1);
  std::copy(file.begin(), file.end(), IoError.file.begin());
}

bool IoErrorPending() { return IoError.pending != kNoIoError; }

std::uint16_t TakeIoError() {
  const std::uint16_t code = IoError.pending;
  IoError = {};
  return code;
}
