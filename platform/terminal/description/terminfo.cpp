// SPDX-License-Identifier: MIT
#include "terminal/description/terminfo.h"

#include <curses.h>  // use_env, which libtinfo holds
#include <fcntl.h>
#include <libintl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "terminal/description/terminfo_file.h"
#include "terminal/description/terminfo_params.h"

namespace {

// tigetstr answers null for an absent capability and (char*)-1 for one that is not a string.
const char* StringCapability(const char* name) {
  const char* value = tigetstr(name);
  const auto* not_a_string =
      reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (value == nullptr || value == not_a_string || *value == '\0') {
    return nullptr;
  }
  return value;
}

// Padding only matters to tputs' delays; written raw it would show.
std::string Text(const char* name) {
  const char* value = StringCapability(name);
  return value != nullptr ? WithoutPadding(value) : std::string();
}

// Left to itself, setupterm puts the window's size or LINES and COLUMNS in place of the
// entry's lines and cols, and 24 x 80 where it finds none: the program asks the kernel itself.
void ReadEntrySizeAsWritten() { use_env(FALSE); }

bool Flag(const char* name) { return tigetflag(name) > 0; }

void AddKey(std::vector<TerminfoKey>& keys, const std::string& name) {
  for (const auto& key : keys) {
    if (key.name == name) return;
  }
  if (const char* value = StringCapability(name.c_str())) keys.push_back({name, value});
}

// setupterm reads an entry through some 70 kB of stack, buffers mostly, and the pages it
// touched would stay the process's for the whole run. Once it has returned they hold nothing:
// given back, they cost nothing until a call goes as deep again. A page under this frame is
// kept for madvise's own call.
[[gnu::noinline]] void GiveBackStackBelow() {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const std::uintptr_t kept = (here - page) / page * page;
  // Deeper than setupterm goes; where it reaches past the stack's mapping, madvise passes over
  // the gap and says so (ENOMEM), which changes nothing here.
  constexpr std::uintptr_t kDepth = std::uintptr_t{256} * 1024;
  madvise(reinterpret_cast<void*>(kept - kDepth),  // NOLINT(performance-no-int-to-ptr)
          kDepth, MADV_DONTNEED);
}

// setupterm does not say why it found no entry, and errno then holds only its last search: one
// more descriptor tells a shortage from a type it has no entry for.
bool DescriptorShortage(int fd) {
  const int probe = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (probe < 0) return true;
  close(probe);
  return false;
}

// Each string capability the output path uses, by the member it goes in.
struct StringCap {
  std::string TerminalCaps::*member;
  const char* name;
};
constexpr auto kStringCaps = std::to_array<StringCap>({
    StringCap{&TerminalCaps::cup, "cup"},
    StringCap{&TerminalCaps::home, "home"},
    StringCap{&TerminalCaps::cr, "cr"},
    StringCap{&TerminalCaps::cuu1, "cuu1"},
    StringCap{&TerminalCaps::cud1, "cud1"},
    StringCap{&TerminalCaps::cuf1, "cuf1"},
    StringCap{&TerminalCaps::cub1, "cub1"},
    StringCap{&TerminalCaps::cuu, "cuu"},
    StringCap{&TerminalCaps::cud, "cud"},
    StringCap{&TerminalCaps::cuf, "cuf"},
    StringCap{&TerminalCaps::cub, "cub"},
    StringCap{&TerminalCaps::hpa, "hpa"},
    StringCap{&TerminalCaps::vpa, "vpa"},
    StringCap{&TerminalCaps::sc, "sc"},
    StringCap{&TerminalCaps::rc, "rc"},
    StringCap{&TerminalCaps::clear, "clear"},
    StringCap{&TerminalCaps::el, "el"},
    StringCap{&TerminalCaps::ech, "ech"},
    StringCap{&TerminalCaps::ich1, "ich1"},
    StringCap{&TerminalCaps::ich, "ich"},
    StringCap{&TerminalCaps::smir, "smir"},
    StringCap{&TerminalCaps::rmir, "rmir"},
    StringCap{&TerminalCaps::sgr0, "sgr0"},
    StringCap{&TerminalCaps::bold, "bold"},
    StringCap{&TerminalCaps::rev, "rev"},
    StringCap{&TerminalCaps::blink, "blink"},
    StringCap{&TerminalCaps::smul, "smul"},
    StringCap{&TerminalCaps::setaf, "setaf"},
    StringCap{&TerminalCaps::setab, "setab"},
    StringCap{&TerminalCaps::setrgbf, "setrgbf"},
    StringCap{&TerminalCaps::setrgbb, "setrgbb"},
    StringCap{&TerminalCaps::op, "op"},
    StringCap{&TerminalCaps::civis, "civis"},
    StringCap{&TerminalCaps::cnorm, "cnorm"},
    StringCap{&TerminalCaps::cursor_style, "Ss"},
    StringCap{&TerminalCaps::cursor_style_reset, "Se"},
    StringCap{&TerminalCaps::cursor_color_reset, "Cr"},
    StringCap{&TerminalCaps::smcup, "smcup"},
    StringCap{&TerminalCaps::rmcup, "rmcup"},
    StringCap{&TerminalCaps::smkx, "smkx"},
    StringCap{&TerminalCaps::rmkx, "rmkx"},
    StringCap{&TerminalCaps::smam, "smam"},
    StringCap{&TerminalCaps::rmam, "rmam"},
    StringCap{&TerminalCaps::bel, "bel"},
    StringCap{&TerminalCaps::cursor_query, "u7"},
    StringCap{&TerminalCaps::paste_on, "BE"},
    StringCap{&TerminalCaps::paste_off, "BD"},
});

void ReadStrings(TerminalCaps& caps) {
  for (const StringCap& capability : kStringCaps) caps.*capability.member = Text(capability.name);
}

// A screen addressed by ANSI control sequences, neither hardcopy nor generic: what a VT100 and
// every terminal since are, and what this program's queries and modes are written for.
bool VtHundredLike(const TerminalCaps& caps) {
  return !Flag("hc") && !Flag("gn") && caps.cup.starts_with("\x1b[");
}

std::string ReadFailure(int error_number) {
  return std::string(gettext("cannot read the terminal's description")) + ": " +
         std::strerror(error_number);
}

// TERMINFO for one call, and back to what it was after.
class TerminfoForOneCall {
 public:
  explicit TerminfoForOneCall(const std::string& directory) {
    if (const char* value = std::getenv("TERMINFO")) previous_ = value;
    setenv("TERMINFO", directory.c_str(), 1);
  }
  ~TerminfoForOneCall() {
    if (previous_) {
      setenv("TERMINFO", previous_->c_str(), 1);
    } else {
      unsetenv("TERMINFO");
    }
  }
  TerminfoForOneCall(const TerminfoForOneCall&) = delete;
  TerminfoForOneCall& operator=(const TerminfoForOneCall&) = delete;

