// SPDX-License-Identifier: MIT
#include "terminal/description/terminfo_file.h"

#include <fcntl.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr int kLegacyMagic = 0432;
constexpr int kExtendedNumberMagic = 01036;
// The capabilities libtinfo knows by position; an entry with more in a section is none it
// wrote.
constexpr int kStandardBooleans = 44;
constexpr int kStandardNumbers = 39;
constexpr int kStandardStrings = 414;
constexpr int kLongestNames = 512;
// A number or string offset that says the capability is absent (-1) or cancelled (-2).
constexpr int kCancelled = -2;

// Reads the entry's sections in order; every read past the end marks the entry cut short.
class EntryReader {
 public:
  explicit EntryReader(Bytes entry) : entry_(entry) {}

  bool CutShort() const { return cut_short_; }
  std::size_t At() const { return at_; }
  std::size_t Left() const { return entry_.size() - at_; }

  Bytes Take(std::size_t size) {
    if (size > Left()) {
      cut_short_ = true;
      at_ = entry_.size();
      return {};
    }
    const Bytes taken = entry_.subspan(at_, size);
    at_ += size;
    return taken;
  }
  // Little-endian, signed: 16 or 32 bits.
  int Number(std::size_t width) {
    const Bytes bytes = Take(width);
    if (bytes.empty()) return -1;
    if (width == 2) return static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | bytes[1] << 8 |
                                     bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
  }
  // Numbers and offsets start on an even byte.
  void Align() {
    if (at_ % 2 != 0) Take(1);
  }

 private:
  Bytes entry_;
  std::size_t at_ = 0;
  bool cut_short_ = false;
};

bool SoundFlags(Bytes flags) {
  return std::all_of(flags.begin(), flags.end(), [](std::uint8_t flag) {
    return flag == 0 || flag == 1 || flag == static_cast<std::uint8_t>(kCancelled);
  });
}

bool SoundNumbers(EntryReader& reader, int count, std::size_t width) {
  bool sound = true;
  for (int index = 0; index < count; ++index) sound = reader.Number(width) >= kCancelled && sound;
  return sound;
}

std::vector<int> ReadOffsets(EntryReader& reader, int count) {
  std::vector<int> offsets;
  offsets.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int index = 0; index < count; ++index) offsets.push_back(reader.Number(2));
  return offsets;
}

// The end of the string at `offset` in `table`, past its NUL; none when it lies outside the
// table or runs to its end unended.
std::optional<std::size_t> StringEnd(Bytes table, int offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return std::nullopt;
  const auto begin = table.begin() + offset;
  const auto nul = std::find(begin, table.end(), std::uint8_t{0});
  if (nul == table.end()) return std::nullopt;
  return static_cast<std::size_t>(nul - table.begin()) + 1;
}

// Every offset absent, cancelled, or the start of a string ended inside the table.
std::optional<std::string> OffsetsProblem(const std::vector<int>& offsets, Bytes table) {
  for (const int offset : offsets) {
    if (offset == -1 || offset == kCancelled) continue;
    if (offset < kCancelled) return gettext("a string's place is negative");
    if (!StringEnd(table, offset)) return gettext("a string lies outside the string table");
  }
  return std::nullopt;
}

struct Counts {
  int booleans = 0;
  int numbers = 0;
  int strings = 0;
};

