// SPDX-License-Identifier: MIT
#include "platform/console/careful_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <span>
#include <utility>

#include "platform/console/dos_files.h"
#include "platform/console/io_error.h"
#include "platform/console/save_lock.h"

CarefulSaveSettings CarefulSave;

namespace {

// The hidden names are ".NAME.XXXXXX.tmp": hidden, so that a mailer watching the folder does not
// take one for a file to send, and one of each save's own, so that no save takes another's.
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kUniqueLetters = 6;
constexpr std::string_view kHiddenEnd = ".tmp";
constexpr int kNameTries = 100;

void Fail(const DosFile& file, int error_number, FileOperation operation) {
  SetIoError(DosErrorFor(error_number, operation), error_number, file.name);
}

// "dir/" of "dir/name", "" of a bare name.
std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderToOpen(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  return directory.empty() ? "." : directory;
}

std::string HiddenPrefix(const std::string& target) {
  const std::string directory = DirectoryOf(target);
  return directory + "." + target.substr(directory.size()) + ".";
}

std::uint64_t RandomBits() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) {
    return bits;
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<std::uint64_t>(now.tv_nsec) << 24) ^ static_cast<std::uint64_t>(now.tv_sec) ^
         (static_cast<std::uint64_t>(::getpid()) << 44);
}

std::string UniqueHiddenName(const std::string& target) {
  std::uint64_t bits = RandomBits();
  std::string name = HiddenPrefix(target);
  for (std::size_t letter = 0; letter < kUniqueLetters; ++letter) {
    name.push_back(kLetters[bits % kLetters.size()]);
    bits /= kLetters.size();
  }
  name += kHiddenEnd;
  return name;
}

// Tries `make` with fresh hidden names while the name is taken; -1 (errno set) otherwise.
template <typename Make>
int WithUniqueName(const std::string& target, std::string& name, Make make) {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    name = UniqueHiddenName(target);
    const int result = make(name);
    if (result >= 0 || errno != EEXIST) return result;
  }
  return -1;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool LinkingByNameWorks() { return ::access(CarefulSave.descriptor_folder, X_OK) == 0; }

