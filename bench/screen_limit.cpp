// SPDX-License-Identifier: MIT
// The byte limit of vorn's first screen on a terminal description: the fewest bytes found that
// bring libvterm from the alternate screen as it is entered to the form's first screen, beside
// the bytes vorn sends for it. vorn runs in a pty read by libvterm, which answers its questions;
// the screen it shows is then drawn again by a search over what the terminal can be sent:
// glyphs, one SGR from any pen to any other, a repeat (REP), erasing (ECH, EL, and clearing the
// whole screen first in the colours of its blanks where the entry has bce) and every motion
// (cup, hpa, vpa, relative steps, CR LF, the wrap at a row's end where it has am and xenl,
// writing cells again). It is a shortest path over the cells in order, with the pen and a
// pending wrap as its state, so within those means it is the least; the bytes it finds are
// replayed through a fresh libvterm and must show the same cells and cursor.
//   screen_limit [--term NAME]... [--vorn PATH]
// With SCREEN_LIMIT_DUMP set in the environment, vorn's bytes and the limit's go to stderr.
#include <vterm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "pty/pty_program.h"
#include "pty/vterm_screen.h"
#include "terminal/description/terminfo.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCells = kColumns * kRows;

// What a cell looks like, as libvterm keeps it.
struct Pen {
  int fg = -1;  // -1 the terminal's own, 0-255 indexed, else 0x1000000 | RGB
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool italic = false;
  friend bool operator==(const Pen&, const Pen&) = default;
  friend bool operator<(const Pen& a, const Pen& b) {
    return std::tie(a.fg, a.bg, a.bold, a.underline, a.blink, a.reverse, a.italic) <
           std::tie(b.fg, b.bg, b.bold, b.underline, b.blink, b.reverse, b.italic);
  }
};

struct Look {
  char32_t character = U' ';
  Pen pen;
  friend bool operator==(const Look&, const Look&) = default;
};

int ColorOf(const VTermColor& color, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return 0x1000000 | color.rgb.red << 16 | color.rgb.green << 8 | color.rgb.blue;
}

Look LookOf(const VTermScreenCell& cell) {
  Look look;
  look.character = cell.chars[0] == 0 ? U' ' : cell.chars[0];
  look.pen = {.fg = ColorOf(cell.fg, true),
              .bg = ColorOf(cell.bg, false),
              .bold = cell.attrs.bold != 0,
              .underline = cell.attrs.underline != 0,
              .blink = cell.attrs.blink != 0,
              .reverse = cell.attrs.reverse != 0,
              .italic = cell.attrs.italic != 0};
  return look;
}

struct Screenful {
  std::vector<Look> cells = std::vector<Look>(kCells);
  int cursor = 0;  // cell index
};

