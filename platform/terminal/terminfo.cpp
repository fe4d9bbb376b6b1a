// SPDX-License-Identifier: MIT
#include "platform/terminal/terminfo.h"

#include <curses.h>  // use_env, which libtinfo holds
#include <fcntl.h>
#include <libintl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/terminal/terminfo_params.h"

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

// setupterm does not say why it found no entry, and errno then holds only its last search: one
// more descriptor tells a shortage from a type it has no entry for.
bool DescriptorShortage(int fd) {
  const int probe = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (probe < 0) return true;
  close(probe);
  return false;
}

void ReadMotion(TerminalCaps& caps) {
  caps.cup = Text("cup");
  caps.home = Text("home");
  caps.cr = Text("cr");
  caps.cuu1 = Text("cuu1");
  caps.cud1 = Text("cud1");
  caps.cuf1 = Text("cuf1");
  caps.cub1 = Text("cub1");
  caps.cuu = Text("cuu");
  caps.cud = Text("cud");
  caps.cuf = Text("cuf");
  caps.cub = Text("cub");
  caps.hpa = Text("hpa");
  caps.vpa = Text("vpa");
  caps.sc = Text("sc");
  caps.rc = Text("rc");
}

// Erasing, inserting, attributes and colours.
void ReadDrawing(TerminalCaps& caps) {
  caps.clear = Text("clear");
  caps.el = Text("el");
  caps.ech = Text("ech");
  caps.ich1 = Text("ich1");
  caps.ich = Text("ich");
  caps.smir = Text("smir");
  caps.rmir = Text("rmir");
  caps.sgr0 = Text("sgr0");
  caps.bold = Text("bold");
  caps.rev = Text("rev");
  caps.blink = Text("blink");
  caps.setaf = Text("setaf");
  caps.setab = Text("setab");
  caps.setrgbf = Text("setrgbf");
  caps.setrgbb = Text("setrgbb");
  caps.op = Text("op");
}

// The cursor, the screen's modes, the keypad and the bell.
void ReadModes(TerminalCaps& caps) {
  caps.civis = Text("civis");
  caps.cnorm = Text("cnorm");
  caps.cursor_style = Text("Ss");
  caps.cursor_style_reset = Text("Se");
  caps.cursor_color_reset = Text("Cr");
  caps.smcup = Text("smcup");
  caps.rmcup = Text("rmcup");
  caps.smkx = Text("smkx");
  caps.rmkx = Text("rmkx");
  caps.smam = Text("smam");
  caps.rmam = Text("rmam");
  caps.bel = Text("bel");
  caps.paste_on = Text("BE");
  caps.paste_off = Text("BD");
}

// A screen addressed by ANSI control sequences, neither hardcopy nor generic: what a VT100 and
// every terminal since are, and what this program's queries and modes are written for.
bool VtHundredLike(const TerminalCaps& caps) {
  return !Flag("hc") && !Flag("gn") && caps.cup.starts_with("\x1b[");
}

}  // namespace

bool LoadTerminfo(int fd, std::string& error) {
  int status = 0;
  ReadEntrySizeAsWritten();
  errno = 0;
  if (setupterm(nullptr, fd, &status) == 0) return true;
  if (errno == EMFILE || errno == ENFILE || DescriptorShortage(fd)) {
    error = std::string(gettext("cannot read the terminal's description")) + ": " +
            std::strerror(errno);
  }
  return false;
}

void UnloadTerminfo() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

TerminalCaps CurrentTerminalCaps() {
  TerminalCaps caps;
  ReadMotion(caps);
  ReadDrawing(caps);
  ReadModes(caps);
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
  int status = 0;
  ReadEntrySizeAsWritten();
  if (setupterm(type.c_str(), STDERR_FILENO, &status) != 0) {
    set_curterm(previous);
    return std::nullopt;
  }
  TERMINAL* const loaded = cur_term;
  TerminalCaps caps = CurrentTerminalCaps();
  set_curterm(previous);
  del_curterm(loaded);
  return caps;
}

std::vector<TerminfoKey> TerminfoKeyStrings(std::span<const std::string> names) {
  std::vector<TerminfoKey> keys;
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
