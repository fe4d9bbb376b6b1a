// SPDX-License-Identifier: MIT
#include "platform/terminal/terminfo.h"

#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/terminal/terminfo_params.h"

namespace {

// Modified cursor and editing keys are extended capabilities: a base name and a modifier digit
// (2 Shift, 3 Alt, 5 Ctrl, ...).
constexpr std::array<std::string_view, 11> kModifiedKeyBases = {
    "kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND", "kPRV", "kNXT", "kIC", "kDC", "kBEG"};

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

}  // namespace

bool LoadTerminfo(int fd, std::string& error) {
  int status = 0;
  errno = 0;
  if (setupterm(nullptr, fd, &status) == 0) return true;
  if (errno == EMFILE || errno == ENFILE || DescriptorShortage(fd)) {
    error = std::string("cannot read the terminal's description: ") + std::strerror(errno);
  }
  return false;
}

void UnloadTerminfo() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

TerminalCaps CurrentTerminalCaps() {
  TerminalCaps caps{.cup = Text("cup"),
                    .home = Text("home"),
                    .cr = Text("cr"),
                    .cuu1 = Text("cuu1"),
                    .cud1 = Text("cud1"),
                    .cuf1 = Text("cuf1"),
                    .cub1 = Text("cub1"),
                    .cuu = Text("cuu"),
                    .cud = Text("cud"),
                    .cuf = Text("cuf"),
                    .cub = Text("cub"),
                    .hpa = Text("hpa"),
                    .vpa = Text("vpa"),
                    .sc = Text("sc"),
                    .rc = Text("rc"),
                    .clear = Text("clear"),
                    .el = Text("el"),
                    .ech = Text("ech"),
                    .sgr0 = Text("sgr0"),
                    .bold = Text("bold"),
                    .rev = Text("rev"),
                    .blink = Text("blink"),
                    .setaf = Text("setaf"),
                    .setab = Text("setab"),
                    .op = Text("op"),
                    .civis = Text("civis"),
                    .cnorm = Text("cnorm"),
                    .cursor_style = Text("Ss"),
                    .smcup = Text("smcup"),
                    .rmcup = Text("rmcup"),
                    .smkx = Text("smkx"),
                    .rmkx = Text("rmkx"),
                    .smam = Text("smam"),
                    .rmam = Text("rmam"),
                    .bel = Text("bel"),
                    .paste_on = Text("BE"),
                    .paste_off = Text("BD")};
  if (caps.paste_on.empty() || caps.paste_off.empty()) {
    const bool xterm_keys = Text("kf1") == "\x1bOP";
    caps.paste_on = xterm_keys ? "\x1b[?2004h" : "";
    caps.paste_off = xterm_keys ? "\x1b[?2004l" : "";
  }
  caps.am = Flag("am");
  caps.xenl = Flag("xenl");
  caps.bce = Flag("bce");
  caps.msgr = Flag("msgr");
  caps.colors = std::max(tigetnum("colors"), 0);
  return caps;
}

std::optional<TerminalCaps> TerminalCapsOf(const std::string& type) {
  TERMINAL* const previous = cur_term;
  int status = 0;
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

std::vector<TerminfoKey> TerminfoKeyStrings() {
  std::vector<TerminfoKey> keys;
  for (int i = 0; strnames[i] != nullptr; ++i) {
    if (strnames[i][0] == 'k') AddKey(keys, strnames[i]);
  }
  for (const auto base : kModifiedKeyBases) {
    // Without a digit, kUP and kDN are Shift; the others of these are standard names.
    AddKey(keys, std::string(base));
    for (char modifier = '2'; modifier <= '8'; ++modifier) {
      AddKey(keys, std::string(base) + modifier);
    }
  }
  return keys;
}
