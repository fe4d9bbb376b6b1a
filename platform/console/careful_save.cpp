// SPDX-License-Identifier: MIT
#include "console/careful_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "console/dos_names.h"
#include "console/save_lock.h"
#include "descriptor_io.h"

CarefulSaveSettings CarefulSave;

namespace {

// The hidden names are ".NAME.XXXXXX.tmp": hidden, so that a mailer watching the folder does not
// take one for a file to send, and one of each save's own, so that no save takes another's.
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kUniqueLetters = 6;
constexpr std::string_view kHiddenEnd = ".tmp";
constexpr int kNameTries = 100;

// The first failure is the one reported: later ones are its echoes.
void Note(SaveOutcome& outcome, const std::string& name, int error_number) {
  if (outcome.failed) return;
  outcome = {.failed = true, .error_number = error_number, .name = name};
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

// A new file beside `target`, to be renamed over it when closed whole, its save in `taken`; -1,
// with nothing left behind and `taken` as it was, when it cannot be made as the old file was.
int MakeBeside(const std::string& target, const struct stat* old_file, TextSave& taken) {
  TextSave save;
  save.replaces = target;
  const int descriptor = MakeTemporary(target, save);
  if (descriptor < 0) return -1;
  struct stat made {};
  if (!KeepAttributes(descriptor, old_file) || ::fstat(descriptor, &made) != 0) {
    ::close(descriptor);
    if (!save.unnamed) ::unlink(save.temporary.c_str());
    return -1;
  }
  save.device = made.st_dev;
  save.inode = made.st_ino;
  taken = std::move(save);
  return descriptor;
}

// The PC wrote every file where it lay; the old bytes are overwritten only at the close, in one
// write, kept as it goes, and a text's tail is cut off only once the new text is whole.
int WriteInPlace(int descriptor, TextSave& save, bool cut) {
  save.in_place = true;
  save.cut = cut;
  return descriptor;
}

// Opened to be read too where it may be, so that what is overwritten can be put back.
int OpenInPlace(const std::string& target) {
  const int descriptor = ::open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (descriptor >= 0 || errno != EACCES) return descriptor;
  return ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

void SyncFolder(const std::string& name, const std::string& folder, SaveOutcome& outcome) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  if (const int error_number = SyncFailure(descriptor)) Note(outcome, name, error_number);
  ::close(descriptor);
}

// The new file made durable and given its hidden name; its descriptor stays open in `held`, for
// the lock its rename takes. False, the file removed, after any failure.
bool PrepareBeside(int descriptor, TextSave save, bool whole, HeldSave& held,
                   SaveOutcome& outcome) {
  if (whole && ::fsync(descriptor) != 0) {
    Note(outcome, held.name, errno);
    whole = false;
  }
  if (whole && save.unnamed) {
    whole = LinkIn(descriptor, save);
    if (!whole) Note(outcome, held.name, errno);
    save.unnamed = !whole;
  }
  held.descriptor = whole ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1;
  // Where writes are flushed only at a close (NFS), its failure is the data's.
  if (!CloseWhole(descriptor) && whole) {
    Note(outcome, held.name, errno);
    whole = false;
  }
  if (!whole) {
    if (held.descriptor >= 0) ::close(held.descriptor);
    RemoveIfOurs(save);
    return false;
  }
  held.save = std::move(save);
  return true;
}

// Another may have taken the hidden name meanwhile: its file is not ours to rename, nor to
// remove.
bool RenameIntoPlace(HeldSave& held, SaveOutcome& outcome) {
  if (!StillOurs(held.save)) {
    Note(outcome, held.name, ESTALE);
    held.save.temporary.clear();
    return false;
  }
  if (::rename(held.save.temporary.c_str(), held.save.replaces.c_str()) != 0) {
    Note(outcome, held.name, errno);
    RemoveIfOurs(held.save);
    return false;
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
bool WriteHeldInPlace(HeldSave& held, SaveOutcome& outcome) {
  TextSave& save = held.save;
  const int descriptor = held.descriptor;
  const off_t start = save.start < 0 ? 0 : save.start;
  const off_t length = start + static_cast<off_t>(save.pending.size());
  bool whole = ::lseek(descriptor, start, SEEK_SET) == start && RoomFor(descriptor, length);
  if (whole) {
    StartKeeping(descriptor, save.overwritten);
    whole = KeepOverwritten(descriptor, save.overwritten, save.pending.size()) &&
            WriteWhole(descriptor, save.pending);
  }
  if (whole && save.cut) whole = ::ftruncate(descriptor, length) == 0;
  if (!whole) {
    Note(outcome, held.name, errno);
    PutBackOverwritten(descriptor, save.overwritten);
  }
  if (const int error_number = SyncFailure(descriptor)) Note(outcome, held.name, error_number);
  const bool closed = CloseWhole(descriptor);
  if (!closed && whole) Note(outcome, held.name, errno);
  held.descriptor = -1;
  return whole && closed;
}

void CloseHeld(HeldSave& held) {
  if (held.descriptor >= 0) ::close(held.descriptor);
  held.descriptor = -1;
}

// ".NAME.XXXXXX.tmp", or the one fixed name ".NAME.tmp" that earlier versions used.
bool IsLeftover(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix) || !entry.ends_with(kHiddenEnd)) return false;
  return entry.size() == prefix.size() + kUniqueLetters + kHiddenEnd.size() ||
         entry.size() == prefix.size() - 1 + kHiddenEnd.size();
}

// What lies after the record, copied into the new file where it lay; false when it cannot be.
bool CopyTail(int from, int to, off_t record_size, off_t old_size) {
  std::array<std::uint8_t, 65536> block;
  for (off_t offset = record_size; offset < old_size;) {
    const auto size = static_cast<std::size_t>(
        std::min<off_t>(old_size - offset, static_cast<off_t>(block.size())));
    const std::span<std::uint8_t> part = std::span(block).first(size);
    if (!ReadWholeAt(from, part, offset) || !WriteWholeAt(to, part, offset)) return false;
    offset += static_cast<off_t>(size);
  }
  return true;
}

}  // namespace

int StartReplacing(const std::string& target, const struct stat& old_file, TextSave& save) {
  const int in_place = OpenInPlace(target);
  if (in_place < 0) return -1;
  if (old_file.st_nlink == 1) {
    const int beside = MakeBeside(target, &old_file, save);
    if (beside >= 0) {
      ::close(in_place);
      return beside;
    }
  }
  return WriteInPlace(in_place, save, true);
}

int StartReplacingRecords(const std::string& target, const struct stat& old_file, off_t record_size,
                          TextSave& save) {
  const int in_place = OpenInPlace(target);
  if (in_place < 0) return -1;
  if (old_file.st_nlink == 1) {
    const int beside = MakeBeside(target, &old_file, save);
    if (beside >= 0 && CopyTail(in_place, beside, record_size, old_file.st_size)) {
      ::close(in_place);
      return beside;
    }
    if (beside >= 0) {
      // The new file goes; the old one is written where it lies.
      AbandonSave(beside, save);
      save = {};
    }
  }
  return WriteInPlace(in_place, save, false);
}

int CreateBeside(const std::string& target, TextSave& save) {
  return MakeBeside(target, nullptr, save);
}

bool SavingCarefully(const TextSave& save) { return !save.replaces.empty() || save.in_place; }

void GatherInPlace(TextSave& save, int descriptor, std::span<const std::uint8_t> bytes) {
  if (save.pending.empty()) save.start = ::lseek(descriptor, 0, SEEK_CUR);
  save.pending.insert(save.pending.end(), bytes.begin(), bytes.end());
}

SaveOutcome FinishSave(const std::string& name, int descriptor, TextSave save, bool written_whole) {
  SaveOutcome outcome;
  HeldSave held;
  held.name = name;
  if (save.in_place) {
    held.descriptor = descriptor;
    held.save = std::move(save);
    // Not all written leaves the old bytes as they were: nothing has been written over them.
    if (!written_whole) {
      CloseHeld(held);
    } else if (CarefulSave.holding_back) {
      CarefulSave.held.push_back(std::move(held));
    } else {
      WriteHeldInPlace(held, outcome);
    }
  } else if (PrepareBeside(descriptor, std::move(save), written_whole, held, outcome)) {
    if (CarefulSave.holding_back) {
      CarefulSave.held.push_back(std::move(held));
    } else {
      if (RenameIntoPlace(held, outcome)) {
        SyncFolder(held.name, FolderToOpen(held.save.replaces), outcome);
      }
      CloseHeld(held);
    }
  }
  return outcome;
}

void HoldBackSaves() {
  CarefulSave.holding_back = true;
  CarefulSave.held.clear();
}

SaveOutcome PutHeldSavesInPlace(SaveLock& lock) {
  SaveOutcome outcome;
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
    failed[index] = !RenameIntoPlace(save, outcome);
    const std::string folder = FolderToOpen(save.save.replaces);
    const auto same_folder = [&folder](const auto& synced) { return synced.second == folder; };
    if (!failed[index] && std::none_of(folders.begin(), folders.end(), same_folder)) {
      folders.emplace_back(save.name, folder);
    }
  }
  for (const auto& [name, folder] : folders) SyncFolder(name, folder, outcome);
  for (std::size_t index = 0; index < held.size(); ++index) {
    HeldSave& save = held[index];
    if (save.save.in_place && !failed_before(index)) {
      failed[index] = !WriteHeldInPlace(save, outcome);
    }
    CloseHeld(save);
  }
  return outcome;
}

void AbandonSave(int descriptor, const TextSave& save) noexcept {
  ::close(descriptor);
  RemoveIfOurs(save);
}

void RemoveLeftoversOf(const std::string& target) {
  const std::string prefix = HiddenPrefix(target).substr(DirectoryOf(target).size());
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(FolderToOpen(target).c_str()),
                                                ::closedir);
  if (!directory) return;
  const int folder = ::dirfd(directory.get());
  while (const dirent* entry = ::readdir(directory.get())) {
    if (IsLeftover(entry->d_name, prefix)) ::unlinkat(folder, entry->d_name, 0);
  }
}