// The extended part: its header, booleans, numbers, the offsets of its string values and of
// the names of all its capabilities, and its table, which holds the values and then the names.
std::optional<std::string> ExtendedProblem(EntryReader& reader, std::size_t number_width) {
  Counts counts;
  counts.booleans = reader.Number(2);
  counts.numbers = reader.Number(2);
  counts.strings = reader.Number(2);
  const int items = reader.Number(2);
  const int table_size = reader.Number(2);
  if (reader.CutShort()) return gettext("the entry is cut short");
  const int names = counts.booleans + counts.numbers + counts.strings;
  if (counts.booleans < 0 || counts.numbers < 0 || counts.strings < 0 || table_size < 0 ||
      items < names || items > counts.strings + names) {
    return gettext("the extended part's header is damaged");
  }
  if (!SoundFlags(reader.Take(static_cast<std::size_t>(counts.booleans)))) {
    return gettext("a flag is neither set nor unset");
  }
  reader.Align();
  if (!SoundNumbers(reader, counts.numbers, number_width)) return gettext("a number is negative");
  // An offset for every value and every name; the header's count of items is of the values
  // present and the names, the table's strings.
  const std::vector<int> offsets = ReadOffsets(reader, counts.strings + names);
  const Bytes table = reader.Take(static_cast<std::size_t>(table_size));
  if (reader.CutShort()) return gettext("the entry is cut short");
  const std::vector<int> values(offsets.begin(), offsets.begin() + counts.strings);
  const auto present = std::count_if(values.begin(), values.end(), [](int at) { return at >= 0; });
  if (items != present + names) return gettext("the extended part's header is damaged");
  if (auto problem = OffsetsProblem(values, table)) return problem;
  // The table is its values, then the names, each string right after the one before: libtinfo
  // finds the names by where the values end, and each name by where the one before it ends.
  std::size_t next = 0;
  for (const int offset : values) {
    if (offset < 0) continue;
    if (static_cast<std::size_t>(offset) != next) {
      return gettext("the extended part's strings are out of their order");
    }
    next = *StringEnd(table, offset);
  }
  const Bytes names_table = table.subspan(next);
  std::size_t next_name = 0;
  for (auto name = offsets.begin() + counts.strings; name != offsets.end(); ++name) {
    if (*name < 0 || !StringEnd(names_table, *name)) {
      return gettext("a capability's name lies outside the string table");
    }
    if (static_cast<std::size_t>(*name) != next_name) {
      return gettext("the extended part's strings are out of their order");
    }
    next_name = *StringEnd(names_table, *name);
  }
  if (next_name != names_table.size())
    return gettext("the extended part's strings are out of their order");
  if (reader.Left() != 0) return gettext("the entry has bytes after its end");
  return std::nullopt;
}

std::string InPlace(std::string_view path, const char* what) {
  return std::string(path) + ": " + what;
}

bool IsSearchEnd(int error_number) { return error_number == ENOENT || error_number == ENOTDIR; }

struct Opened {
  int fd = -1;
  int error_number = 0;
};

// Non-blocking, so that a FIFO or a terminal in the entry's place cannot hold the program; no
// terminal it opens becomes the controlling one.
Opened OpenEntry(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return {fd, fd < 0 ? errno : 0};
}

TerminfoFile ReadEntry(const std::string& path, int fd) {
  TerminfoFile file{TerminfoFile::Status::kBroken, {}, path, {}, 0, {}};
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    file.error_number = errno;
    file.problem = InPlace(path, std::strerror(errno));
  } else if (!S_ISREG(status.st_mode)) {
    file.problem = InPlace(path, gettext("not a regular file"));
  } else if (status.st_size > static_cast<off_t>(kLongestExtendedEntry)) {
    file.problem = InPlace(path, gettext("longer than any terminal's description"));
  } else {
    // One more byte than fstat said tells a file that grew since.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t size = 0;
    while (size < bytes.size()) {
      const ssize_t got = read(fd, bytes.data() + size, bytes.size() - size);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got < 0) {
          file.error_number = errno;
          file.problem = InPlace(path, std::strerror(errno));
        }
        break;
      }
      size += static_cast<std::size_t>(got);
    }
    bytes.resize(size);
    if (file.problem.empty()) {
      if (auto problem = EntryProblem(bytes)) {
        file.problem = InPlace(path, problem->c_str());
      } else {
        file.status = TerminfoFile::Status::kSound;
        file.bytes = std::move(bytes);
      }
    }
  }
  close(fd);
  return file;
}

// The two places an entry may be under a directory: its first letter, or that letter's hex
// digits, as file systems without case keep them.
std::vector<std::string> EntryPaths(const std::string& directory, std::string_view type) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(type[0]));
  const std::string name(type);
  return {directory + "/" + type[0] + "/" + name, directory + "/" + hex + "/" + name};
}

void AddOnce(std::vector<std::string>& directories, std::string directory) {
  if (directory.empty()) return;
  if (std::find(directories.begin(), directories.end(), directory) != directories.end()) return;
  directories.push_back(std::move(directory));
}

}  // namespace

