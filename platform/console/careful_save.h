// SPDX-License-Identifier: MIT
// Replacing a file safely: a text file saved as a whole new file renamed over the old one, or
// written where it is with the old bytes put back when the write fails; and the undoing of a
// record write cut short.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DosFile;

// The bytes a write where the file lies is about to overwrite, kept until it has gone whole.
struct OverwrittenBytes {
  bool kept = false;  // false: nothing can be put back (a device, a file opened write-only)
  off_t start = 0;    // where the first write began
  off_t old_size = 0;
  std::vector<std::uint8_t> bytes;  // the old bytes from `start` on, as far as the writes went
};

// What a text file's save holds between its creation and its close.
struct TextSave {
  // The new file, written beside the old one: renamed over `replaces` when closed whole.
  std::string temporary;  // this save's own hidden name
  bool unnamed = false;   // the new file has no name until it is linked in, whole, as `temporary`
  std::string replaces;
  dev_t device = 0;  // the new file's, so that only the file this save made is renamed
  ino_t inode = 0;
  // Or the old file itself, overwritten from its start and cut to the new length once whole.
  bool in_place = false;
  OverwrittenBytes overwritten;
};

// Where the descriptors of this process can be linked in by name. Tests point it at a folder
// that does not exist, to take the way of a system without it (a chroot without /proc).
struct CarefulSaveSettings {
  const char* descriptor_folder = "/proc/self/fd";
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
// Whether `file` is being saved carefully, so that CloseFile ends it with FinishTextSave.
bool SavingCarefully(const DosFile& file);
// The old file is replaced, or kept, only whole: after any failure it stays as it was.
void FinishTextSave(DosFile& file);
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