std::string Utf8(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

std::string ColorParameter(int color, bool foreground) {
  const int base = foreground ? 30 : 40;
  if (color < 0) return std::to_string(base + 9);
  if (color < 8) return std::to_string(base + color);
  if (color < 16) return std::to_string(base + 60 + color - 8);
  if (color < 256) return std::to_string(base + 8) + ";5;" + std::to_string(color);
  return std::to_string(base + 8) + ";2;" + std::to_string(color >> 16 & 0xFF) + ";" +
         std::to_string(color >> 8 & 0xFF) + ";" + std::to_string(color & 0xFF);
}

std::string Csi(const std::vector<std::string>& parameters, char final) {
  std::string out = "\x1b[";
  for (std::size_t i = 0; i < parameters.size(); ++i) out += (i > 0 ? ";" : "") + parameters[i];
  return out + final;
}

// The shortest SGR from `from` to `to`, in one sequence: attributes are added, or taken away
// all at once by a 0 before the rest (a description has no way to take away one alone).
std::string Sgr(const Pen& from, const Pen& to) {
  if (from == to) return {};
  auto additions = [&](const Pen& base) {
    std::vector<std::string> parameters;
    if (to.bold && !base.bold) parameters.emplace_back("1");
    if (to.italic && !base.italic) parameters.emplace_back("3");
    if (to.underline && !base.underline) parameters.emplace_back("4");
    if (to.blink && !base.blink) parameters.emplace_back("5");
    if (to.reverse && !base.reverse) parameters.emplace_back("7");
    if (to.fg != base.fg) parameters.push_back(ColorParameter(to.fg, true));
    if (to.bg != base.bg) parameters.push_back(ColorParameter(to.bg, false));
    return parameters;
  };
  std::vector<std::string> reset = {"0"};
  for (const std::string& parameter : additions(Pen{})) reset.push_back(parameter);
  if (reset.size() == 1) reset.clear();  // ESC [ m
  std::string from_zero = Csi(reset, 'm');
  const bool only_added = (!from.bold || to.bold) && (!from.italic || to.italic) &&
                          (!from.underline || to.underline) && (!from.blink || to.blink) &&
                          (!from.reverse || to.reverse);
  if (!only_added) return from_zero;
  std::string added = Csi(additions(from), 'm');
  return added.size() <= from_zero.size() ? added : from_zero;
}

std::string Counted(int count, char final) {
  return count == 1 ? Csi({}, final) : Csi({std::to_string(count)}, final);
}

struct Means {
  bool rep = true;
  bool bce = false;
  bool wraps = false;  // am and xenl
};

// The cheapest motion from `from` (a cell index; `pending` when the cursor waits to wrap after
// the last column of the row above, -1 when the place is not known) to cell `to`.
std::string Motion(int from, bool pending, int to) {
  const int row = to / kColumns;
  const int column = to % kColumns;
  std::string best = row == 0 && column == 0 ? Csi({}, 'H')
                     : column == 0
                         ? Csi({std::to_string(row + 1)}, 'H')
                         : Csi({std::to_string(row + 1), std::to_string(column + 1)}, 'H');
  if (from < 0) return best;
  if (pending) from -= 1;  // the cursor is still in the row above's last column
  const int from_row = from / kColumns;
  const int from_column = from % kColumns;
  auto consider = [&best](const std::string& motion) {
    if (motion.size() < best.size()) best = motion;
  };
  auto along = [&](int start_column) -> std::vector<std::string> {
    std::vector<std::string> steps;
    if (start_column == column) return {std::string()};
    steps.push_back(column == 0 ? Csi({}, 'G') : Csi({std::to_string(column + 1)}, 'G'));
    if (column > start_column) steps.push_back(Counted(column - start_column, 'C'));
    if (column < start_column) {
      steps.push_back(Counted(start_column - column, 'D'));
      if (start_column - column <= 3) steps.emplace_back(start_column - column, '\b');
    }
    steps.push_back(column == 0 ? "\r" : "\r" + Counted(column, 'C'));
    return steps;
  };
  std::vector<std::pair<std::string, int>> verticals;  // the step and the column it leaves
  if (row == from_row) verticals.emplace_back("", from_column);
  if (row > from_row) {
    verticals.emplace_back(Counted(row - from_row, 'B'), from_column);
    std::string returns;
    for (int i = from_row; i < row; ++i) returns += "\r\n";
    verticals.emplace_back(returns, 0);
  }
  if (row < from_row) verticals.emplace_back(Counted(from_row - row, 'A'), from_column);
  if (row != from_row) verticals.emplace_back(Csi({std::to_string(row + 1)}, 'd'), from_column);
  for (const auto& [vertical, left_at] : verticals) {
    for (const std::string& horizontal : along(left_at)) consider(vertical + horizontal);
  }
  return best;
}

struct Step {
  double cost = std::numeric_limits<double>::infinity();
  int from_state = -1;
  std::string bytes;
};

// The fewest bytes found from `start` (the cells as they are, the cursor at `start_cursor` or,
// with -1, not known, the pen `start_pen`) to `target`.
std::string Cheapest(const std::vector<Look>& start, const Screenful& target, const Means& means,
                     const std::vector<Pen>& pens, const Pen& start_pen, int start_cursor = -1) {
  const int pen_count = static_cast<int>(pens.size());
  auto pen_index = [&](const Pen& pen) {
    return static_cast<int>(std::find(pens.begin(), pens.end(), pen) - pens.begin());
  };
  // States: (cell, pen, pending); one more for the start.
  auto state_of = [&](int cell, int pen, bool pending) {
    return (cell * pen_count + pen) * 2 + (pending ? 1 : 0);
  };
  const int start_state = state_of(kCells + 1, 0, false);
  std::vector<Step> best(static_cast<std::size_t>(start_state + 1));
  best[static_cast<std::size_t>(start_state)].cost = 0;
  std::vector<int> first_wrong(kCells + 1, kCells);
  for (int cell = kCells - 1; cell >= 0; --cell) {
    first_wrong[static_cast<std::size_t>(cell)] =
        start[static_cast<std::size_t>(cell)] == target.cells[static_cast<std::size_t>(cell)]
            ? first_wrong[static_cast<std::size_t>(cell) + 1]
            : cell;
  }
  // Each step costs what it adds to what came before.
  auto relax = [&](int to, int from, double before, std::string bytes) {
    Step& step = best[static_cast<std::size_t>(to)];
    const double cost = before + static_cast<double>(bytes.size());
    if (cost < step.cost) step = {cost, from, std::move(bytes)};
  };
  // Motions from `cell` to the cells up to the next wrong one: that one, the starts of rows, and
  // the few before it, whose cells can be written again.
  auto moves = [&](int from_state, int cell, bool pending, int pen, int known_from, double cost) {
    const int wrong = first_wrong[static_cast<std::size_t>(known_from)];
    for (int to = known_from; to <= wrong; ++to) {
      if (to == cell && !pending && cell >= 0) continue;
      if (to != wrong && to % kColumns != 0 && wrong - to > 8) continue;
      if (to == kCells) continue;
      std::string motion = Motion(cell, pending, to);
      relax(state_of(to, pen, false), from_state, cost, std::move(motion));
    }
  };
  moves(start_state, start_cursor, false, pen_index(start_pen), 0, 0);
  if (start_cursor >= 0 && start_cursor <= first_wrong[0]) {
    relax(state_of(start_cursor, pen_index(start_pen), false), start_state, 0, std::string());
  }
  double finished = std::numeric_limits<double>::infinity();
  int finished_from = -1;
  std::string finishing;
  for (int cell = 0; cell <= kCells; ++cell) {
    for (int pen = 0; pen < pen_count; ++pen) {
      for (const bool pending : {false, true}) {
        const int here = state_of(cell, pen, pending);
        const double cost = best[static_cast<std::size_t>(here)].cost;
        if (cost == std::numeric_limits<double>::infinity()) continue;
        if (first_wrong[static_cast<std::size_t>(cell)] == kCells) {
          const std::string motion = target.cursor < 0 || (cell == target.cursor && !pending)
                                         ? std::string()
                                         : Motion(cell, pending || cell == kCells, target.cursor);
          if (cost + static_cast<double>(motion.size()) < finished) {
            finished = cost + static_cast<double>(motion.size());
            finished_from = here;
            finishing = motion;
          }
        }
        if (cell == kCells) continue;
        moves(here, cell, pending, pen, cell, cost);
        const Look& look = target.cells[static_cast<std::size_t>(cell)];
        const int look_pen = pen_index(look.pen);
        const std::string sgr = Sgr(pens[static_cast<std::size_t>(pen)], look.pen);
        const std::string glyph = Utf8(look.character);
        // A glyph: from a pending wrap it goes to this row's start by itself.
        if (!pending || means.wraps) {
          const bool wraps_next = (cell + 1) % kColumns == 0;
          if (!wraps_next || means.wraps || cell + 1 == kCells) {
            relax(state_of(cell + 1, look_pen, wraps_next), here, cost, sgr + glyph);
          }
        }
        // A repeat of it that leaves the cursor before the last column: libvterm, as some
        // terminals, takes a repeat up to there for past the row's end.
        const int row_end = (cell / kColumns + 1) * kColumns;
        if (means.rep && !pending) {
          for (int end = cell + 2; end < row_end - 1; ++end) {
            if (!(target.cells[static_cast<std::size_t>(end - 1)] == look)) break;
            std::string bytes = sgr + glyph + Counted(end - cell - 1, 'b');
            relax(state_of(end, look_pen, false), here, cost, std::move(bytes));
          }
        }
        // Blanks erased in the pen's colours, the cursor left where it is.
        if (pending) continue;
        const Pen& current = pens[static_cast<std::size_t>(pen)];
        if (current.bg >= 0 && !means.bce) continue;
        const Look erased = {U' ', current};  // libvterm erases in the whole pen
        int blanks = 0;
        while (cell + blanks < row_end &&
               target.cells[static_cast<std::size_t>(cell) + static_cast<std::size_t>(blanks)] ==
                   erased) {
          ++blanks;
        }
        if (blanks == 0) continue;
        std::vector<std::pair<int, std::string>> erasures = {{blanks, Counted(blanks, 'X')}};
        if (cell + blanks == row_end) erasures.emplace_back(blanks, Csi({}, 'K'));
        for (const auto& [count, erase] : erasures) {
          const int after = cell + count;
          const int wrong = first_wrong[static_cast<std::size_t>(after)];
          for (int to = after; to <= wrong && to < kCells; ++to) {
            if (to != wrong && to % kColumns != 0 && wrong - to > 8) continue;
            std::string bytes = erase + Motion(cell, false, to);
            relax(state_of(to, pen, false), here, cost, std::move(bytes));
          }
          if (wrong == kCells) {
            // Nothing after it is wrong: the cursor goes to its place from here.
            std::string bytes =
                erase + (target.cursor < 0 ? std::string() : Motion(cell, false, target.cursor));
            if (cost + static_cast<double>(bytes.size()) < finished) {
              finished = cost + static_cast<double>(bytes.size());
              finished_from = here;
              finishing = bytes;
            }
          }
        }
      }
    }
  }
  if (finished_from < 0) throw std::runtime_error("no way to the screen was found");
  std::vector<std::string> pieces = {finishing};
  for (int state = finished_from; state != start_state;) {
    const Step& step = best[static_cast<std::size_t>(state)];
    pieces.push_back(step.bytes);
    state = step.from_state;
  }
  std::reverse(pieces.begin(), pieces.end());
  std::string bytes;
  for (const std::string& piece : pieces) bytes += piece;
  return bytes;
}

// What `bytes` bring a fresh libvterm to, after entering its alternate screen.
Screenful Replayed(const std::string& bytes) {
  VTerm* vterm = vterm_new(kRows, kColumns);
  static constexpr VTermScreenCallbacks kNone = PropertiesOnly(nullptr);
  VTermScreen* screen = OpenScreen(
      vterm, [](const char*, std::size_t, void*) {}, kNone, nullptr);
  vterm_input_write(vterm, bytes.data(), bytes.size());
  Screenful shown;
  for (int cell = 0; cell < kCells; ++cell) {
    VTermScreenCell got{};
    vterm_screen_get_cell(screen, VTermPos{cell / kColumns, cell % kColumns}, &got);
    shown.cells[static_cast<std::size_t>(cell)] = LookOf(got);
  }
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm), &cursor);
  shown.cursor = cursor.row * kColumns + cursor.col;
  vterm_free(vterm);
  return shown;
}

