// SPDX-License-Identifier: MIT
#include "terminal_pen.h"

#include <string_view>

#include "terminal/description/terminfo_params.h"

namespace {

// A palette colour by the entry's setaf or setab; a direct one by its setrgbf or setrgbb, else
// by the SGR that every terminal taking direct colour reads (38;2 or 48;2).
std::string ColorSequence(const std::string& palette, const std::string& direct, int sgr,
                          int color) {
  if (!IsDirectColor(color)) return ExpandCapability(palette, {color});
  const int red = (color >> 16) & 0xFF;
  const int green = (color >> 8) & 0xFF;
  const int blue = color & 0xFF;
  if (!direct.empty()) return ExpandCapability(direct, {red, green, blue});
  return "\x1b[" + std::to_string(sgr) + ";2;" + std::to_string(red) + ";" + std::to_string(green) +
         ";" + std::to_string(blue) + "m";
}

// ESC [ and parameters of digits and ";" and m: an SGR that another can be joined to.
bool IsPlainSgr(std::string_view sequence) {
  if (sequence.size() < 4 || sequence.substr(0, 2) != "\x1b[" || sequence.back() != 'm') {
    return false;
  }
  const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  return parameters.front() != ';' && parameters.back() != ';' &&
         parameters.find_first_not_of("0123456789;") == std::string_view::npos;
}

// Appends `sequence`, as one SGR with the plain SGR that `out` ends in after `from` where both
// are plain: ESC [ 93 m and ESC [ 44 m go as ESC [ 93 ; 44 m.
void AppendJoined(std::string& out, std::size_t from, std::string_view sequence) {
  const std::size_t last = out.rfind('\x1b');
  if (IsPlainSgr(sequence) && last != std::string::npos && last >= from &&
      IsPlainSgr(std::string_view(out).substr(last))) {
    out.back() = ';';
    out += sequence.substr(2);
    return;
  }
  out += sequence;
}

}  // namespace

// Attributes can only be taken away all at once (sgr0), colours back to the terminal's own with
// op; whatever is already right is not sent.
void SetPen(const TerminalCaps& caps, const TerminalStyle& style, std::optional<TerminalStyle>& pen,
            std::string& out) {
  if (pen == style) return;
  TerminalStyle now = pen.value_or(TerminalStyle{});
  bool reset = !pen || (now.bold && !style.bold) || (now.reverse && !style.reverse) ||
               (now.blink && !style.blink) || (now.underline && !style.underline);
  const bool to_own_colors = (style.foreground < 0 && now.foreground >= 0) ||
                             (style.background < 0 && now.background >= 0);
  if (!reset && to_own_colors) {
    if (caps.op.empty()) {
      reset = true;
    } else {
      out += caps.op;
      now.foreground = now.background = -1;
    }
  }
  // Once the first frame's sgr0 has set the character set, the program never changes it: a
  // later reset is the SGR 0 in it, which what follows joins (ESC [ 0 ; 1 m).
  const bool reset_by_sgr = pen && (caps.sgr0.find("\x1b[m") != std::string::npos ||
                                    caps.sgr0.find("\x1b[0m") != std::string::npos);
  const std::size_t joined_from = out.size();
  if (reset) out += reset_by_sgr ? "\x1b[0m" : caps.sgr0;
  if (reset) now = TerminalStyle{};
  if (style.bold && !now.bold) AppendJoined(out, joined_from, caps.bold);
  if (style.reverse && !now.reverse) AppendJoined(out, joined_from, caps.rev);
  if (style.blink && !now.blink) AppendJoined(out, joined_from, caps.blink);
  if (style.underline && !now.underline) AppendJoined(out, joined_from, caps.smul);
  if (style.foreground >= 0 && style.foreground != now.foreground) {
    AppendJoined(out, joined_from, ColorSequence(caps.setaf, caps.setrgbf, 38, style.foreground));
  }
  if (style.background >= 0 && style.background != now.background) {
    AppendJoined(out, joined_from, ColorSequence(caps.setab, caps.setrgbb, 48, style.background));
  }
  pen = style;
}
