// SPDX-License-Identifier: MIT
#include "platform/terminal/description/terminal_caps.h"

#include "platform/terminal/description/terminfo_params.h"

std::string LeavingSequence(const TerminalCaps& caps, int rows,
                            const std::string& cursor_give_back) {
  const std::string to_last_row = rows > 0 ? ExpandCapability(caps.cup, {rows - 1, 0}) : "";
  return caps.paste_off + caps.sgr0 + caps.cnorm + to_last_row + caps.rmkx + caps.rmcup +
         cursor_give_back;
}

std::string EnteringSequence(const TerminalCaps& caps, std::string_view first_question) {
  return caps.smcup + std::string(first_question) + caps.smkx + caps.paste_on;
}
