// The pending input/output error: left by a failing operation, taken or checked later.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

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

struct IoErrorState {
  std::uint16_t pending = kNoIoError;
};

extern IoErrorState IoError;

// The first failure is the one reported: later failures while it is pending are its echoes.
void SetIoError(std::uint16_t code);
bool IoErrorPending();
std::uint16_t TakeIoError();

// With an error pending, ends the program with the error report. The place in the report names
// this call's source line, so the same failing check always gives the same place.
void CheckIoError(std::source_location where = std::source_location::current());

// "Runtime error 101 at 1A2B:0042." and a line end.
std::string RuntimeErrorReport(std::uint16_t code, std::source_location where);
