#include "platform/console/io_error.h"

IoErrorState IoError;

void SetIoError(std::uint16_t code) {
  if (IoError.pending == kNoIoError) IoError.pending = code;
}

bool IoErrorPending() { return IoError.pending != kNoIoError; }

std::uint16_t TakeIoError() {
  const std::uint16_t code = IoError.pending;
  IoError.pending = kNoIoError;
  return code;
}