// An unnamed file in the target's directory where the file system makes them and it can be
// linked in (it is, only once written whole), else a file of a hidden name of its own.
int MakeTemporary(const std::string& target, TextSave& save) {
  int descriptor = -1;
  if (LinkingByNameWorks()) {
    descriptor = ::open(FolderToOpen(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  }
  save.unnamed = descriptor >= 0;
  if (!save.unnamed) {
    descriptor = WithUniqueName(target, save.temporary, [](const std::string& name) {
      return ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
  }
  return descriptor;
}

bool LinkIn(int descriptor, TextSave& save) {
  const std::string self =
      std::string(CarefulSave.descriptor_folder) + "/" + std::to_string(descriptor);
  return WithUniqueName(save.replaces, save.temporary, [&self](const std::string& name) {
           return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
         }) == 0;
}

// Whether the hidden name still names the file this save made, and not one another put there.
bool StillOurs(const TextSave& save) {
  struct stat named {};
  return ::lstat(save.temporary.c_str(), &named) == 0 && named.st_dev == save.device &&
         named.st_ino == save.inode;
}

void RemoveIfOurs(const TextSave& save) {
  if (!save.unnamed && !save.temporary.empty() && StillOurs(save)) {
    ::unlink(save.temporary.c_str());
  }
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

void TakeDescriptor(DosFile& file, int descriptor) {
  file.open = true;
  file.written = true;
  file.descriptor = descriptor;
  file.record_size = kTextFileRecordSize;
}

// A new file beside `target`, to be renamed over it when closed whole; false, with nothing
// left behind, when it cannot be made as the old file was.
bool MakeBeside(DosFile& file, const std::string& target, const struct stat* old_file) {
  TextSave save;
  save.replaces = target;
  const int descriptor = MakeTemporary(target, save);
  if (descriptor < 0) return false;
  struct stat made {};
  if (!KeepAttributes(descriptor, old_file) || ::fstat(descriptor, &made) != 0) {
    ::close(descriptor);
    if (!save.unnamed) ::unlink(save.temporary.c_str());
    return false;
  }
  save.device = made.st_dev;
  save.inode = made.st_ino;
  TakeDescriptor(file, descriptor);
  file.save = std::move(save);
  return true;
}

// The PC wrote every file where it lay; the old bytes are overwritten only at the close, in one
// write, kept as it goes, and a text's tail is cut off only once the new text is whole.
void WriteInPlace(DosFile& file, int descriptor, bool cut) {
  TakeDescriptor(file, descriptor);
  file.save.in_place = true;
  file.save.cut = cut;
}

// Opened to be read too where it may be, so that what is overwritten can be put back.
int OpenInPlace(const std::string& target) {
  const int descriptor = ::open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (descriptor >= 0 || errno != EACCES) return descriptor;
  return ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

void SyncFolder(const std::string& name, const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  DosFile file;
  file.name = name;
  SyncDescriptor(file, descriptor);
  ::close(descriptor);
}

void FailHeld(const HeldSave& held, int error_number) {
  SetIoError(DosErrorFor(error_number, FileOperation::kClose), error_number, held.name);
}

// The new file made durable and given its hidden name; its descriptor stays open in `held`, for
// the lock its rename takes. False, the file removed, after any failure.
bool PrepareBeside(DosFile& file, HeldSave& held) {
  TextSave& save = file.save;
  bool whole = !IoErrorPending();
  if (whole && ::fsync(file.descriptor) != 0) {
    Fail(file, errno, FileOperation::kClose);
    whole = false;
  }
  if (whole && save.unnamed) {
    whole = LinkIn(file.descriptor, save);
    if (!whole) Fail(file, errno, FileOperation::kClose);
    save.unnamed = !whole;
  }
  held.descriptor = whole ? ::fcntl(file.descriptor, F_DUPFD_CLOEXEC, 0) : -1;
  file.open = false;
  // Where writes are flushed only at a close (NFS), its failure is the data's.
  if (::close(file.descriptor) != 0 && whole && errno != EINTR) {
    Fail(file, errno, FileOperation::kClose);
    whole = false;
  }
  if (!whole) {
    if (held.descriptor >= 0) ::close(held.descriptor);
    RemoveIfOurs(save);
    return false;
  }
  held.name = file.name;
  held.save = std::move(save);
  return true;
}

// Another may have taken the hidden name meanwhile: its file is not ours to rename, nor to
// remove.
bool RenameIntoPlace(HeldSave& held) {
  if (!StillOurs(held.save)) {
    SetIoError(kDiskWriteError, ESTALE, held.name);
    held.save.temporary.clear();
    return false;
  }
  if (::rename(held.save.temporary.c_str(), held.save.replaces.c_str()) != 0) {
    FailHeld(held, errno);
    RemoveIfOurs(held.save);
    return false;
  }
  return true;
}

// Writes `bytes` from the descriptor's offset, going on after partial writes and signals.
bool WriteFromOffset(int descriptor, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0) errno = ENOSPC;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return true;
}

// The blocks a longer text needs past the old end, taken before any old byte is overwritten, so
// that a full disk or quota fails the save while the old file is still whole. A file system
// that cannot set room aside is written as it comes.
bool RoomFor(int descriptor, off_t length) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || length <= status.st_size) {
    return true;
  }
  if (::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, status.st_size, length - status.st_size) == 0) {
    return true;
  }
  return errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
}

// The new bytes over the old in one write, then the cut; whatever fails puts the old bytes back.
bool WriteHeldInPlace(HeldSave& held) {
  TextSave& save = held.save;
  const int descriptor = held.descriptor;
  const off_t start = save.start < 0 ? 0 : save.start;
  const off_t length = start + static_cast<off_t>(save.pending.size());
  bool whole = ::lseek(descriptor, start, SEEK_SET) == start && RoomFor(descriptor, length);
  if (whole) {
    StartKeeping(descriptor, save.overwritten);
    whole = KeepOverwritten(descriptor, save.overwritten, save.pending.size()) &&
            WriteFromOffset(descriptor, save.pending);
  }
  if (whole && save.cut) whole = ::ftruncate(descriptor, length) == 0;
  if (!whole) {
    FailHeld(held, errno);
    PutBackOverwritten(descriptor, save.overwritten);
  }
  DosFile file;
  file.name = held.name;
  SyncDescriptor(file, descriptor);
  const bool closed = ::close(descriptor) == 0 || errno == EINTR;
  if (!closed && whole) FailHeld(held, errno);
  held.descriptor = -1;
  return whole && closed;
}

void CloseHeld(HeldSave& held) {
  if (held.descriptor >= 0) ::close(held.descriptor);
  held.descriptor = -1;
}

// pread and pwrite of all of `size` bytes, going on after partial transfers and signals.
template <typename Byte, typename Transfer>
bool TransferAll(Transfer transfer, Byte* bytes, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t count = transfer(bytes, size, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0) errno = EIO;
      return false;
    }
    bytes += count;
    size -= static_cast<std::size_t>(count);
    offset += count;
  }
  return true;
}