// The pens of the target's cells and the terminal's own; the blanks' pens counted.
std::vector<Pen> PensOf(const Screenful& target, std::map<Pen, int>& blank_pens) {
  std::vector<Pen> pens = {Pen{}};
  for (const Look& look : target.cells) {
    if (std::find(pens.begin(), pens.end(), look.pen) == pens.end()) pens.push_back(look.pen);
    if (look.character == U' ') ++blank_pens[look.pen];
  }
  return pens;
}

// The limit of an update: from `shown`, its cursor and the terminal's pen, to `target`.
std::string UpdateLimit(const Screenful& shown, const Pen& pen, const Screenful& target,
                        const Means& means) {
  std::map<Pen, int> blank_pens;
  std::vector<Pen> pens = PensOf(target, blank_pens);
  if (std::find(pens.begin(), pens.end(), pen) == pens.end()) pens.push_back(pen);
  return Cheapest(shown.cells, target, means, pens, pen, shown.cursor);
}

// The limit: the cheapest of drawing on the entered alternate screen as it is, and of clearing
// it first in the colours of one of its most common blanks.
std::string Limit(const Screenful& target, const Means& means) {
  std::map<Pen, int> blank_pens;
  const std::vector<Pen> pens = PensOf(target, blank_pens);
  std::string best = Cheapest(std::vector<Look>(kCells), target, means, pens, Pen{});
  if (!means.bce) return best;
  for (const auto& [erasing, count] : blank_pens) {
    if (erasing.bg < 0) continue;
    const std::vector<Look> cleared(kCells, Look{U' ', erasing});
    const std::string bytes =
        Sgr(Pen{}, erasing) + Csi({"2"}, 'J') + Cheapest(cleared, target, means, pens, erasing);
    if (bytes.size() < best.size()) best = bytes;
  }
  return best;
}

