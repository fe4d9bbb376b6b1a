// SPDX-License-Identifier: MIT
#include "terminal/description/color_choice.h"

#include <cstdlib>
#include <string_view>

namespace {

bool SetAndNotEmpty(const char* value) { return value != nullptr && *value != '\0'; }

// The null test comes first because a string_view cannot be made from null. The match is exact:
// "TrueColor" is not "truecolor".
bool Is(const char* value, std::string_view text) { return value != nullptr && value == text; }

// The entry's word is taken before TERM is looked at, so it holds under screen too. A TERM of
// "screen-256color" rules out only COLORTERM, and an unset TERM rules out nothing.
bool DirectColorSaid(const TerminalCaps& caps, const ColorEnvironment& environment) {
  if (caps.direct_color) return true;
  const bool under_screen = environment.terminal_type != nullptr &&
                            std::string_view(environment.terminal_type).starts_with("screen");
  return !under_screen &&
         (Is(environment.colorterm, "truecolor") || Is(environment.colorterm, "24bit"));
}

}  // namespace

// The pointers lead into the environment itself, so a later setenv or putenv may leave them stale.
ColorEnvironment CurrentColorEnvironment() {
  return {.no_color = std::getenv("NO_COLOR"),
          .palette = std::getenv("VORN_PALETTE"),
          .colorterm = std::getenv("COLORTERM"),
          .terminal_type = std::getenv("TERM")};
}

ColorDepth ChooseDepth(const TerminalCaps& caps, const ColorEnvironment& environment) {
  const bool no_color = SetAndNotEmpty(environment.no_color);
  const ColorDepth palette_depth = DepthFor(no_color ? 0 : caps.colors, no_color);
  // Settled before direct colour is considered: COLORTERM=truecolor cannot bring colour back to a
  // monochrome choice.
  if (palette_depth == ColorDepth::kMonochrome || Is(environment.palette, "terminal")) {
    return palette_depth;
  }
  return DirectColorSaid(caps, environment) ? ColorDepth::kDirect : palette_depth;
}
