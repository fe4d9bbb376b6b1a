// SPDX-License-Identifier: MIT
#include "console/program_end.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "console/cp866_glyphs.h"
#include "console/io_error.h"

namespace {

// Builds the last texts of the program and hands them to EndProgram, which does not return.
// ExitProgram takes its words from the shared Console screen. CheckIoError returns when no error
// is pending, and otherwise ends with the DOS code as exit code, a report of the place and a
// diagnostic with the cause. A cell of character 0 counts as blank throughout.
bool IsBlank(const Cell& cell) { return cell.character == glyph::kBlank || cell.character == 0; }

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
  // Folds the upper half into the lower, so all 32 bits affect the result.
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

}  // namespace

std::string IoErrorMessage(const IoErrorState& error) {
  std::string message = "vorn: ";
  const std::string_view file = error.file.data();
  if (!file.empty()) message.append(file).append(": ");
  // An error set without a cause gets the typical one for its DOS code.
  message.append(std::strerror(error.cause != 0 ? error.cause : TypicalCause(error.pending)));
  message.push_back('\n');
  return message;
}

std::string ScreenWords(const Screen& screen, std::uint8_t& attribute) {
  int last_row = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!IsBlank(screen.At(column, row))) last_row = row;
    }
  }
  std::string words;
  bool attribute_taken = false;
  for (int row = 1; row <= last_row; ++row) {
    int last_column = 0;
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (IsBlank(screen.At(column, row))) continue;
      last_column = column;
      // The first cell with text gives the attribute; a blank screen leaves the caller's value as
      // it was.
      if (!attribute_taken) attribute = screen.At(column, row).attribute;
      attribute_taken = true;
    }
    for (int column = 1; column <= last_column; ++column) {
      const std::uint8_t character = screen.At(column, row).character;
      words.push_back(static_cast<char>(character == 0 ? glyph::kBlank : character));
    }
    words.push_back('\n');
  }
  return words;
}

void ExitProgram(int exit_code) {
  Ending ending;
  ending.exit_code = exit_code;
  ending.words = ScreenWords(Console.screen, ending.attribute);
  EndProgram(ending);
}

std::string RuntimeErrorReport(std::uint16_t code, SourcePlace where) {
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error %03u at %04X:%04X.\n", unsigned{code},
                unsigned{FileNameHash(where.file_name())}, unsigned{where.line() & 0xFFFF});
  return report;
}

void CheckIoError(SourcePlace where) {
  if (!IoErrorPending()) return;
  // Read, not taken: TakeIoError would clear the cause and file that IoErrorMessage still needs.
  const std::uint16_t code = IoError.pending;
  EndProgram({.exit_code = code,
              .words = RuntimeErrorReport(code, where),
              .diagnostic = IoErrorMessage(IoError)});
}