std::string Describe(const Look& look) {
  return " [U+" + std::to_string(look.character) + " fg " + std::to_string(look.pen.fg) + " bg " +
         std::to_string(look.pen.bg) + (look.pen.bold ? " bold" : "") +
         (look.pen.reverse ? " reverse" : "") + (look.pen.underline ? " underline" : "") + "]";
}

struct UpdateFigures {
  const char* name;
  std::size_t bytes;  // vorn's
  std::size_t limit;
};

struct Figures {
  std::vector<UpdateFigures> updates;  // where the terminal shows its own cursor
  std::size_t first_screen = 0;        // every byte vorn sent until its form waited for a key
  std::size_t questions = 0;           // of which the start-up questions and the repeat probe
  std::size_t cursor_look = 0;         // and the cursor's shape and colour
  std::size_t limit = 0;               // entering the alternate screen, the cells and the cursor
};

// How many bytes of `bytes` are sequences that start with `prefix` and end with `final`.
std::size_t CountSequences(const std::string& bytes, const std::string& prefix,
                           const std::string& final) {
  std::size_t total = 0;
  for (std::size_t at = bytes.find(prefix); at != std::string::npos;
       at = bytes.find(prefix, at + 1)) {
    const std::size_t end = bytes.find(final, at + prefix.size());
    if (end == std::string::npos || end - at > 40) continue;
    total += end + final.size() - at;
  }
  return total;
}

