// SPDX-License-Identifier: MIT
// What is known of the terminal: its entry, what the environment said when the program started,
// and what its answers have said since, with what each answer changed.
#pragma once

#include "input/terminal_answers.h"
#include "terminal/description/alt_key_modes.h"
#include "terminal/description/color_choice.h"
#include "terminal/description/cursor_look.h"
#include "terminal/description/known_terminals.h"
#include "terminal/description/terminal_caps.h"
#include "terminal/description/terminal_colors.h"

// The environment's say of the terminal, each value as getenv gave it at start, null when
// unset.
struct TerminalEnvironment {
  const char* term = nullptr;
  const char* vte_version = nullptr;
  const char* konsole_version = nullptr;
  const char* tmux = nullptr;
  const char* sty = nullptr;
  const char* lines = nullptr;
  const char* columns = nullptr;
  const char* esc_delay = nullptr;
  ColorEnvironment colors = {};
};

TerminalEnvironment CurrentTerminalEnvironment();

// What an answer changed.
struct KnowledgeChange {
  bool shown = false;         // how the screen is shown: the cursor's look, or the terminal known
  bool alt_keys = false;      // an Alt key mode said to be reset, which AltKeySettingFor sets
  bool reports_keys = false;  // the keyboard protocol answered, for the first time
  // The terminal now known keeps its cursor keys in normal mode, which the one before did not.
  bool normal_cursor_keys = false;
  bool Any() const { return shown || alt_keys || reports_keys || normal_cursor_keys; }
};

class TerminalKnowledge {
 public:
  TerminalKnowledge() = default;
  explicit TerminalKnowledge(const TerminalEnvironment& environment) : environment_(environment) {}

  // The terminal's entry is loaded: the colours and the terminal known follow from it and the
  // environment. Each multiplexer rule stays where it is: the colours distrust direct colour
  // under GNU screen, the clues the terminals' variables under screen and tmux.
  void Describe(const TerminalCaps& caps);
  // Notes what the terminal said.
  KnowledgeChange Apply(const TerminalAnswer& answer);

  const TerminalEnvironment& Environment() const { return environment_; }
  const TerminalCaps& Caps() const { return caps_; }
  ColorDepth Depth() const { return depth_; }
  const CursorLook& Cursor() const { return cursor_; }
  const AltKeyModes& AltKeys() const { return alt_keys_; }
  // The terminal answered for its keyboard protocol.
  bool ReportsKeys() const { return reports_keys_; }
  // What the terminal needs as a known one, from its answers and the environment so far.
  TerminalNeeds Needs() const { return NeedsOf(known_); }

 private:
  TerminalEnvironment environment_;
  TerminalCaps caps_;
  ColorDepth depth_ = ColorDepth::kMonochrome;
  CursorLook cursor_;
  AltKeyModes alt_keys_;
  bool reports_keys_ = false;
  TerminalClues clues_;
  const KnownTerminal* known_ = nullptr;
};
