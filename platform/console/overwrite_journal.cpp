// SPDX-License-Identifier: MIT
#include "console/overwrite_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <span>

#include "descriptor_io.h"

// Lets writes over a regular file be undone: StartKeeping notes offset and size, KeepOverwritten
// saves the old bytes, and PutBackOverwritten restores them and cuts off any growth. The saved
// bytes run without a gap from the start offset, so each write needs its KeepOverwritten call
// first. For a descriptor not open for both reading and writing, the later calls do nothing.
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
  // Bytes past the old end have no old value: from 100 with old size 150, a count of 80 keeps 50.
  const off_t to = std::min(overwritten.old_size, from + static_cast<off_t>(count));
  if (to <= from) return true;
  const std::size_t had = overwritten.bytes.size();
  overwritten.bytes.resize(had + static_cast<std::size_t>(to - from));
  if (ReadWholeAt(descriptor, std::span(overwritten.bytes).subspan(had), from)) return true;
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
  WriteWholeAt(descriptor, std::span(overwritten.bytes).first(changed), overwritten.start);
  if (reached > overwritten.old_size) {
    [[maybe_unused]] const int cut = ::ftruncate(descriptor, overwritten.old_size);
  }
}
