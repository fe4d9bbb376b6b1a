// SPDX-License-Identifier: MIT
// File services with DOS rules: record files, text files with CR LF, case-blind names, files
// saved carefully, and failures left behind as the pending error instead of thrown.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/careful_save.h"
#include "console/counted_string.h"
#include "console/dos_names.h"  // how the names these services take are found

class SaveLock;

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

// Opens `file` to save the record file `name` (links followed) anew: a new file beside it that
// carries what lies after the first `record_size` bytes, where nothing about it but its contents
// would change, else the file itself in place. `file` is the handle opened at start, closed
// first.
void ReplaceRecordFile(DosFile& file, std::string_view name, std::uint16_t record_size);
// The saves held back since HoldBackSaves put in place under `lock`, the first failure left as
// the pending error.
void PutHeldBackInPlace(SaveLock& lock);
// Removes the hidden files that saves of `name` killed before their rename left. Only the holder
// of the save's lock may: another saver's file may be on its way.
void RemoveSaveLeftovers(std::string_view name);
