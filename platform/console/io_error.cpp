#include "platform/console/io_error.h"

#include <cstdio>
#include <string_view>

#include "platform/console/program_end.h"

IoErrorState IoError;

namespace {

// A 16-bit FNV-1a of the source file's own name, not its path, so that every build of the same
// source reports the same place.
std::uint16_t FileNameHash(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (char byte : path) {
    hash ^= static_cast<std::uint8_t>(byte);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

}  // namespace

void SetIoError(std::uint16_t code) {
  if (IoError.pending == kNoIoError) IoError.pending = code;
}

bool IoErrorPending() { return IoError.pending != kNoIoError; }

std::uint16_t TakeIoError() {
  const std::uint16_t code = IoError.pending;
  IoError.pending = kNoIoError;
  return code;
}

std::string RuntimeErrorReport(std::uint16_t code, SourcePlace where) {
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error %03u at %04X:%04X.\n", unsigned{code},
                unsigned{FileNameHash(where.file_name())}, unsigned{where.line() & 0xFFFF});
  return report;
}

void CheckIoError(SourcePlace where) {
  if (!IoErrorPending()) return;
  const std::uint16_t code = IoError.pending;
  EndProgram({.exit_code = code, .words = RuntimeErrorReport(code, where)});
}
