// SPDX-License-Identifier: MIT
#include "platform/console/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/console/console.h"
#include "platform/console/io_error.h"

namespace {

struct ErrnoRow {
  int error_number;
  std::uint16_t dos_error;
};

// Errors that mean the same whatever the operation was.
constexpr std::array kErrnoTable{
    ErrnoRow{ENOENT, kFileNotFound},       ErrnoRow{ENOTDIR, kPathNotFound},
    ErrnoRow{ENAMETOOLONG, kPathNotFound}, ErrnoRow{ELOOP, kPathNotFound},
    ErrnoRow{EMFILE, kTooManyOpenFiles},   ErrnoRow{ENFILE, kTooManyOpenFiles},
    ErrnoRow{EACCES, kAccessDenied},       ErrnoRow{EPERM, kAccessDenied},
    ErrnoRow{EROFS, kAccessDenied},        ErrnoRow{EISDIR, kAccessDenied},
    ErrnoRow{ETXTBSY, kAccessDenied},      ErrnoRow{EBADF, kFileNotOpen},
};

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

// Writes all of `bytes`, going on after partial writes, keeping what they overwrite where asked;
// false (with the error set) otherwise.
bool WriteAll(DosFile& file, std::span<const std::uint8_t> bytes, OverwrittenBytes* overwritten) {
  file.written = true;
  if (overwritten != nullptr && !KeepOverwritten(file.descriptor, *overwritten, bytes.size())) {
    Fail(file, errno, FileOperation::kWrite);
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t count = ::write(file.descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      ActOnSignals();
      continue;
    }
    if (count <= 0) {
      Fail(file, count < 0 ? errno : ENOSPC, FileOperation::kWrite);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return true;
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
  if (SavingCarefully(*this)) {
    AbandonTextSave(*this);
  } else {
    ::close(descriptor);
  }
}

std::uint16_t DosErrorFor(int error_number, FileOperation operation) {
  for (const auto& row : kErrnoTable) {
    if (row.error_number == error_number) return row.dos_error;
  }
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

std::string ResolveDosName(std::string_view name) {
  std::string wanted(name);
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir("."), ::closedir);
  if (!directory) return wanted;
  std::string match;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view candidate = entry->d_name;
    if (candidate == wanted) return wanted;
    // Of several case variants, the first in byte order, so that the choice never varies.
    if (::strcasecmp(entry->d_name, wanted.c_str()) == 0 && (match.empty() || candidate < match)) {
      match = candidate;
    }
  }
  return match.empty() ? wanted : match;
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
  std::size_t got = 0;
  while (got < record.size()) {
    const ssize_t count = ::read(file.descriptor, record.data() + got, record.size() - got);
    if (count < 0 && errno == EINTR) {
      ActOnSignals();
      continue;
    }
    if (count < 0) {
      Fail(file, errno, FileOperation::kRead);
      return;
    }
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  if (got < record.size()) SetIoError(kDiskReadError, 0, file.name);
}

namespace {

// A save in place gathers what is written, for its one write at the close.
void Gather(DosFile& file, std::span<const std::uint8_t> bytes) {
  file.written = true;
  TextSave& save = file.save;
  if (save.pending.empty()) save.start = ::lseek(file.descriptor, 0, SEEK_CUR);
  save.pending.insert(save.pending.end(), bytes.begin(), bytes.end());
}

}  // namespace

void WriteRecord(DosFile& file, std::span<const std::uint8_t> record) {
  if (!RequireOpen(file)) return;
  if (file.save.in_place) {
    Gather(file, record);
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
    } else if (!CreateBeside(file, target)) {
      // The directory takes no new files, or not as this one must be: the PC's way, in place.
      Open(file, std::move(found), target, O_CREAT | O_TRUNC, kTextFileRecordSize);
      if (file.open) file.written = true;
    }
  } else if (S_ISREG(status.st_mode)) {
    StartReplacing(file, target, status);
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
    Gather(file, std::span(line).first(size));
  } else {
    WriteAll(file, std::span(line).first(size), nullptr);
  }
}

// Devices such as /dev/full cannot be synced; that is not a failure of the data.
void SyncDescriptor(const DosFile& file, int descriptor) {
  if (::fsync(descriptor) != 0 && errno != EINVAL && errno != EROFS) {
    Fail(file, errno, FileOperation::kClose);
  }
}

void CloseFile(DosFile& file) {
  if (!RequireOpen(file)) return;
  if (SavingCarefully(file)) {
    FinishTextSave(file);
    return;
  }
  if (file.written) SyncDescriptor(file, file.descriptor);
  file.open = false;
  if (::close(file.descriptor) != 0 && file.written && errno != EINTR) {
    Fail(file, errno, FileOperation::kClose);
  }
  file = {};
}
