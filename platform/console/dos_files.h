// File services with DOS rules: record files, text files with CR LF, case-blind names, and
// failures left behind as the pending error instead of thrown.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/console/counted_string.h"

// An open file owns its descriptor: replacing or dropping the handle closes it unchecked.
// CloseFile is the close whose failure counts.
struct DosFile {
  DosFile() = default;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  bool open = false;  // a zero handle is a closed one
  bool written = false;
  int descriptor = 0;
  std::uint16_t record_size = 0;
  std::string name;  // as found in the directory, for the error's message
};

enum class FileOperation : std::uint8_t { kOpen, kRead, kWrite, kSeek, kClose };

// The DOS error number for a failure with this errno.
std::uint16_t DosErrorFor(int error_number, FileOperation operation);

// The name of the existing file in the current directory that matches `name` regardless of
// case, preferring an exact match; `name` itself when there is none.
std::string ResolveDosName(std::string_view name);

void OpenExisting(DosFile& file, std::string_view name, std::uint16_t record_size);
void CreateFile(DosFile& file, std::string_view name, std::uint16_t record_size);
void SeekRecord(DosFile& file, std::uint32_t record);
// A short read stores what it got and leaves error 100.
void ReadRecord(DosFile& file, std::span<std::uint8_t> record);
void WriteRecord(DosFile& file, std::span<const std::uint8_t> record);

void CreateTextFile(DosFile& file, std::string_view name);
void WriteTextLine(DosFile& file, const String255& text);

// Makes what was written durable before it closes.
void CloseFile(DosFile& file);