 private:
  std::optional<std::string> previous_;
};

// A directory of the program's own holding one entry, removed with it.
class PrivateEntry {
 public:
  bool Make(std::string_view type, std::span<const std::uint8_t> bytes) {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr && *temporary == '/' ? temporary : "/tmp") +
        "/vorn-terminfo.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return false;
    directory_ = pattern;
    letter_ = directory_ + "/" + type[0];
    if (mkdir(letter_.c_str(), 0700) != 0) return false;
    file_ = letter_ + "/" + std::string(type);
    const int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && written;
  }
  const std::string& Directory() const { return directory_; }
  ~PrivateEntry() {
    if (!file_.empty()) unlink(file_.c_str());
    if (!letter_.empty()) rmdir(letter_.c_str());
    if (!directory_.empty()) rmdir(directory_.c_str());
  }

 private:
  std::string directory_;
  std::string letter_;
  std::string file_;
};

// setupterm for `type` ($TERM where null), but only on an entry that has been found where
// libtinfo looks and checked whole: libtinfo is given exactly those bytes, in a directory of the
// program's own that TERMINFO names for this one call, so that it reads no other file. A broken
// entry is refused, `error` naming its file; a missing one is what setupterm says of it.
int CheckedSetupterm(const char* type, int fd, int* status, std::string& error) {
  if (type == nullptr) type = std::getenv("TERM");
  *status = 0;
  if (type == nullptr || *type == '\0') return ERR;
  const TerminfoFile file = FindTerminfoFile(type, TerminfoDirectories(CurrentTerminfoPlaces()));
  switch (file.status) {
    case TerminfoFile::Status::kMissing:
      return ERR;
    case TerminfoFile::Status::kBroken:
      error =
          file.error_number == EMFILE || file.error_number == ENFILE
              ? ReadFailure(file.error_number)
              : std::string(gettext("the terminal's description is broken")) + ": " + file.problem;
      return ERR;
    case TerminfoFile::Status::kSound:
      break;
  }
  // Where no copy can be written (a file size limit, a full or read-only disk), libtinfo reads
  // the checked file where it was found, which TERMINFO then names first.
  PrivateEntry copy;
  const bool copied = copy.Make(type, file.bytes);
  if (!copied && (errno == EMFILE || errno == ENFILE)) {
    error = ReadFailure(errno);
    return ERR;
  }
  const TerminfoForOneCall terminfo(copied ? copy.Directory() : file.directory);
  ReadEntrySizeAsWritten();
  return setupterm(type, fd, status);
}

