// SPDX-License-Identifier: MIT
// Replacing a file safely, on paths and descriptors: a file saved as a whole new file renamed
// over the old one, or written where it is in one write with the old bytes put back when it
// fails; saves held back to be put in place together. Failures come back as errno, for the
// caller to report.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/overwrite_journal.h"

class SaveLock;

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

// How the close of saves went: the first failure, its errno and the file's name as the user
// knows it. Every failure there is one of closing.
struct SaveOutcome {
  bool failed = false;
  int error_number = 0;
  std::string name;
};

// Opens the regular file `target` (links followed), whose status is `old_file`, to be saved
// anew: a new file beside it where nothing about it but its contents would change, else the old
// one in place, cut to the new text's length at the close. The descriptor, or -1 (errno set)
// when the file may not be written, and it stays as it was.
int StartReplacing(const std::string& target, const struct stat& old_file, TextSave& save);
// The same for a record file: what lies after its first `record_size` bytes is kept, carried
// into the new file or left where it lies.
int StartReplacingRecords(const std::string& target, const struct stat& old_file, off_t record_size,
                          TextSave& save);
// A new file beside `target`, which does not exist yet; -1, with nothing left behind, when none
// can be made.
int CreateBeside(const std::string& target, TextSave& save);
// Whether a save is under way, so that the close ends it with FinishSave.
bool SavingCarefully(const TextSave& save);
// A save in place gathers what is written, for its one write at the close.
void GatherInPlace(TextSave& save, int descriptor, std::span<const std::uint8_t> bytes);
// Closes the save's descriptor. The old file is replaced, or kept, only whole: after any failure,
// or when not all was `written_whole`, it stays as it was. While saves are held back, a whole
// one waits, written and synced, to be put in place.
SaveOutcome FinishSave(const std::string& name, int descriptor, TextSave save, bool written_whole);
// From here to PutHeldSavesInPlace, saves that close whole wait.
void HoldBackSaves();
// Every waiting new file beside is renamed over its old one, back to back, each locked first
// with `lock` so that a copy that opens it by its name waits too; then the directories are
// synced; then the saves in place are written. A save after one that failed is dropped: the
// submission is never put in place without the record before it.
SaveOutcome PutHeldSavesInPlace(SaveLock& lock);
// A save dropped before its close replaces and changes nothing.
void AbandonSave(int descriptor, const TextSave& save) noexcept;

// Removes the hidden files that saves of `target` (links followed) killed before their rename
// left. Only the holder of the save's lock may: another saver's file may be on its way.
void RemoveLeftoversOf(const std::string& target);
