// SPDX-License-Identifier: MIT
// Replacing a file safely: a file saved as a whole new file renamed over the old one, or
// written where it is in one write with the old bytes put back when it fails; saves held back
// to be put in place together; and the undoing of a record write cut short.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DosFile;
class SaveLock;

// The bytes a write where the file lies is about to overwrite, kept until it has gone whole.
struct OverwrittenBytes {
  bool kept = false;  // false: nothing can be put back (a device, a file opened write-only)
  off_t start = 0;    // where the first write began
  off_t old_size = 0;
  std::vector<std::uint8_t> bytes;  // the old bytes from `start` on, as far as the writes went
};

// What a careful save holds between its creation and its close.
struct TextSave {
  // The new file, written beside the old one: renamed over `replaces` when closed whole.
  std::string temporary;  // this save's own hidden name
  bool unnamed = false;   // the new file has no name until it is linked in, whole, as `temporary`
  std::string replaces;
  dev_t device = 0;  // the new file's, so that only the file this save made is renamed
  ino_t inode = 0;
  // Or the old file itself, overwritten in one write at the close; a text is then cut to its
  // new length, a record keeps what lies after it.
  bool in_place = false;
  bool cut = true;
  off_t start = -1;                   // where the first write began
  std::vector<std::uint8_t> pending;  // what the writes gave, not yet written
  OverwrittenBytes overwritten;
};

// A save closed whole while saves are held back, waiting to be put in place.
struct HeldSave {
  std::string name;  // as the user knows it, for the error's message
  int descriptor = -1;
  TextSave save;
};

// Where the descriptors of this process can be linked in by name. Tests point it at a folder
// that does not exist, to take the way of a system without it (a chroot without /proc).
struct CarefulSaveSettings {
  const char* descriptor_folder = "/proc/self/fd";
  bool holding_back = false;
  std::vector<HeldSave> held;  // in the order the saves were closed
};
extern CarefulSaveSettings CarefulSave;

// The file a chain of symbolic links ends at, or `path` itself when it is no link.
std::string FollowLinks(std::string path);

// Opens `file` to save the regular file `target` (links followed), whose status is `old_file`:
// a new file beside it where nothing about it but its contents would change, else the old one
// in place. A file that may not be written is access denied, and stays as it was.
void StartReplacing(DosFile& file, const std::string& target, const struct stat& old_file);
// A new file beside `target`, which does not exist yet; false, with nothing left behind, when
// none can be made.
bool CreateBeside(DosFile& file, const std::string& target);
// Opens `file` to save the record file `name` (links followed) anew: a new file beside it that
// carries what lies after the first `record_size` bytes, where nothing about it but its contents
// would change, else the file itself in place. `file` is the handle opened at start, closed
// first.
void ReplaceRecordFile(DosFile& file, std::string_view name, std::uint16_t record_size);
// Whether `file` is being saved carefully, so that CloseFile ends it with FinishTextSave.
bool SavingCarefully(const DosFile& file);
// The old file is replaced, or kept, only whole: after any failure it stays as it was. While
// saves are held back, a whole one waits, written and synced, to be put in place.
void FinishTextSave(DosFile& file);
// From here to PutHeldBackInPlace, saves that close whole wait.
void HoldBackSaves();
// Every waiting new file beside is renamed over its old one, back to back, each locked first
// with `lock` so that a copy that opens it by its name waits too; then the directories are
// synced; then the saves in place are written. A save after one that failed is dropped: the
// submission is never put in place without the record before it.
void PutHeldBackInPlace(SaveLock& lock);
// A save dropped before its close replaces and changes nothing.
void AbandonTextSave(DosFile& file) noexcept;

// Starts keeping what writes at the descriptor's offset overwrite, where the file can be read.
void StartKeeping(int descriptor, OverwrittenBytes& overwritten);
// Keeps the old bytes the next write of `count` bytes overwrites; false (errno set) when they
// cannot be read, and then the write must not happen.
bool KeepOverwritten(int descriptor, OverwrittenBytes& overwritten, std::size_t count);
// Puts back what the writes since StartKeeping changed, as far as the offset shows they went,
// and the old size.
void PutBackOverwritten(int descriptor, const OverwrittenBytes& overwritten);

// Removes the hidden files that saves of `name` killed before their rename left. Only the holder
// of the save's lock may: another saver's file may be on its way.
void RemoveSaveLeftovers(std::string_view name);
