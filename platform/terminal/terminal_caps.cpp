// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_caps.h"

#include "platform/terminal/terminfo_params.h"

std::string CursorStyleSequence(const TerminalCaps& caps, int style) {
  return ExpandCapability(caps.cursor_style, {style});
}

std::string LeavingSequence(const TerminalCaps& caps, int rows) {
  // cup counts from 0: 24 rows give row 23, column 0. With no rows known, the move is left out.
  const std::string to_last_row = rows > 0 ? ExpandCapability(caps.cup, {rows - 1, 0}) : "";
  return WithoutPadding(caps.paste_off) + WithoutPadding(caps.sgr0) + WithoutPadding(caps.cnorm) +
         to_last_row + WithoutPadding(caps.rmkx) + WithoutPadding(caps.rmcup) +
         CursorStyleSequence(caps, 0);
}

// LeavingSequence undoes these three in reverse order: paste_off, rmkx, rmcup.
std::string EnteringSequence(const TerminalCaps& caps) {
  return WithoutPadding(caps.smcup) + WithoutPadding(caps.smkx) + WithoutPadding(caps.paste_on);
}