std::optional<std::string> EntryProblem(std::span<const std::uint8_t> entry) {
  EntryReader reader(entry);
  const int magic = reader.Number(2);
  const int names_size = reader.Number(2);
  Counts counts;
  counts.booleans = reader.Number(2);
  counts.numbers = reader.Number(2);
  counts.strings = reader.Number(2);
  const int table_size = reader.Number(2);
  if (reader.CutShort()) return gettext("the entry is cut short");
  if (magic != kLegacyMagic && magic != kExtendedNumberMagic) {
    return gettext("not a compiled terminfo entry");
  }
  const bool legacy = magic == kLegacyMagic;
  if (entry.size() > (legacy ? kLongestLegacyEntry : kLongestExtendedEntry)) {
    return gettext("longer than its format allows");
  }
  if (names_size < 2 || names_size > kLongestNames || counts.booleans < 0 ||
      counts.booleans > kStandardBooleans || counts.numbers < 0 ||
      counts.numbers > kStandardNumbers || counts.strings < 0 ||
      counts.strings > kStandardStrings || table_size < 0) {
    return gettext("the header's sizes are damaged");
  }
  const Bytes names = reader.Take(static_cast<std::size_t>(names_size));
  if (reader.CutShort()) return gettext("the entry is cut short");
  if (names.back() != 0 || std::find(names.begin(), names.end() - 1, 0) != names.end() - 1) {
    return gettext("the terminal's names are damaged");
  }
  if (!SoundFlags(reader.Take(static_cast<std::size_t>(counts.booleans)))) {
    return gettext("a flag is neither set nor unset");
  }
  reader.Align();
  const std::size_t number_width = legacy ? 2 : 4;
  if (!SoundNumbers(reader, counts.numbers, number_width)) return gettext("a number is negative");
  const std::vector<int> offsets = ReadOffsets(reader, counts.strings);
  const Bytes table = reader.Take(static_cast<std::size_t>(table_size));
  if (reader.CutShort()) return gettext("the entry is cut short");
  if (auto problem = OffsetsProblem(offsets, table)) return problem;
  if (reader.Left() == 0) return std::nullopt;
  reader.Align();
  return ExtendedProblem(reader, number_width);
}

TerminfoPlaces CurrentTerminfoPlaces() {
  return {std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS")};
}

std::vector<std::string> TerminfoDirectories(const TerminfoPlaces& places) {
  std::vector<std::string> directories;
  if (places.terminfo != nullptr) AddOnce(directories, places.terminfo);
  if (places.home != nullptr && *places.home != '\0') {
    AddOnce(directories, std::string(places.home) + "/.terminfo");
  }
  if (places.terminfo_dirs != nullptr && *places.terminfo_dirs != '\0') {
    const std::string_view list = places.terminfo_dirs;
    std::size_t start = 0;
    for (;;) {
      const std::size_t colon = list.find(':', start);
      const std::string_view directory = list.substr(start, colon - start);
      AddOnce(directories, directory.empty() ? "/etc/terminfo" : std::string(directory));
      if (colon == std::string_view::npos) break;
      start = colon + 1;
    }
  }
  for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    AddOnce(directories, system);
  }
  return directories;
}

TerminfoFile FindTerminfoFile(std::string_view type, std::span<const std::string> directories) {
  // libtinfo takes no name that is a path, or that could climb out of its directory.
  if (type.empty() || type == "." || type == ".." || type.find('/') != std::string_view::npos) {
    return {};
  }
  for (const std::string& directory : directories) {
    for (const std::string& path : EntryPaths(directory, type)) {
      const Opened opened = OpenEntry(path);
      if (opened.fd >= 0) {
        TerminfoFile file = ReadEntry(path, opened.fd);
        file.directory = directory;
        return file;
      }
      if (IsSearchEnd(opened.error_number) || opened.error_number == ENAMETOOLONG) continue;
      return {TerminfoFile::Status::kBroken,
              directory,
              path,
              InPlace(path, std::strerror(opened.error_number)),
              opened.error_number,
              {}};
    }
  }
  return {};
}
