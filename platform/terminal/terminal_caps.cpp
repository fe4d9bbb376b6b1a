#include "platform/terminal/terminal_caps.h"

#include "platform/terminal/terminfo_params.h"

std::string CursorStyleSequence(const TerminalCaps& caps, int style) {
  return ExpandCapability(caps.cursor_style, {style});
}

std::string LeavingSequence(const TerminalCaps& caps) {
  return WithoutPadding(caps.sgr0) + WithoutPadding(caps.cnorm) + WithoutPadding(caps.rmkx) +
         WithoutPadding(caps.rmcup) + CursorStyleSequence(caps, 0);
}

std::string EnteringSequence(const TerminalCaps& caps) {
  return WithoutPadding(caps.smcup) + WithoutPadding(caps.smkx);
}
