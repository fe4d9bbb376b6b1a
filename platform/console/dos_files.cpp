// SPDX-License-Identifier: MIT
#include "console/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "console/console.h"
#include "console/io_error.h"
#include "console/overwrite_journal.h"
#include "descriptor_io.h"

namespace {

void Fail(const DosFile& file, int error_number, FileOperation operation) {
  SetIoError(DosErrorFor(error_number, operation), error_number, file.name);
}

bool RequireOpen(const DosFile& file) {
  if (file.open) return true;
  SetIoError(kFileNotOpen, EBADF, file.name);
  return false;
}

// A FIFO, a socket or a terminal is no file of records or lines: a read from one could wait for
// good.
bool IsStream(int descriptor, const struct stat& status) {
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ||
         (S_ISCHR(status.st_mode) && ::isatty(descriptor) != 0);
}

// Opened without waiting, so that a FIFO cannot hold the program, and never as the controlling
// terminal; only then is its kind known. A stream is access denied.
int OpenWithoutBlocking(const DosFile& file, const std::string& path, int flags) {
  const int descriptor =
      ::open(path.c_str(), flags | O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (descriptor < 0) {
    Fail(file, errno, FileOperation::kOpen);
    return -1;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    Fail(file, errno, FileOperation::kOpen);
    ::close(descriptor);
    return -1;
  }
  if (IsStream(descriptor, status)) {
    // The cause a user can act on: this cannot seek, as a file of records or lines must.
    SetIoError(kAccessDenied, ESPIPE, file.name);
    ::close(descriptor);
    return -1;
  }
  // Files and devices are then used as they always were.
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

// `name` as the user knows it, for the error's message; `path` is where it is opened.
void Open(DosFile& file, std::string name, const std::string& path, int flags,
          std::uint16_t record_size) {
  file = {};
  file.name = std::move(name);
  const int descriptor = OpenWithoutBlocking(file, path, flags);
  if (descriptor < 0) return;
  file.open = true;
  file.descriptor = descriptor;
  file.record_size = record_size;
}

// Writes all of `bytes`, keeping what they overwrite where asked; false (with the error set)
// otherwise.
bool WriteAll(DosFile& file, std::span<const std::uint8_t> bytes, OverwrittenBytes* overwritten) {
  file.written = true;
  if (overwritten != nullptr && !KeepOverwritten(file.descriptor, *overwritten, bytes.size())) {
    Fail(file, errno, FileOperation::kWrite);
    return false;
  }
  if (WriteWhole(file.descriptor, bytes, ActOnSignals)) return true;
  Fail(file, errno, FileOperation::kWrite);
  return false;
}

// A careful save's descriptor taken into the handle; false, the handle untouched, when there is
// none.
bool TakeSave(DosFile& file, int descriptor, TextSave& save, std::uint16_t record_size) {
  if (descriptor < 0) return false;
  file.open = true;
  file.written = true;
  file.descriptor = descriptor;
  file.record_size = record_size;
  file.save = std::move(save);
  return true;
}

void Report(const SaveOutcome& outcome) {
  if (!outcome.failed) return;
  SetIoError(DosErrorFor(outcome.error_number, FileOperation::kClose), outcome.error_number,
             outcome.name);
}

// Devices such as /dev/full cannot be synced; that is not a failure of the data.
void SyncDescriptor(const DosFile& file) {
  if (const int error_number = SyncFailure(file.descriptor)) {
    Fail(file, error_number, FileOperation::kClose);
  }
}

void FinishCarefulSave(DosFile& file) {
  file.open = false;
  Report(FinishSave(file.name, file.descriptor, std::exchange(file.save, {}), !IoErrorPending()));
  file = {};
}

}  // namespace

// A new handle holds nothing to drop, so moving into it is the move assignment.
DosFile::DosFile(DosFile&& other) noexcept { *this = std::move(other); }

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this == &other) return *this;
  Drop();
  open = std::exchange(other.open, false);
  written = std::exchange(other.written, false);
  descriptor = std::exchange(other.descriptor, 0);
  record_size = std::exchange(other.record_size, 0);
  name = std::move(other.name);
  save = std::exchange(other.save, {});
  return *this;
}

DosFile::~DosFile() { Drop(); }

// A file dropped before it was closed replaces nothing.
void DosFile::Drop() noexcept {
  if (!open) return;
  if (SavingCarefully(save)) {
    AbandonSave(descriptor, save);
  } else {
    ::close(descriptor);
  }
}

void OpenExisting(DosFile& file, std::string_view name, std::uint16_t record_size) {
  std::string found = ResolveDosName(name);
  Open(file, found, found, 0, record_size);
}

