// SPDX-License-Identifier: MIT
// Which entry stands in for a terminal type the system has no description of, from the names the
// system has, and which Debian package holds the type's own.
#include "terminal/description/stand_in_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace {

// ncurses-base and ncurses-term, as a full Debian 12 has them: no entry of the new terminals.
constexpr auto kFullSystem = std::to_array<std::string_view>(
    {"xterm-256color", "xterm", "kitty", "screen-256color", "screen", "tmux-256color", "rxvt",
     "rxvt-unicode-256color", "putty-256color", "putty"});
// ncurses-base alone: no kitty, putty or plain rxvt.
constexpr auto kBaseOnly =
    std::to_array<std::string_view>({"xterm-256color", "xterm", "screen-256color", "screen",
                                     "tmux-256color", "rxvt-unicode-256color"});
// A system from long ago, before 256 colours.
constexpr auto kOldSystem = std::to_array<std::string_view>({"xterm", "screen", "rxvt", "putty"});

TEST(StandInEntryTest, TheNearestEntryOfTheFamilyThatTheSystemHasStandsIn) {
  const struct {
    std::string_view type;
    std::span<const std::string_view> system;
    std::string_view expected;  // empty: none stands in
  } cases[] = {
      {"xterm-ghostty", kFullSystem, "xterm-256color"},
      {"ghostty", kFullSystem, "xterm-256color"},
      {"wezterm", kFullSystem, "xterm-256color"},
      {"contour", kFullSystem, "xterm-256color"},
      {"contour-latest", kFullSystem, "xterm-256color"},
      {"rio", kFullSystem, "xterm-256color"},
      {"foot", kFullSystem, "xterm-256color"},
      {"alacritty", kBaseOnly, "xterm-256color"},
      {"xterm-ghostty", kOldSystem, "xterm"},
      {"xterm-new-thing", kFullSystem, "xterm-256color"},
      {"xterm-direct", kBaseOnly, "xterm-256color"},
      // kitty's own entry before xterm's; ncurses-base has none.
      {"xterm-kitty", kFullSystem, "kitty"},
      {"xterm-kitty", kBaseOnly, "xterm-256color"},
      {"xterm-kitty", kOldSystem, "xterm"},
      {"screen.xterm-ghostty", kFullSystem, "screen-256color"},
      {"screen-256color-bce", kOldSystem, "screen"},
      {"tmux-direct", kFullSystem, "tmux-256color"},
      {"tmux-direct", kOldSystem, "screen"},
      {"rxvt-unicode-direct", kFullSystem, "rxvt-unicode-256color"},
      {"rxvt-unicode-direct", kOldSystem, "rxvt"},
      {"putty-direct", kFullSystem, "putty-256color"},
      {"putty-direct", kBaseOnly, ""},
      {"putty-direct", kOldSystem, "putty"},
      // Of no known family: a name that merely starts like one does not count.
      {"riot", kFullSystem, ""},
      {"xterm", {}, ""},
      {"footnote", kFullSystem, ""},
      {"blorp", kFullSystem, ""},
      {"", kFullSystem, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.type);
    const auto chosen = ChooseStandIn(test.type, [&](std::string_view entry) {
      return std::find(test.system.begin(), test.system.end(), entry) != test.system.end();
    });
    EXPECT_EQ(chosen.value_or(""), test.expected);
  }
}

TEST(StandInEntryTest, DebiansPackageOfTheTypesOwnDescription) {
  const struct {
    std::string_view type;
    std::string_view package;
  } cases[] = {
      {"xterm-kitty", "kitty-terminfo"},
      {"foot", "foot-terminfo"},
      {"foot-direct", "foot-terminfo"},
      {"alacritty", "ncurses-term"},
      {"kitty", "ncurses-term"},
      {"st-256color", "ncurses-term"},
      {"xterm-ghostty", ""},
      {"wezterm", ""},
      {"stterm", ""},
      {"blorp", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.type);
    EXPECT_EQ(DescriptionPackage(test.type), test.package);
  }
}

}  // namespace