// Sleeps until just after the next second begins, so that no clock tick falls into what comes.
void AfterTheNextSecond() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::this_thread::sleep_for(std::chrono::seconds(1) + std::chrono::milliseconds(50) -
                              (now - std::chrono::duration_cast<std::chrono::seconds>(now)));
}

Screenful ScreenOf(const PtyProgram& program, bool cursor_shown) {
  Screenful screen;
  for (int cell = 0; cell < kCells; ++cell) {
    screen.cells[static_cast<std::size_t>(cell)] =
        LookOf(program.CellAt(cell / kColumns, cell % kColumns));
  }
  const VTermPos cursor = program.CursorPosition();
  // A hidden cursor may be left anywhere.
  screen.cursor = cursor_shown ? cursor.row * kColumns + cursor.col : -1;
  return screen;
}

Pen PenOf(const PtyProgram& program) {
  return {.fg = ColorOf(program.PenAttribute(VTERM_ATTR_FOREGROUND).color, true),
          .bg = ColorOf(program.PenAttribute(VTERM_ATTR_BACKGROUND).color, false),
          .bold = program.PenAttribute(VTERM_ATTR_BOLD).boolean != 0,
          .underline = program.PenAttribute(VTERM_ATTR_UNDERLINE).number != 0,
          .blink = program.PenAttribute(VTERM_ATTR_BLINK).boolean != 0,
          .reverse = program.PenAttribute(VTERM_ATTR_REVERSE).boolean != 0,
          .italic = program.PenAttribute(VTERM_ATTR_ITALIC).boolean != 0};
}