// ".NAME.XXXXXX.tmp", or the one fixed name ".NAME.tmp" that earlier versions used.
bool IsLeftover(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix) || !entry.ends_with(kHiddenEnd)) return false;
  return entry.size() == prefix.size() + kUniqueLetters + kHiddenEnd.size() ||
         entry.size() == prefix.size() - 1 + kHiddenEnd.size();
}

}  // namespace

std::string FollowLinks(std::string path) {
  // A loop gives up after as many links as the system would follow; opening the result fails.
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

void StartReplacing(DosFile& file, const std::string& target, const struct stat& old_file) {
  const int in_place = OpenInPlace(target);
  if (in_place < 0) {
    Fail(file, errno, FileOperation::kOpen);
    return;
  }
  if (old_file.st_nlink == 1 && MakeBeside(file, target, &old_file)) {
    ::close(in_place);
    return;
  }
  WriteInPlace(file, in_place, true);
}

namespace {

// What lies after the record, copied into the new file where it lay; false when it cannot be.
bool CopyTail(int from, int to, off_t record_size, off_t old_size) {
  std::array<std::uint8_t, 65536> block;
  for (off_t offset = record_size; offset < old_size;) {
    const auto size = static_cast<std::size_t>(
        std::min<off_t>(old_size - offset, static_cast<off_t>(block.size())));
    const auto read_at = [from](std::uint8_t* bytes, std::size_t count, off_t at) {
      return ::pread(from, bytes, count, at);
    };
    const auto write_at = [to](const std::uint8_t* bytes, std::size_t count, off_t at) {
      return ::pwrite(to, bytes, count, at);
    };
    if (!TransferAll(read_at, block.data(), size, offset) ||
        !TransferAll(write_at, block.data(), size, offset)) {
      return false;
    }
    offset += static_cast<off_t>(size);
  }
  return true;
}

}  // namespace

void ReplaceRecordFile(DosFile& file, std::string_view name, std::uint16_t record_size) {
  CloseFile(file);
  if (IoErrorPending()) return;
  const std::string found = ResolveDosName(name);
  const std::string target = FollowLinks(found);
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) {
    // Gone since the start: made anew, beside where it can be.
    if (errno == ENOENT && CreateBeside(file, target)) {
      file.name = found;
      file.record_size = record_size;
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
  const int in_place = OpenInPlace(target);
  if (in_place < 0) {
    Fail(file, errno, FileOperation::kOpen);
    return;
  }
  if (status.st_nlink == 1 && MakeBeside(file, target, &status)) {
    if (CopyTail(in_place, file.descriptor, record_size, status.st_size)) {
      ::close(in_place);
      file.record_size = record_size;
      return;
    }
    file = {};  // the new file goes; the old one is written where it lies
    file.name = found;
  }
  WriteInPlace(file, in_place, false);
  file.record_size = record_size;
}

bool CreateBeside(DosFile& file, const std::string& target) {
  return MakeBeside(file, target, nullptr);
}

bool SavingCarefully(const DosFile& file) {
  return !file.save.replaces.empty() || file.save.in_place;
}

void FinishTextSave(DosFile& file) {
  HeldSave held;
  if (file.save.in_place) {
    held.name = file.name;
    held.descriptor = file.descriptor;
    held.save = std::move(file.save);
    file.open = false;
    // An error before the close leaves the old bytes as they were: nothing has been written.
    if (IoErrorPending()) {
      CloseHeld(held);
    } else if (CarefulSave.holding_back) {
      CarefulSave.held.push_back(std::move(held));
    } else {
      WriteHeldInPlace(held);
    }
  } else if (PrepareBeside(file, held)) {
    if (CarefulSave.holding_back) {
      CarefulSave.held.push_back(std::move(held));
    } else {
      if (RenameIntoPlace(held)) SyncFolder(held.name, FolderToOpen(held.save.replaces));
      CloseHeld(held);
    }
  }
  file = {};
}

void HoldBackSaves() {
  CarefulSave.holding_back = true;
  CarefulSave.held.clear();
}

void PutHeldBackInPlace(SaveLock& lock) {
  CarefulSave.holding_back = false;
  std::vector<HeldSave> held = std::exchange(CarefulSave.held, {});
  // A save after a failed or dropped one is dropped.
  std::vector<bool> failed(held.size(), false);
  const auto failed_before = [&failed](std::size_t index) {
    return std::find(failed.begin(), failed.begin() + static_cast<std::ptrdiff_t>(index), true) !=
           failed.begin() + static_cast<std::ptrdiff_t>(index);
  };
  std::vector<std::pair<std::string, std::string>>
      folders;  // a rename's, each synced once: name, folder
  for (std::size_t index = 0; index < held.size(); ++index) {
    HeldSave& save = held[index];
    if (save.save.in_place) continue;
    if (failed_before(index)) {
      RemoveIfOurs(save.save);
      failed[index] = true;
      continue;
    }
    lock.AlsoLock(save.descriptor);
    failed[index] = !RenameIntoPlace(save);
    const std::string folder = FolderToOpen(save.save.replaces);
    const auto same_folder = [&folder](const auto& synced) { return synced.second == folder; };
    if (!failed[index] && std::none_of(folders.begin(), folders.end(), same_folder)) {
      folders.emplace_back(save.name, folder);
    }
  }
  for (const auto& [name, folder] : folders) SyncFolder(name, folder);
  for (std::size_t index = 0; index < held.size(); ++index) {
    HeldSave& save = held[index];
    if (save.save.in_place && !failed_before(index)) failed[index] = !WriteHeldInPlace(save);
    CloseHeld(save);
  }
}

void AbandonTextSave(DosFile& file) noexcept {
  ::close(file.descriptor);
  RemoveIfOurs(file.save);
}

void StartKeeping(int descriptor, OverwrittenBytes& overwritten) {
  overwritten = {};
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return;
  const int access = ::fcntl(descriptor, F_GETFL) & O_ACCMODE;
  overwritten.start = ::lseek(descriptor, 0, SEEK_CUR);
  overwritten.old_size = status.st_size;
  overwritten.kept = access == O_RDWR && overwritten.start >= 0;
}

bool KeepOverwritten(int descriptor, OverwrittenBytes& overwritten, std::size_t count) {
  if (!overwritten.kept) return true;
  const off_t from = overwritten.start + static_cast<off_t>(overwritten.bytes.size());
  const off_t to = std::min(overwritten.old_size, from + static_cast<off_t>(count));
  if (to <= from) return true;
  const std::size_t had = overwritten.bytes.size();
  overwritten.bytes.resize(had + static_cast<std::size_t>(to - from));
  const auto read_at = [descriptor](std::uint8_t* bytes, std::size_t size, off_t offset) {
    return ::pread(descriptor, bytes, size, offset);
  };
  if (TransferAll(read_at, overwritten.bytes.data() + had, overwritten.bytes.size() - had, from)) {
    return true;
  }
  overwritten.bytes.resize(had);
  return false;
}

void PutBackOverwritten(int descriptor, const OverwrittenBytes& overwritten) {
  if (!overwritten.kept) return;
  const off_t reached = ::lseek(descriptor, 0, SEEK_CUR);
  if (reached < overwritten.start) return;
  // Only what was written: a file-size limit lets no byte past it be rewritten.
  const auto changed =
      std::min(static_cast<std::size_t>(reached - overwritten.start), overwritten.bytes.size());
  const auto write_at = [descriptor](const std::uint8_t* bytes, std::size_t size, off_t offset) {
    return ::pwrite(descriptor, bytes, size, offset);
  };
  TransferAll(write_at, overwritten.bytes.data(), changed, overwritten.start);
  if (reached > overwritten.old_size) {
    [[maybe_unused]] const int cut = ::ftruncate(descriptor, overwritten.old_size);
  }
}

void RemoveSaveLeftovers(std::string_view name) {
  const std::string target = FollowLinks(ResolveDosName(name));
  const std::string prefix = HiddenPrefix(target).substr(DirectoryOf(target).size());
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(FolderToOpen(target).c_str()),
                                                ::closedir);
  if (!directory) return;
  const int folder = ::dirfd(directory.get());
  while (const dirent* entry = ::readdir(directory.get())) {
    if (IsLeftover(entry->d_name, prefix)) ::unlinkat(folder, entry->d_name, 0);
  }
}
