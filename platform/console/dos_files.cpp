#include "platform/console/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

void Open(DosFile& file, std::string_view name, int flags, std::uint16_t record_size) {
  file = {};
  file.name = ResolveDosName(name);
  const int descriptor = ::open(file.name.c_str(), flags | O_RDWR | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    Fail(file, errno, FileOperation::kOpen);
    return;
  }
  file.open = true;
  file.descriptor = descriptor;
  file.record_size = record_size;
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

DosFile::DosFile(DosFile&& other) noexcept
    : open(std::exchange(other.open, false)),
      written(std::exchange(other.written, false)),
      descriptor(std::exchange(other.descriptor, 0)),
      record_size(std::exchange(other.record_size, 0)),
      name(std::move(other.name)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this == &other) return *this;
  if (open) ::close(descriptor);
  open = std::exchange(other.open, false);
  written = std::exchange(other.written, false);
  descriptor = std::exchange(other.descriptor, 0);
  record_size = std::exchange(other.record_size, 0);
  name = std::move(other.name);
  return *this;
}

DosFile::~DosFile() {
  if (open) ::close(descriptor);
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
  Open(file, name, 0, record_size);
}

void CreateFile(DosFile& file, std::string_view name, std::uint16_t record_size) {
  Open(file, name, O_CREAT | O_TRUNC, record_size);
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
  CreateFile(file, name, kTextFileRecordSize);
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
  // Devices such as /dev/full cannot be synced; that is not a failure of the data.
  if (file.written && ::fsync(file.descriptor) != 0 && errno != EINVAL && errno != EROFS) {
    Fail(file, errno, FileOperation::kClose);
  }
  file.open = false;
  if (::close(file.descriptor) != 0 && file.written && errno != EINTR) {
    Fail(file, errno, FileOperation::kClose);
  }
  file = {};
}
