// SPDX-License-Identifier: MIT
#include "terminal/description/known_terminals.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view kVteVersion = "VTE_VERSION";
constexpr std::string_view kKonsoleVersion = "KONSOLE_VERSION";
constexpr std::array<std::string_view, 2> kEnvironmentNames = {kVteVersion, kKonsoleVersion};

constexpr TerminalNeeds kDrawnShapes = {.drawn_cursor_shapes = true};

// xterm and kitty need nothing: they are here so that their XTVERSION decides before a kind
// number another terminal shares (xterm's decTerminalID may be 65, VTE's).
constexpr auto kKnownTerminals = std::to_array<KnownTerminal>({
    {.name = "xterm", .version_prefix = "XTerm(", .kind = 41},
    {.name = "kitty", .version_prefix = "kitty("},
    {.name = "Konsole",
     .version_prefix = "Konsole",
     .kind = 1,
     .kind_version = 115,
     .environment = kKonsoleVersion,
     // Its own reset brings its profile's blinking back; 0 elsewhere means a blinking block.
     .needs = {.cursor_style_reset = "\x1b[0 q"}},
    {.name = "VTE", .kind = 65, .environment = kVteVersion, .needs = {.names_ctrl_s = true}},
    {.name = "PuTTY",
     .kind = 0,
     .kind_version = 136,
     .needs = {.normal_cursor_keys = true, .drawn_cursor_shapes = true}},
    {.name = "rxvt-unicode", .kind = 85, .term = "rxvt-unicode", .needs = kDrawnShapes},
    {.name = "mlterm", .kind = 24, .term = "mlterm", .needs = kDrawnShapes},
    {.name = "zutty", .kind = 64, .kind_version = 0, .needs = kDrawnShapes},
    // mosh answers as the VT220 it copies, which has one shape too, and drops DECSCUSR.
    {.name = "mosh", .kind = 1, .kind_version = 10, .needs = kDrawnShapes},
    // GNU screen answers for itself, whatever terminal it is attached to, and drops DECSCUSR.
    {.name = "GNU screen", .kind = 83, .needs = kDrawnShapes},
    // Terminology answers the question of its cursor's colour, but keeps its theme's colour
    // whatever it is given, dim on the black fields: its shapes are drawn as in those above.
    {.name = "Terminology", .version_prefix = "terminology", .needs = kDrawnShapes},
    // Eterm answers no device attributes at all: TERM tells it.
    {.name = "Eterm", .term = "Eterm", .needs = kDrawnShapes},
    // The PC's own shapes, ESC [ ? 2 c and 6 c; cnorm's ESC [ ? 0 c is the kernel's default.
    {.name = "the Linux console",
     .term = "linux",
     .needs = {.cursor_style = "\x1b[?%?%p1%{4}%=%t2%e6%;c", .cursor_style_reset = "\x1b[?0c"}},
});

// TERM names the entry or one of its variants (rxvt-unicode-256color).
bool TermNames(std::string_view term, std::string_view name) {
  return !name.empty() && term.starts_with(name) &&
         (term.size() == name.size() || term[name.size()] == '-');
}

bool KindMatches(const KnownTerminal& terminal, const std::array<std::uint16_t, 3>& kind) {
  return terminal.kind == kind[0] && (!terminal.kind_version || terminal.kind_version == kind[1]);
}

template <typename Matches>
const KnownTerminal* Find(Matches matches) {
  const auto* found = std::find_if(kKnownTerminals.begin(), kKnownTerminals.end(), matches);
  return found == kKnownTerminals.end() ? nullptr : found;
}

}  // namespace

bool TerminalClues::Apply(const TerminalAnswer& answer) {
  if (answer.kind == AnswerKind::kTerminalKind) {
    kind = answer.values;
    return true;
  }
  if (answer.kind == AnswerKind::kTerminalVersion) {
    version.assign(answer.name.data(), strnlen(answer.name.data(), answer.name.size()));
    return true;
  }
  return false;
}

TerminalClues EnvironmentClues(const char* term, const char* vte_version,
                               const char* konsole_version, const char* tmux, const char* sty) {
  TerminalClues clues;
  clues.term = term != nullptr ? term : "";
  // screen, screen.xterm-256color, tmux-256color, ...
  const bool between = clues.term.starts_with("screen") || clues.term.starts_with("tmux") ||
                       tmux != nullptr || sty != nullptr;
  if (between) return clues;
  clues.environment = {vte_version != nullptr && *vte_version != '\0',
                       konsole_version != nullptr && *konsole_version != '\0'};
  return clues;
}

const KnownTerminal* Identify(const TerminalClues& clues) {
  if (!clues.version.empty()) {
    if (const auto* found = Find([&](const KnownTerminal& terminal) {
          return !terminal.version_prefix.empty() &&
                 clues.version.starts_with(terminal.version_prefix);
        })) {
      return found;
    }
  }
  if (clues.kind) {
    if (const auto* found =
            Find([&](const KnownTerminal& t) { return KindMatches(t, *clues.kind); })) {
      return found;
    }
  }
  if (const auto* found =
          Find([&](const KnownTerminal& t) { return TermNames(clues.term, t.term); })) {
    return found;
  }
  if (clues.kind || !clues.version.empty()) return nullptr;
  return Find([&](const KnownTerminal& terminal) {
    for (std::size_t place = 0; place < kEnvironmentNames.size(); ++place) {
      if (clues.environment[place] && terminal.environment == kEnvironmentNames[place]) return true;
    }
    return false;
  });
}

TerminalNeeds NeedsOf(const KnownTerminal* terminal) {
  return terminal != nullptr ? terminal->needs : TerminalNeeds{};
}

TerminalCaps WithNeeds(TerminalCaps caps, const TerminalNeeds& needs) {
  if (!needs.cursor_style.empty()) caps.cursor_style = needs.cursor_style;
  if (!needs.cursor_style_reset.empty()) caps.cursor_style_reset = needs.cursor_style_reset;
  return caps;
}
