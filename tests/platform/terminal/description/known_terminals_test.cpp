// SPDX-License-Identifier: MIT
// Which known terminal the answers and the environment name, and what it then needs.
#include "terminal/description/known_terminals.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using Kind = std::array<std::uint16_t, 3>;

// Works on its own copy of the clues, so the shared xterm and vte_env below stay as the
// environment gave them. Leaving out the version stands for a terminal that reported its kind but
// no XTVERSION text.
TerminalClues Answered(TerminalClues clues, std::optional<Kind> kind, std::string version = {}) {
  clues.kind = kind;
  clues.version = std::move(version);
  return clues;
}

// Identify gives a null pointer for a terminal it does not know; turning that into a word lets one
// string comparison serve both outcomes.
std::string_view NameOf(const KnownTerminal* terminal) {
  return terminal != nullptr ? terminal->name : "unknown";
}

// An answer outranks an inherited variable even when it names nobody: vte_env with kind 84, 0, 0
// ends as "unknown" and does not fall back to VTE. Without answers, VTE's variable counts only if
// neither the tmux nor the GNU screen variable is set and TERM is not a screen one.
TEST(KnownTerminalsTest, AnswersDecideFirstAndTheEnvironmentOnlyWhereNothingSitsBetween) {
  // The arguments after TERM are, in order, the variables of VTE, Konsole, tmux and GNU screen,
  // with null for one that is not set.
  const TerminalClues xterm =
      EnvironmentClues("xterm-256color", nullptr, nullptr, nullptr, nullptr);
  // Differs from the clues above in VTE's variable alone, so a different result between the two
  // comes from that variable.
  const TerminalClues vte_env =
      EnvironmentClues("xterm-256color", "7006", nullptr, nullptr, nullptr);
  const struct {
    const char* name;
    TerminalClues clues;
    std::string_view expected;
  } cases[] = {
      {"nothing said", xterm, "unknown"},
      {"VTE by its kind", Answered(xterm, Kind{65, 7006, 1}), "VTE"},
      {"VTE by its variable, before any answer", vte_env, "VTE"},
      {"VTE's variable in tmux",
       EnvironmentClues("tmux-256color", "7006", nullptr, "/tmp/tmux-0/default,1,0", nullptr),
       "unknown"},
      {"VTE's variable under TERM=screen",
       EnvironmentClues("screen.xterm-256color", "7006", nullptr, nullptr, nullptr), "unknown"},
      {"VTE's variable in GNU screen",
       EnvironmentClues("xterm-256color", "7006", nullptr, nullptr, "1234.pts-0"), "unknown"},
      {"tmux answering for itself inside VTE",
       Answered(EnvironmentClues("tmux-256color", "7006", nullptr, "x", nullptr), Kind{84, 0, 0},
                "tmux 3.3a"),
       "unknown"},
      {"an inherited variable, another terminal answering",
       Answered(vte_env, Kind{41, 379, 0}, "XTerm(379)"), "xterm"},
      {"an inherited variable, an unknown terminal answering", Answered(vte_env, Kind{84, 0, 0}),
       "unknown"},
      {"XTVERSION before a kind number that VTE shares",
       Answered(xterm, Kind{65, 379, 0}, "XTerm(379)"), "xterm"},
      {"Konsole by its variable",
       EnvironmentClues("xterm-256color", nullptr, "221203", nullptr, nullptr), "Konsole"},
      {"Konsole by its answers", Answered(xterm, Kind{1, 115, 0}, "Konsole 22.12.3"), "Konsole"},
      {"kitty shares Konsole's first number", Answered(xterm, Kind{1, 4000, 26}), "unknown"},
      {"PuTTY",
       Answered(EnvironmentClues("xterm", nullptr, nullptr, nullptr, nullptr), Kind{0, 136, 0}),
       "PuTTY"},
      {"Alacritty shares PuTTY's first number", Answered(xterm, Kind{0, 1700, 1}), "unknown"},
      {"rxvt-unicode by its kind", Answered(xterm, Kind{85, 95, 0}), "rxvt-unicode"},
      {"rxvt-unicode by TERM",
       EnvironmentClues("rxvt-unicode-256color", nullptr, nullptr, nullptr, nullptr),
       "rxvt-unicode"},
      {"mlterm", Answered(xterm, Kind{24, 279, 0}), "mlterm"},
      {"zutty", Answered(xterm, Kind{64, 0, 0}), "zutty"},
      {"mosh, answering as a VT220",
       Answered(EnvironmentClues("xterm-256color", nullptr, nullptr, nullptr, nullptr),
                Kind{1, 10, 0}),
       "mosh"},
      {"GNU screen by its kind",
       Answered(EnvironmentClues("screen", nullptr, nullptr, nullptr, "1234.pts-0"),
                Kind{83, 40900, 0}),
       "GNU screen"},
      {"GNU screen before it answers: TERM=screen may be tmux's",
       EnvironmentClues("screen", nullptr, nullptr, nullptr, nullptr), "unknown"},
      {"tmux under TERM=screen",
       Answered(EnvironmentClues("screen", nullptr, nullptr, "x", nullptr), Kind{84, 0, 0}),
       "unknown"},
      {"Terminology by its XTVERSION", Answered(xterm, Kind{61, 337, 0}, "terminology 1.13.0"),
       "Terminology"},
      {"Eterm by TERM, answering nothing",
       EnvironmentClues("Eterm", nullptr, nullptr, nullptr, nullptr), "Eterm"},
      {"qterminal and cool-retro-term: Konsole's version, PuTTY's first number",
       Answered(xterm, Kind{0, 115, 0}), "unknown"},
      {"the Linux console", EnvironmentClues("linux", nullptr, nullptr, nullptr, nullptr),
       "the Linux console"},
      {"linux-like TERM of another name",
       EnvironmentClues("linuxish", nullptr, nullptr, nullptr, nullptr), "unknown"},
      {"st, answering no kind", EnvironmentClues("st-256color", nullptr, nullptr, nullptr, nullptr),
       "unknown"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The first kind number is not enough by itself. With 0 in front, 136 gives PuTTY while 1700
    // and 115 stay unknown; with 1 in front, 10 gives mosh and 4000 stays unknown. Version text
    // comes before the numbers: 65, 379, 0 with "XTerm(379)" is xterm, although 65, 7006, 1 is
    // VTE.
    EXPECT_EQ(NameOf(Identify(test.clues)), test.expected);
  }
}

TEST(KnownTerminalsTest, AnUnknownTerminalNeedsNothingAndKeepsItsEntry) {
  // NeedsOf has to accept the null that Identify returns, so callers can chain the two without a
  // check.
  EXPECT_EQ(NeedsOf(nullptr), TerminalNeeds{});
  TerminalCaps caps;
  caps.cursor_style = "\x1b[%p1%d q";
  caps.cursor_style_reset = "\x1b[2 q";
  // Empty needs must replace nothing, which leaves an unknown terminal with the cursor strings of
  // its terminfo entry.
  const TerminalCaps kept = WithNeeds(caps, {});
  EXPECT_EQ(kept.cursor_style, caps.cursor_style);
  EXPECT_EQ(kept.cursor_style_reset, caps.cursor_style_reset);
  // Konsole: its own reset in place of the entry's steady block.
  const TerminalClues konsole = EnvironmentClues("xterm-256color", nullptr, "1", nullptr, nullptr);
  // Runs the whole chain from clues to terminal to needs to capabilities. Konsole's variable is
  // just "1" here, so being set is enough and no real version number is required.
  EXPECT_EQ(WithNeeds(caps, NeedsOf(Identify(konsole))).cursor_style_reset, "\x1b[0 q");
}

// Apply reports whether it took the answer: true for the terminal's kind and version, false for
// answers that say nothing about identity.
TEST(KnownTerminalsTest, IdentityAnswersAreTakenAndOthersLeft) {
  TerminalClues clues;
  EXPECT_FALSE(clues.Apply({.kind = AnswerKind::kDeviceAttributes}));
  EXPECT_FALSE(clues.Apply({.kind = AnswerKind::kCursorStyle, .values = {2, 0, 0}}));
  EXPECT_TRUE(clues.Apply({.kind = AnswerKind::kTerminalKind, .values = {65, 7006, 1}}));
  TerminalAnswer version{.kind = AnswerKind::kTerminalVersion};
  // The copy is bounded by the buffer's size and adds no terminator. The ten characters leave the
  // rest of the buffer as it was initialised, and none of that may show up in the stored version.
  std::string_view("XTerm(379)").copy(version.name.data(), version.name.size());
  EXPECT_TRUE(clues.Apply(version));
  // The version arrived after the kind and must not displace it. The extra parentheses keep the
  // macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(clues.kind, (Kind{65, 7006, 1}));
  EXPECT_EQ(clues.version, "XTerm(379)");
}

}  // namespace
