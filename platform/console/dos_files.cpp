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

constexpr std::uint16_t kTextFileRecordSize = 1;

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

// The one hidden name a save writes beside `target` before renaming it over it, so that what a
// save killed before its rename left is taken over by the next. Hidden, so that a mailer
// watching the folder does not take it for a file to send.
std::string HiddenBeside(const std::string& target) {
  const std::string directory = DirectoryOf(target);
  return directory + "." + target.substr(directory.size()) + ".tmp";
}

// An unnamed file in the target's directory where the file system makes them (it is linked in
// only once written whole), else the hidden name made afresh.
int MakeTemporary(const std::string& target, bool& unnamed) {
  const std::string directory = DirectoryOf(target);
  const std::string hidden = HiddenBeside(target);
  ::unlink(hidden.c_str());
  int descriptor = -1;
  // It is linked in through /proc, which a chroot may lack.
  if (::access("/proc/self/fd", X_OK) == 0) {
    descriptor =
        ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  }
  unnamed = descriptor >= 0;
  if (!unnamed) {
    descriptor = ::open(hidden.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  return descriptor;
}

bool LinkIn(int descriptor, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The new file takes the old one's owner, group and mode (a new file's mode where there was
// none); false when any of them cannot be kept, as only root may give a file away.
bool KeepAttributes(int descriptor, const struct stat* old_file) {
  if (old_file == nullptr) return ::fchmod(descriptor, NewFileMode()) == 0;
  struct stat made {};
  if (::fstat(descriptor, &made) != 0) return false;
  const bool same_owner = made.st_uid == old_file->st_uid && made.st_gid == old_file->st_gid;
  if (!same_owner && ::fchown(descriptor, old_file->st_uid, old_file->st_gid) != 0) return false;
  // A set-group-ID bit is dropped silently for a group the user is not in.
  const mode_t mode = old_file->st_mode & 07777;
  return ::fchmod(descriptor, mode) == 0 && ::fstat(descriptor, &made) == 0 &&
         (made.st_mode & 07777) == mode;
}

// A new file beside `target`, to be renamed over it when closed whole; false, with nothing
// left behind, when it cannot be made as the old file was.
bool CreateBeside(DosFile& file, const std::string& target, const struct stat* old_file) {
  bool unnamed = false;
  const int descriptor = MakeTemporary(target, unnamed);
  if (descriptor < 0) return false;
  if (!KeepAttributes(descriptor, old_file)) {
    ::close(descriptor);
    if (!unnamed) ::unlink(HiddenBeside(target).c_str());
    return false;
  }
  file.open = true;
  file.written = true;
  file.descriptor = descriptor;
  file.record_size = kTextFileRecordSize;
  file.temporary = HiddenBeside(target);
  file.unnamed = unnamed;
  file.replaces = target;
  return true;
}

// Emptied and written where it is, as the PC wrote every file.
void WriteInPlace(DosFile& file, int descriptor) {
  if (::ftruncate(descriptor, 0) != 0) {
    Fail(file, errno, FileOperation::kOpen);
    ::close(descriptor);
    return;
  }
  file.open = true;
  file.written = true;
  file.descriptor = descriptor;
  file.record_size = kTextFileRecordSize;
}

// Replaced by a whole new file where nothing about it changes but its contents; written in place
// when it has other links, or its owner, group or mode cannot be kept, or no new file can be
// made beside it. One that its permissions keep the user from writing is access denied, and
// stays as it was.
void ReplaceRegular(DosFile& file, const std::string& target, const struct stat& old_file) {
  const int in_place = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (in_place < 0) {
    Fail(file, errno, FileOperation::kOpen);
    return;
  }
  if (old_file.st_nlink == 1 && CreateBeside(file, target, &old_file)) {
    ::close(in_place);
    return;
  }
  WriteInPlace(file, in_place);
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
  if (whole && file.unnamed) {
    whole = LinkIn(file.descriptor, file.temporary);
    if (!whole) Fail(file, errno, FileOperation::kClose);
    file.unnamed = !whole;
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
  } else if (!file.unnamed) {
    ::unlink(file.temporary.c_str());
  }
  file = {};
}

// Writes all of `bytes`, going on after partial writes; false (with the error set) otherwise.
bool WriteAll(DosFile& file, std::span<const std::uint8_t> bytes) {
  file.written = true;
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
  temporary = std::exchange(other.temporary, {});
  unnamed = std::exchange(other.unnamed, false);
  replaces = std::exchange(other.replaces, {});
  return *this;
}

DosFile::~DosFile() { Drop(); }

// A file dropped before it was closed replaces nothing.
void DosFile::Drop() noexcept {
  if (!open) return;
  ::close(descriptor);
  if (!temporary.empty() && !unnamed) ::unlink(temporary.c_str());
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

void WriteRecord(DosFile& file, std::span<const std::uint8_t> record) {
  if (!RequireOpen(file)) return;
  WriteAll(file, record);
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
    } else if (!CreateBeside(file, target, nullptr)) {
      // The directory takes no new files, or not as this one must be: the PC's way, in place.
      Open(file, std::move(found), target, O_CREAT | O_TRUNC, kTextFileRecordSize);
      if (file.open) file.written = true;
    }
  } else if (S_ISREG(status.st_mode)) {
    ReplaceRegular(file, target, status);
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
