// SPDX-License-Identifier: MIT
#include "terminal/description/terminal_knowledge.h"

#include <cstdlib>

// Gathers the environment's hints about the terminal and keeps the resulting knowledge up to date.
// Describe makes a first identification from the environment and the capabilities. Apply then
// refines it with each answer and returns what that answer changed.
TerminalEnvironment CurrentTerminalEnvironment() {
  return {.term = std::getenv("TERM"),
          .vte_version = std::getenv("VTE_VERSION"),
          .konsole_version = std::getenv("KONSOLE_VERSION"),
          .tmux = std::getenv("TMUX"),
          .sty = std::getenv("STY"),
          .lines = std::getenv("LINES"),
          .columns = std::getenv("COLUMNS"),
          .esc_delay = std::getenv("ESCDELAY"),
          .colors = CurrentColorEnvironment()};
}

void TerminalKnowledge::Describe(const TerminalCaps& caps) {
  caps_ = caps;
  depth_ = ChooseDepth(caps_, environment_.colors);
  clues_ = EnvironmentClues(environment_.term, environment_.vte_version,
                            environment_.konsole_version, environment_.tmux, environment_.sty);
  known_ = Identify(clues_);
}

KnowledgeChange TerminalKnowledge::Apply(const TerminalAnswer& answer) {
  if (alt_keys_.Apply(answer)) return {.alt_keys = true};
  if (answer.kind == AnswerKind::kKeyboardFlags) {
    // A repeated keyboard flags answer reports no change.
    if (reports_keys_) return {};
    reports_keys_ = true;
    return {.reports_keys = true};
  }
  if (clues_.Apply(answer)) {
    const KnownTerminal* known = Identify(clues_);
    // New clues that still point to the same terminal report nothing.
    if (known == known_) return {};
    // Taken before known_ is replaced, so that only a need that newly arises is reported.
    const bool keys_were_normal = Needs().normal_cursor_keys;
    known_ = known;
    return {.shown = true, .normal_cursor_keys = !keys_were_normal && Needs().normal_cursor_keys};
  }
  return {.shown = cursor_.Apply(answer)};
}
