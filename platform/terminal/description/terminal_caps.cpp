// SPDX-License-Identifier: MIT
#include "terminal/description/terminal_caps.h"

#include "terminal/description/terminfo_params.h"

std::string LeavingSequence(const TerminalCaps& caps, int rows, const std::string& cursor_give_back,
                            std::string_view keys_back) {
  // The pen goes back to the terminal's own first: a terminal with bce erases in the pen's
  // background. The screen is then cleared, which on an alternate screen nobody sees, and where
  // the terminal has none (or ignores the switch) leaves no cell in the form's colours.
  std::string leaving = caps.paste_off + caps.sgr0 + caps.op;
  if (!caps.clear.empty()) {
    leaving += caps.clear;
  } else if (rows > 0) {
    leaving += ExpandCapability(caps.cup, {rows - 1, 0});
  }
  return leaving + caps.cnorm + caps.rmkx + std::string(keys_back) + caps.rmcup + cursor_give_back;
}

std::string EnteringSequence(const TerminalCaps& caps, std::string_view first_question) {
  return caps.smcup + std::string(first_question) + caps.smkx + caps.paste_on;
}
