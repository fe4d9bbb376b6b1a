// SPDX-License-Identifier: MIT
// Which colours the form is drawn in, from real terminfo entries and the environment.
#include "terminal/description/color_choice.h"

#include <gtest/gtest.h>

#include "terminal/description/terminfo.h"

namespace {

// Each row pairs a terminfo entry with an environment, and ChooseDepth must turn the two into the
// expected depth. The rows overlap on purpose to fix the precedence. A non-empty NO_COLOR beats an
// entry that has direct colour, and the palette value "terminal" holds both that entry and
// COLORTERM down to sixteen. COLORTERM raises xterm-256color to direct colour but cannot give
// vt100 any.
TEST(ColorChoice, PcColoursWhereTheTerminalTakesDirectColourUnlessAsked) {
  struct Case {
    const char* name;
    // Picks the terminfo entry only; the terminal type ChooseDepth sees in the environment is
    // separate, and just the screen and tmux rows set it.
    const char* type;
    ColorEnvironment environment;
    ColorDepth depth;
  };
  const Case cases[] = {
      {"the entry says RGB", "xterm-direct", {}, ColorDepth::kDirect},
      {"the entry says Tc", "xterm-kitty", {}, ColorDepth::kDirect},
      {"COLORTERM truecolor", "xterm-256color", {.colorterm = "truecolor"}, ColorDepth::kDirect},
      {"COLORTERM 24bit", "xterm-256color", {.colorterm = "24bit"}, ColorDepth::kDirect},
      {"no word of direct colour", "xterm-256color", {.colorterm = "yes"}, ColorDepth::kSixteen},
      {"GNU screen passes COLORTERM on",
       "screen-256color",
       {.colorterm = "truecolor", .terminal_type = "screen-256color"},
       ColorDepth::kSixteen},
      {"tmux takes it",
       "tmux-256color",
       {.colorterm = "truecolor", .terminal_type = "tmux-256color"},
       ColorDepth::kDirect},
      {"the terminal's own palette asked for",
       "xterm-direct",
       {.palette = "terminal", .colorterm = "truecolor"},
       ColorDepth::kSixteen},
      {"NO_COLOR wins", "xterm-direct", {.no_color = "1"}, ColorDepth::kMonochrome},
      {"an empty NO_COLOR does not", "xterm-direct", {.no_color = ""}, ColorDepth::kDirect},
      {"no colours at all", "vt100", {.colorterm = "truecolor"}, ColorDepth::kMonochrome},
      {"eight colours", "linux", {}, ColorDepth::kEight},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto caps = TerminalCapsOf(test.type);
    // A missing entry fails its own row and moves on, so the empty optional is never dereferenced
    // and the later rows still run.
    if (!caps) {
      ADD_FAILURE() << "no terminfo entry for " << test.type;
      continue;
    }
    EXPECT_EQ(ChooseDepth(*caps, test.environment), test.depth);
  }
}

}  // namespace