// The entry of `type`, loaded beside the current one, which stays current; null where there is
// none.
TERMINAL* LoadAside(const char* type) {
  TERMINAL* const previous = cur_term;
  int status = 0;
  std::string error;
  const bool loaded = CheckedSetupterm(type, STDERR_FILENO, &status, error) == 0;
  GiveBackStackBelow();
  TERMINAL* const entry = loaded ? cur_term : nullptr;
  set_curterm(previous);
  return entry;
}

}  // namespace

EntryLoad LoadTerminfo(int fd, const char* type, std::string& error) {
  int status = 0;
  errno = 0;
  const bool loaded = CheckedSetupterm(type, fd, &status, error) == 0;
  const int setupterm_errno = errno;
  GiveBackStackBelow();
  errno = setupterm_errno;
  if (loaded) return EntryLoad::kLoaded;
  // A broken entry is refused as it is: no other stands in for it.
  if (!error.empty()) return EntryLoad::kFailed;
  if (errno == EMFILE || errno == ENFILE || DescriptorShortage(fd)) {
    error = std::string(gettext("cannot read the terminal's description")) + ": " +
            std::strerror(errno);
    return EntryLoad::kFailed;
  }
  // 1: found, but for a hardcopy terminal; 0 and -1: no entry, or no database to hold one.
  return status == 1 ? EntryLoad::kUnusable : EntryLoad::kMissing;
}

bool TerminfoEntryExists(std::string_view type) {
  TERMINAL* const loaded = LoadAside(std::string(type).c_str());
  if (loaded == nullptr) return false;
  del_curterm(loaded);
  return true;
}

void UnloadTerminfo() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

TerminalCaps CurrentTerminalCaps() {
  TerminalCaps caps;
  ReadStrings(caps);
  caps.am = Flag("am");
  caps.xenl = Flag("xenl");
  caps.bce = Flag("bce");
  caps.msgr = Flag("msgr");
  caps.colors = std::max(tigetnum("colors"), 0);
  caps.direct_color = Flag("RGB") || Flag("Tc");
  caps.entry_rows = std::max(tigetnum("lines"), 0);
  caps.entry_columns = std::max(tigetnum("cols"), 0);
  caps.vt100_like = VtHundredLike(caps);
  // A terminal like a VT100 ignores a private mode it does not know, so bracketed paste is
  // asked of every one of them, whatever its entry says.
  if (caps.vt100_like && (caps.paste_on.empty() || caps.paste_off.empty())) {
    caps.paste_on = "\x1b[?2004h";
    caps.paste_off = "\x1b[?2004l";
  }
  return caps;
}

std::optional<TerminalCaps> TerminalCapsOf(const std::string& type) {
  TERMINAL* const previous = cur_term;
  TERMINAL* const loaded = LoadAside(type.c_str());
  if (loaded == nullptr) return std::nullopt;
  set_curterm(loaded);
  TerminalCaps caps = CurrentTerminalCaps();
  set_curterm(previous);
  del_curterm(loaded);
  return caps;
}

std::vector<TerminfoKey> TerminfoKeyStrings(std::span<const std::string> names) {
  std::vector<TerminfoKey> keys;
  // Every key is one of the names: room for them all at once, rather than a run of ever larger
  // copies, each left behind in the heap.
  keys.reserve(names.size());
  // The standard capabilities in terminfo's own order, which decides between two keys that send
  // the same string; then the extended ones (kUP, kLFT5, ...), which AddKey has not yet seen.
  for (int i = 0; strnames[i] != nullptr; ++i) {
    if (strnames[i][0] == 'k' &&
        std::find(names.begin(), names.end(), strnames[i]) != names.end()) {
      AddKey(keys, strnames[i]);
    }
  }
  for (const std::string& name : names) AddKey(keys, name);
  return keys;
}