void CreateFile(DosFile& file, std::string_view name, std::uint16_t record_size) {
  file = {};
  if (IoErrorPending()) return;
  std::string found = ResolveDosName(name);
  Open(file, found, found, O_CREAT | O_TRUNC, record_size);
  if (file.open) file.written = true;
}

void SeekRecord(DosFile& file, std::uint32_t record) {
  if (!RequireOpen(file)) return;
  const off_t offset = static_cast<off_t>(record) * file.record_size;
  if (::lseek(file.descriptor, offset, SEEK_SET) < 0) Fail(file, errno, FileOperation::kSeek);
}

void ReadRecord(DosFile& file, std::span<std::uint8_t> record) {
  if (!RequireOpen(file)) return;
  const ssize_t got = ReadUpTo(file.descriptor, record, ActOnSignals);
  if (got < 0) {
    Fail(file, errno, FileOperation::kRead);
    return;
  }
  if (static_cast<std::size_t>(got) < record.size()) SetIoError(kDiskReadError, 0, file.name);
}

void WriteRecord(DosFile& file, std::span<const std::uint8_t> record) {
  if (!RequireOpen(file)) return;
  if (file.save.in_place) {
    file.written = true;
    GatherInPlace(file.save, file.descriptor, record);
    return;
  }
  OverwrittenBytes overwritten;
  StartKeeping(file.descriptor, overwritten);
  if (!WriteAll(file, record, &overwritten)) PutBackOverwritten(file.descriptor, overwritten);
}

void CreateTextFile(DosFile& file, std::string_view name) {
  file = {};
  if (IoErrorPending()) return;
  std::string found = ResolveDosName(name);
  const std::string target = FollowLinks(found);
  file.name = found;
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      Fail(file, errno, FileOperation::kOpen);
    } else if (TextSave save;
               !TakeSave(file, CreateBeside(target, save), save, kTextFileRecordSize)) {
      // The directory takes no new files, or not as this one must be: the PC's way, in place.
      Open(file, std::move(found), target, O_CREAT | O_TRUNC, kTextFileRecordSize);
      if (file.open) file.written = true;
    }
  } else if (S_ISREG(status.st_mode)) {
    TextSave save;
    const int descriptor = StartReplacing(target, status, save);
    if (!TakeSave(file, descriptor, save, kTextFileRecordSize))
      Fail(file, errno, FileOperation::kOpen);
  } else {
    // A device takes its lines where it is, and fails where it is (a full disk stays 101).
    Open(file, std::move(found), target, O_CREAT | O_TRUNC, kTextFileRecordSize);
    if (file.open) file.written = true;
  }
}

void WriteTextLine(DosFile& file, const String255& text) {
  if (IoErrorPending()) return;
  if (!RequireOpen(file)) return;
  std::array<std::uint8_t, 257> line{};
  std::size_t size = 0;
  for (std::uint8_t byte : text) line[size++] = byte;
  line[size++] = 0x0D;
  line[size++] = 0x0A;
  if (file.save.in_place) {
    file.written = true;
    GatherInPlace(file.save, file.descriptor, std::span(line).first(size));
  } else {
    WriteAll(file, std::span(line).first(size), nullptr);
  }
}

void CloseFile(DosFile& file) {
  if (!RequireOpen(file)) return;
  if (SavingCarefully(file.save)) {
    FinishCarefulSave(file);
    return;
  }
  if (file.written) SyncDescriptor(file);
  file.open = false;
  if (!CloseWhole(file.descriptor) && file.written) Fail(file, errno, FileOperation::kClose);
  file = {};
}

void ReplaceRecordFile(DosFile& file, std::string_view name, std::uint16_t record_size) {
  CloseFile(file);
  if (IoErrorPending()) return;
  const std::string found = ResolveDosName(name);
  const std::string target = FollowLinks(found);
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) {
    // Gone since the start: made anew, beside where it can be.
    if (TextSave save;
        errno == ENOENT && TakeSave(file, CreateBeside(target, save), save, record_size)) {
      file.name = found;
    } else if (errno == ENOENT) {
      CreateFile(file, name, record_size);
    } else {
      Fail(file, errno, FileOperation::kOpen);
    }
    return;
  }
  // A device takes its record where it is, as it always did.
  if (!S_ISREG(status.st_mode)) {
    OpenExisting(file, name, record_size);
    return;
  }
  file.name = found;
  TextSave save;
  const int descriptor = StartReplacingRecords(target, status, record_size, save);
  if (!TakeSave(file, descriptor, save, record_size)) Fail(file, errno, FileOperation::kOpen);
}

void PutHeldBackInPlace(SaveLock& lock) { Report(PutHeldSavesInPlace(lock)); }

void RemoveSaveLeftovers(std::string_view name) {
  RemoveLeftoversOf(FollowLinks(ResolveDosName(name)));
}
