// SPDX-License-Identifier: MIT
// What the current terminal's terminfo entry says: its key strings and the capabilities the
// output path uses. The entry is loaded with setupterm, once, by the terminal session.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/key_decoder.h"
#include "terminal/description/terminal_caps.h"

enum class EntryLoad {
  kLoaded,
  kMissing,   // this system has no description of the type
  kUnusable,  // it has one, of a terminal that cannot show a screen (a hardcopy one)
  kFailed,    // a system error kept it from being read; `error` names it
};
// The entry of `type`, or of $TERM where `type` is null, made current.
EntryLoad LoadTerminfo(int fd, const char* type, std::string& error);
// Whether this system has a usable entry for `type`; the current entry stays as it was.
bool TerminfoEntryExists(std::string_view type);
// Lets go of the entry LoadTerminfo made current.
void UnloadTerminfo();

// The capabilities of the current entry.
TerminalCaps CurrentTerminalCaps();
// The capabilities of the entry for terminal type `type`, leaving the current one as it was.
std::optional<TerminalCaps> TerminalCapsOf(const std::string& type);

// The key capabilities among `names` that the current entry has, standard and extended (kLFT5,
// kHOM3, ...).
std::vector<TerminfoKey> TerminfoKeyStrings(std::span<const std::string> names);
