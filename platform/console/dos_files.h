// SPDX-License-Identifier: MIT
// File services with DOS rules: record files, text files with CR LF, case-blind names, and
// failures left behind as the pending error instead of thrown.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/console/careful_save.h"
#include "platform/console/counted_string.h"

// A text file is a file of one-byte records.
inline constexpr std::uint16_t kTextFileRecordSize = 1;

// An open file owns its descriptor: replacing or dropping the handle closes it unchecked (and
// removes the new file of a replacement). CloseFile is the close whose failure counts.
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
  TextSave save;     // of a text file saved carefully

 private:
  void Drop() noexcept;
};

enum class FileOperation : std::uint8_t { kOpen, kRead, kWrite, kSeek, kClose };

// The DOS error number for a failure with this errno.
std::uint16_t DosErrorFor(int error_number, FileOperation operation);

// The name of the existing file in the current directory that matches `name` regardless of
// case, preferring an exact match; `name` itself when there is none.
std::string ResolveDosName(std::string_view name);

// A FIFO, a socket or a terminal is refused as access denied, so that no file operation can block
// for good. A read or a write that a signal cuts short ends the program if the signal ends it.
void OpenExisting(DosFile& file, std::string_view name, std::uint16_t record_size);
// With an error pending, creates and truncates nothing.
void CreateFile(DosFile& file, std::string_view name, std::uint16_t record_size);
void SeekRecord(DosFile& file, std::uint32_t record);
// A short read stores what it got and leaves error 100.
void ReadRecord(DosFile& file, std::span<std::uint8_t> record);
// A write that fails part way puts back what was there: the file holds the old record or the new.
void WriteRecord(DosFile& file, std::span<const std::uint8_t> record);

// With an error pending, creates and truncates nothing. A regular file (or none) is written
// beside itself and replaces the old one only when closed whole, where nothing about the file
// changes but its contents; through a symbolic link, the file it names is replaced. It is
// written in place when it has other links, its owner, group or mode cannot be kept, or no new
// file can be made beside it: then it is cut to its new length only once written whole, and a
// failed write puts its old bytes back. Devices are written in place as they are. A file that
// may not be written is access denied.
void CreateTextFile(DosFile& file, std::string_view name);
void WriteTextLine(DosFile& file, const String255& text);

// Makes what was written durable before it closes.
void CloseFile(DosFile& file);
// fsync, where devices such as /dev/full that cannot be synced are no failure of the data.
void SyncDescriptor(const DosFile& file, int descriptor);
