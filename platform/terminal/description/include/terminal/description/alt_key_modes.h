// SPDX-License-Identifier: MIT
// How the terminal sends Alt with a key, as it says when asked at start: xterm and mlterm as
// Debian ships them set the character's eighth bit, which reads as another character (Alt+X as
// ø); asked to, they send an Esc before it, which is the PC's Alt.
#pragma once

#include <optional>
#include <string>

#include "input/terminal_answers.h"

struct AltKeyModes {
  // The answers to DECRQM of modes 1036 (Meta sends Esc) and 1039 (Alt sends Esc): 1 set,
  // 2 reset, 3 or 4 for good, 0 not known.
  std::optional<int> meta_sends_escape{};
  std::optional<int> alt_sends_escape{};

  // Notes what `answer` says; false when it says nothing of either mode.
  bool Apply(const TerminalAnswer& answer);
  // The modes set while the form runs: those the terminal said were reset, and no other, so
  // that the way back is known.
  std::string Setting() const;
  // What gives them back: leaving, a suspend and a crash write it.
  std::string GiveBack() const;
};

// What `answer`, noted, asks to be set now: Setting's part for that one mode.
std::string AltKeySettingFor(const TerminalAnswer& answer);
