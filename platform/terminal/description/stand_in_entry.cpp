// SPDX-License-Identifier: MIT
#include "terminal/description/stand_in_entry.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 3> kKittyEntries = {"kitty", "xterm-256color", "xterm"};
constexpr std::array<std::string_view, 2> kXtermEntries = {"xterm-256color", "xterm"};
constexpr std::array<std::string_view, 2> kScreenEntries = {"screen-256color", "screen"};
constexpr std::array<std::string_view, 2> kTmuxEntries = {"tmux-256color", "screen"};
constexpr std::array<std::string_view, 2> kRxvtEntries = {"rxvt-unicode-256color", "rxvt"};
constexpr std::array<std::string_view, 2> kPuttyEntries = {"putty-256color", "putty"};

enum class Match {
  kTerminal,  // the name, or the name and a variant after a hyphen (contour-latest)
  kPrefix,    // any name that starts so
};

struct Family {
  std::string_view name;
  Match match;
  std::span<const std::string_view> entries;
};

// The first row that matches decides. Terminals that speak as xterm does, whose own entries
// Debian lacks or ships apart, take xterm's; kitty's own is in ncurses-term where its
// xterm-kitty is not.
constexpr auto kFamilies = std::to_array<Family>({
    {"xterm-kitty", Match::kTerminal, kKittyEntries},
    {"xterm-ghostty", Match::kTerminal, kXtermEntries},
    {"ghostty", Match::kTerminal, kXtermEntries},
    {"wezterm", Match::kTerminal, kXtermEntries},
    {"contour", Match::kTerminal, kXtermEntries},
    {"rio", Match::kTerminal, kXtermEntries},
    {"foot", Match::kTerminal, kXtermEntries},
    {"kitty", Match::kTerminal, kXtermEntries},
    {"alacritty", Match::kTerminal, kXtermEntries},
    {"xterm-", Match::kPrefix, kXtermEntries},
    {"screen", Match::kPrefix, kScreenEntries},
    {"tmux", Match::kPrefix, kTmuxEntries},
    {"rxvt", Match::kPrefix, kRxvtEntries},
    {"putty", Match::kPrefix, kPuttyEntries},
});

bool Matches(const Family& family, std::string_view type) {
  if (!type.starts_with(family.name)) return false;
  if (family.match == Match::kPrefix) return true;
  return type.size() == family.name.size() || type[family.name.size()] == '-';
}

struct Package {
  std::string_view type;
  Match match;
  std::string_view package;
};

// Debian's packages of the descriptions a terminal brings apart from ncurses-base, for the
// terminals whose users log in from elsewhere most; the rest of ncurses-term's hundreds are left
// to its name.
constexpr auto kPackages = std::to_array<Package>({
    {"xterm-kitty", Match::kTerminal, "kitty-terminfo"},
    {"foot", Match::kTerminal, "foot-terminfo"},
    {"kitty", Match::kTerminal, "ncurses-term"},
    {"alacritty", Match::kTerminal, "ncurses-term"},
    {"st", Match::kTerminal, "ncurses-term"},
    {"konsole", Match::kTerminal, "ncurses-term"},
    {"mlterm", Match::kTerminal, "ncurses-term"},
    {"putty", Match::kTerminal, "ncurses-term"},
    {"terminology", Match::kTerminal, "ncurses-term"},
    {"iterm2", Match::kTerminal, "ncurses-term"},
    {"mintty", Match::kTerminal, "ncurses-term"},
    {"ms-terminal", Match::kTerminal, "ncurses-term"},
    {"vte", Match::kTerminal, "ncurses-term"},
    {"gnome", Match::kTerminal, "ncurses-term"},
});

}  // namespace

std::span<const std::string_view> StandInCandidates(std::string_view type) {
  for (const Family& family : kFamilies) {
    if (Matches(family, type)) return family.entries;
  }
  return {};
}

std::optional<std::string_view> ChooseStandIn(std::string_view type,
                                              const std::function<bool(std::string_view)>& exists) {
  for (const std::string_view entry : StandInCandidates(type)) {
    if (exists(entry)) return entry;
  }
  return std::nullopt;
}

std::string_view DescriptionPackage(std::string_view type) {
  for (const Package& row : kPackages) {
    if (Matches({row.type, row.match, {}}, type)) return row.package;
  }
  return {};
}
