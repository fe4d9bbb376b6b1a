// SPDX-License-Identifier: MIT
// What the current terminal's terminfo entry says: its key strings and the capabilities the
// output path uses. The entry is loaded with setupterm, once, by the terminal session.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/input/key_decoder.h"
#include "platform/terminal/description/terminal_caps.h"

// The entry of $TERM, made current. False when there is none; `error` then names a system error
// that kept it from being read, or stays empty when the type has no usable entry.
bool LoadTerminfo(int fd, std::string& error);
// Lets go of the entry LoadTerminfo made current.
void UnloadTerminfo();

// The capabilities of the current entry.
TerminalCaps CurrentTerminalCaps();
// The capabilities of the entry for terminal type `type`, leaving the current one as it was.
std::optional<TerminalCaps> TerminalCapsOf(const std::string& type);

// The key capabilities among `names` that the current entry has, standard and extended (kLFT5,
// kHOM3, ...).
std::vector<TerminfoKey> TerminfoKeyStrings(std::span<const std::string> names);