// A character typed into the first field, then Down to the next: vorn's bytes for each beside
// the fewest that bring the terminal from the screen before to the screen after, checked by
// replaying everything vorn sent before them and then them.
std::vector<UpdateFigures> Updates(PtyProgram& program, std::string history, const Means& means,
                                   const std::string& term) {
  std::vector<UpdateFigures> updates;
  const std::pair<const char*, UserKey> keys[] = {
      {"typed", UserKey{.character = U'x'}}, {"next field", UserKey{.named_key = VTERM_KEY_DOWN}}};
  for (const auto& [name, key] : keys) {
    AfterTheNextSecond();
    history +=
        program.ReadAnswer(std::chrono::milliseconds(20), std::chrono::milliseconds(100)).bytes;
    const Screenful before = ScreenOf(program, true);
    const Pen pen = PenOf(program);
    program.Send(program.KeyBytes(key));
    const std::string sent =
        program.ReadAnswer(std::chrono::milliseconds(20), std::chrono::seconds(2)).bytes;
    const Screenful after = ScreenOf(program, true);
    const std::string limit = UpdateLimit(before, pen, after, means);
    const Screenful shown = Replayed(history + limit);
    if (shown.cells != after.cells || shown.cursor != after.cursor) {
      throw std::runtime_error(std::string("the bytes found do not draw the update \"") + name +
                               "\" on " + term);
    }
    if (std::getenv("SCREEN_LIMIT_DUMP") != nullptr) {
      std::fprintf(stderr, "%s, vorn:  %s\n%s, limit: %s\n", name, Printable(sent).c_str(), name,
                   Printable(limit).c_str());
    }
    updates.push_back({name, sent.size(), limit.size()});
    history += sent;
  }
  return updates;
}

