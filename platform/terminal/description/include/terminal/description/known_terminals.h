// SPDX-License-Identifier: MIT
// The terminals whose needs neither their terminfo entry nor their answers tell: how each is
// known, and what each needs. Any other terminal is shown as its entry and answers say.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/terminal_answers.h"
#include "terminal/description/terminal_caps.h"

struct TerminalNeeds {
  // Ctrl+Left and Ctrl+Right come as the other cursor-key mode's arrows: the cursor keys are kept
  // in normal mode, where Esc O is only ever Ctrl.
  bool normal_cursor_keys = false;
  // Its own cursor keeps one shape, or a colour of its own: the program draws it, an underline
  // while inserting and a block in the cell's text colour while overwriting.
  bool drawn_cursor_shapes = false;
  // In place of the entry's Ss and Se, where the terminal's own differ: Ss with 4 underline and
  // 2 block, Se the reset that gives its own setting back.
  std::string_view cursor_style = {};
  std::string_view cursor_style_reset = {};
  // F10 may open the terminal's menu, so the help line names Ctrl+S beside it.
  bool names_ctrl_s = false;
  friend constexpr bool operator==(const TerminalNeeds&, const TerminalNeeds&) = default;
};

struct KnownTerminal {
  std::string_view name = {};
  // How it is known, from what decides first to what decides last: the start of its XTVERSION
  // answer; the first number of its secondary device attributes, and the second where the first
  // is shared; its TERM; a variable it sets, which counts only where nothing sits between.
  std::string_view version_prefix = {};
  std::optional<std::uint16_t> kind = {};
  std::optional<std::uint16_t> kind_version = {};
  std::string_view term = {};
  std::string_view environment = {};
  TerminalNeeds needs = {};
};

// What is known of the terminal, from its answers and the environment.
struct TerminalClues {
  std::optional<std::array<std::uint16_t, 3>> kind;  // its secondary device attributes
  std::string version;                               // its XTVERSION text
  std::string term;
  // Variables of `environment` kind that the terminal set, where nothing sits between: not in
  // tmux or GNU screen, whose sessions inherit them.
  std::array<bool, 2> environment{};
  // Notes what `answer` says; false when it says nothing of the terminal's identity.
  bool Apply(const TerminalAnswer& answer);
};

// The clues the environment gives: TERM, and VTE_VERSION and KONSOLE_VERSION unless TERM names
// screen or tmux or TMUX or STY is set.
TerminalClues EnvironmentClues(const char* term, const char* vte_version,
                               const char* konsole_version, const char* tmux, const char* sty);

// The terminal the clues name, or null for one of no known needs. Its answers decide first: once
// it answered who it is, the environment, which may have been inherited, is not asked.
const KnownTerminal* Identify(const TerminalClues& clues);
// Its needs, none for null.
TerminalNeeds NeedsOf(const KnownTerminal* terminal);
// `caps` with the cursor's style and its reset as the terminal needs them.
TerminalCaps WithNeeds(TerminalCaps caps, const TerminalNeeds& needs);
