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

constexpr std::uint16_t kTextFileRecordSize = 1;

void Fail(const DosFile& file, int error_number, FileOperation operation) {
  SetIoError(DosErrorFor(error_number, operation), error_number, file.name);
}

bool RequireOpen(const DosFile& file) {
  if (file.open) return true;
  SetIoError(kFileNotOpen, EBADF, file.name);
  return false;
}

// Opened without waiting, so that a FIFO cannot hold the program; only then is its kind known.
// A FIFO or a socket is no file of records or lines: access denied.
int OpenWithoutBlocking(const DosFile& file, const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_RDWR | O_CLOEXEC | O_NONBLOCK, 0666);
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
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    // The cause a user can act on: this is a pipe, which a file of records or lines cannot be.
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

// "dir/" of "dir/name", "" of a bare name.
std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a chain of symbolic links ends at, or `path` itself when it is no link. A loop gives
// up after as many links as the system would follow; opening the result then fails.
std::string FollowLinks(std::string path) {
  constexpr int kMostLinks = 40;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::array<char, PATH_MAX> target;
    const ssize_t size = ::readlink(path.c_str(), target.data(), target.size());
    if (size < 0 || static_cast<std::size_t>(size) == target.size()) break;
    const std::string_view link(target.data(), static_cast<std::size_t>(size));
    std::string next = link.starts_with('/') ? std::string() : DirectoryOf(path);
    next += link;
    path = std::move(next);
  }
  return path;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A new file beside `target`, with the old file's permissions (or a new file's), to be renamed
// over it when closed.
void CreateBeside(DosFile& file, std::string name, const std::string& target,
                  const struct stat* old_file) {
  file.name = std::move(name);
  const std::string directory = DirectoryOf(target);
  // Hidden, so that a mailer watching the folder does not take it for a file to send.
  std::string temporary = directory + "." + target.substr(directory.size()) + ".XXXXXX";
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) {
    Fail(file, errno, FileOperation::kOpen);
    return;
  }
  if (old_file != nullptr) {
    // Only root may give a file away; anyone else keeps it as their own.
    [[maybe_unused]] const int kept = ::fchown(descriptor, old_file->st_uid, old_file->st_gid);
  }
  ::fchmod(descriptor, old_file != nullptr ? old_file->st_mode & 07777 : NewFileMode());
  file.open = true;
  file.written = true;
  file.descriptor = descriptor;
  file.record_size = kTextFileRecordSize;
  file.temporary = std::move(temporary);
  file.replaces = target;
}

// Devices such as /dev/full cannot be synced; that is not a failure of the data.
void Sync(const DosFile& file, int descriptor) {
  if (::fsync(descriptor) != 0 && errno != EINVAL && errno != EROFS) {
    Fail(file, errno, FileOperation::kClose);
  }
}

void SyncDirectoryOf(const DosFile& file, const std::string& path) {
  const std::string directory = DirectoryOf(path);
  const int descriptor =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  Sync(file, descriptor);
  ::close(descriptor);
}

// The old file is replaced only by a whole new one: after any failure it stays as it was.
void CloseReplacing(DosFile& file) {
  bool whole = !IoErrorPending();
  if (whole && ::fsync(file.descriptor) != 0) {
    Fail(file, errno, FileOperation::kClose);
    whole = false;
  }
  file.open = false;
  if (::close(file.descriptor) != 0 && whole && errno != EINTR) {
    Fail(file, errno, FileOperation::kClose);
    whole = false;
  }
  if (whole && ::rename(file.temporary.c_str(), file.replaces.c_str()) != 0) {
    Fail(file, errno, FileOperation::kClose);
    whole = false;
  }
  if (whole) {
    SyncDirectoryOf(file, file.replaces);
  } else {
    ::unlink(file.temporary.c_str());
  }
  file = {};
}

// Writes all of `bytes`, going on after partial writes; false (with the error set) otherwise.
bool WriteAll(DosFile& file, std::span<const std::uint8_t> bytes) {
  file.written = true;
  while (!bytes.empty()) {
    const ssize_t count = ::write(file.descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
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
  temporary = std::exchange(other.temporary, {});
  replaces = std::exchange(other.replaces, {});
  return *this;
}

DosFile::~DosFile() { Drop(); }

// A file dropped before it was closed replaces nothing.
void DosFile::Drop() noexcept {
  if (!open) return;
  ::close(descriptor);
  if (!temporary.empty()) ::unlink(temporary.c_str());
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
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      Fail(file, errno, FileOperation::kRead);
      return;
    }
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  if (got < record.size()) SetIoError(kDiskReadError, 0, file.name);
}

void WriteRecord(DosFile& file, std::span<const std::uint8_t> record) {
  if (!RequireOpen(file)) return;
  WriteAll(file, record);
}

void CreateTextFile(DosFile& file, std::string_view name) {
  file = {};
  if (IoErrorPending()) return;
  std::string found = ResolveDosName(name);
  const std::string target = FollowLinks(found);
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      file.name = std::move(found);
      Fail(file, errno, FileOperation::kOpen);
      return;
    }
    CreateBeside(file, std::move(found), target, nullptr);
  } else if (S_ISREG(status.st_mode)) {
    CreateBeside(file, std::move(found), target, &status);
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
  WriteAll(file, std::span(line).first(size));
}

void CloseFile(DosFile& file) {
  if (!RequireOpen(file)) return;
  if (!file.replaces.empty()) {
    CloseReplacing(file);
    return;
  }
  if (file.written) Sync(file, file.descriptor);
  file.open = false;
  if (::close(file.descriptor) != 0 && file.written && errno != EINTR) {
    Fail(file, errno, FileOperation::kClose);
  }
  file = {};
}