Figures Measure(const std::string& term, const std::string& vorn) {
  const auto caps = TerminalCapsOf(term);
  if (!caps) throw std::runtime_error("no terminfo entry for " + term);
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("vorn-limit-" + term);
  std::filesystem::create_directories(directory);
  AfterTheNextSecond();
  PtyProgram program(Launch{.arguments = {vorn},
                            .directory = directory,
                            .term = term,
                            .columns = kColumns,
                            .rows = kRows});
  std::string bytes;
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  // Where the program draws the cursor itself, the terminal's stays hidden: the form is then
  // whole once its help line is there and nothing more comes.
  while (program.ScreenText().find("Esc - отбой") == std::string::npos) {
    if (program.ended() || Clock::now() > give_up) {
      throw std::runtime_error("no form on " + term + ":\n" + program.ScreenText());
    }
    bytes += program.ReadAnswer(std::chrono::milliseconds(20), std::chrono::seconds(1)).bytes;
  }
  if (!program.cursor_visible()) {
    bytes +=
        program.ReadAnswer(std::chrono::milliseconds(100), std::chrono::milliseconds(100)).bytes;
  }
  const bool cursor_shown = program.cursor_visible();
  const Screenful target = ScreenOf(program, cursor_shown);
  const Means means = {.rep = true, .bce = caps->bce, .wraps = caps->am && caps->xenl};
  Figures figures;
  if (cursor_shown) figures.updates = Updates(program, bytes, means, term);
  program.Stop();
  std::filesystem::remove_all(directory);

  const std::string drawn = Limit(target, means);
  const std::string hidden = cursor_shown ? std::string() : caps->civis;
  const Screenful shown = Replayed(caps->smcup + drawn + hidden);
  if (shown.cells != target.cells || (cursor_shown && shown.cursor != target.cursor)) {
    std::size_t cell = 0;
    while (cell < shown.cells.size() && shown.cells[cell] == target.cells[cell]) ++cell;
    throw std::runtime_error(
        "the bytes found do not draw the screen on " + term + ": first at cell " +
        std::to_string(cell) + ", cursor " + std::to_string(shown.cursor) + " for " +
        std::to_string(target.cursor) + Describe(shown.cells[cell]) + Describe(target.cells[cell]) +
        " bytes: " + Printable(drawn.substr(0, 120)));
  }
  if (std::getenv("SCREEN_LIMIT_DUMP") != nullptr) {
    std::fprintf(stderr, "vorn:  %s\nlimit: %s\n", Printable(bytes).c_str(),
                 Printable(caps->smcup + drawn).c_str());
  }
  figures.first_screen = bytes.size();
  // The start-up: what goes between entering the alternate screen and the first frame, which
  // begins by resetting the pen before it clears: the questions, the repeat probe, the keypad
  // and paste modes.
  const std::size_t clear = bytes.find(caps->clear);
  const std::size_t frame = clear == std::string::npos ? 0 : bytes.rfind(caps->sgr0, clear);
  if (bytes.compare(0, caps->smcup.size(), caps->smcup) != 0 || frame == std::string::npos ||
      frame < caps->smcup.size()) {
    throw std::runtime_error("the first frame is not where it was looked for on " + term);
  }
  figures.questions = frame - caps->smcup.size();
  figures.cursor_look = CountSequences(bytes, "\x1b[?12", "l") +
                        CountSequences(bytes, "\x1b[?12", "h") +
                        CountSequences(bytes, "\x1b[?25", "h");
  for (const char* shape :
       {"\x1b[0 q", "\x1b[1 q", "\x1b[2 q", "\x1b[3 q", "\x1b[4 q", "\x1b[5 q", "\x1b[6 q"}) {
    figures.cursor_look += CountSequences(bytes, shape, "q");
  }
  figures.limit = caps->smcup.size() + drawn.size() + hidden.size() + figures.cursor_look;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> terms;
  std::string vorn = VORN_BINARY;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--term") {
      terms.emplace_back(argv[i + 1]);
    } else if (option == "--vorn") {
      vorn = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: screen_limit [--term NAME]... [--vorn PATH]\n");
      return 2;
    }
  }
  if (terms.empty()) terms = {"xterm-256color", "vt100", "linux", "screen-256color"};
  std::printf("%-16s %12s %10s %12s %7s %12s\n", "TERM", "first screen", "questions", "limit",
              "ratio", "over budget");
  try {
    std::vector<std::pair<std::string, Figures>> measured;
    for (const std::string& term : terms) {
      const Figures& figures = measured.emplace_back(term, Measure(term, vorn)).second;
      const double budget = static_cast<double>(figures.limit + figures.questions);
      std::printf("%-16s %12zu %10zu %12zu %7.3f %11.1f%%\n", term.c_str(), figures.first_screen,
                  figures.questions, figures.limit,
                  static_cast<double>(figures.first_screen) / static_cast<double>(figures.limit),
                  100.0 * (static_cast<double>(figures.first_screen) / budget - 1.0));
    }
    std::printf("\nupdates where the terminal shows its own cursor (bytes):\n");
    std::printf("%-16s %-12s %8s %8s %7s\n", "TERM", "update", "vorn", "limit", "ratio");
    for (const auto& [term, figures] : measured) {
      for (const UpdateFigures& update : figures.updates) {
        std::printf("%-16s %-12s %8zu %8zu %7.3f\n", term.c_str(), update.name, update.bytes,
                    update.limit,
                    static_cast<double>(update.bytes) / static_cast<double>(update.limit));
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "screen_limit: %s\n", error.what());
    return 1;
  }
  return 0;
}
