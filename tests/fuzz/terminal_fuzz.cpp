// SPDX-License-Identifier: MIT
// libFuzzer target for the terminal's description and its pure code. The first byte, modulo 3,
// chooses:
// - 0: the terminfo evaluator on any capability and parameters must end without undefined
//   behaviour, and with no more than a capped number's worth of bytes for each byte of it;
// - 2: a compiled terminfo entry: the check of any bytes ends, and an entry it passes is loaded
//   by libtinfo, by the way the program loads every entry, and read without harm;
// - 1: the renderer, from any frame to any other in a terminal of any size from the least
//   the form needs, must bring a terminal emulator (libvterm) to show the second frame's
//   window: every character, its colours and attributes, and the cursor where it is visible;
//   with runs of one glyph sent as a repeat (REP) or not, as the input chooses.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "terminal/description/glyph_table.h"
#include "terminal/description/terminfo.h"
#include "terminal/description/terminfo_file.h"
#include "terminal/description/terminfo_params.h"
#include "terminal/frame/frame_renderer.h"

namespace {

// The widest conversion the evaluator makes, in bytes.
constexpr std::size_t kWidestConversion = 512;

int NextInt(Reader& input) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | input.Byte();
  return static_cast<int>(value);
}

void FuzzEvaluator(Reader& input) {
  std::array<int, 9> p{};
  for (int& param : p) param = NextInt(input);
  const Bytes rest = input.Consume(4096);
  const std::string capability(rest.begin(), rest.end());
  const std::string out =
      ExpandCapability(capability, {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]});
  FUZZ_CHECK(out.size() <= capability.size() * kWidestConversion);
}

// Terminals whose every capability the emulator knows.
constexpr std::array<const char*, 3> kTypes = {"xterm-256color", "screen", "vt100"};

const std::optional<TerminalCaps>& CapsOf(std::size_t type) {
  static std::map<std::size_t, std::optional<TerminalCaps>> loaded;
  auto found = loaded.find(type);
  if (found == loaded.end()) found = loaded.emplace(type, TerminalCapsOf(kTypes[type])).first;
  return found->second;
}

// A frame: `base` with runs of one character and attribute written over it, and a cursor.
Screen NextFrame(Reader& input, const Screen& base) {
  Screen screen = base;
  const int runs = input.Byte() % 16;
  for (int run = 0; run < runs; ++run) {
    const int start = (input.Byte() << 8 | input.Byte()) % static_cast<int>(kScreenCells);
    const int length = 1 + input.Byte() % kScreenColumns;
    const Cell cell = {input.Byte(), input.Byte()};
    for (int at = start; at < std::min(start + length, static_cast<int>(kScreenCells)); ++at)
      screen.cells[at] = cell;
  }
  screen.cursor_x = static_cast<std::uint8_t>(input.Byte() % kScreenColumns);
  screen.cursor_y = static_cast<std::uint8_t>(input.Byte() % kScreenRows);
  screen.cursor_start = static_cast<std::uint8_t>(input.Byte() % 40);
  screen.cursor_end = 7;
  return screen;
}

char32_t FirstCodePoint(std::string_view utf8) {
  const auto lead = static_cast<std::uint8_t>(utf8[0]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t code = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) code = code << 6 | (static_cast<std::uint8_t>(utf8[i]) & 0x3F);
  return code;
}

int ShownColor(const VTermColor& color, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    return -1;
  }
  return VTERM_COLOR_IS_INDEXED(&color) ? color.indexed.idx : -2;
}

void CheckCell(VTermScreen* shown, VTermPos where, const Cell& cell, ColorDepth depth,
               const GlyphTable& glyphs) {
  VTermScreenCell got{};
  vterm_screen_get_cell(shown, where, &got);
  const char32_t character = got.chars[0] == 0 ? U' ' : got.chars[0];
  FUZZ_CHECK(character == FirstCodePoint(glyphs[cell.character]));
  const TerminalStyle style = StyleFor(cell.attribute, depth);
  FUZZ_CHECK(ShownColor(got.fg, true) == style.foreground);
  FUZZ_CHECK(ShownColor(got.bg, false) == style.background);
  FUZZ_CHECK((got.attrs.bold != 0) == style.bold);
  FUZZ_CHECK((got.attrs.reverse != 0) == style.reverse);
  FUZZ_CHECK((got.attrs.blink != 0) == style.blink);
}

void CheckShown(const std::string& bytes, GridSize size, const ScreenWindow& window,
                const Screen& frame, ColorDepth depth, const GlyphTable& glyphs) {
  VTerm* vterm = vterm_new(size.rows, size.columns);
  vterm_set_utf8(vterm, 1);
  vterm_state_set_bold_highbright(vterm_obtain_state(vterm), 0);
  VTermScreen* shown = vterm_obtain_screen(vterm);
  vterm_screen_enable_altscreen(shown, 1);
  vterm_screen_reset(shown, 1);
  vterm_input_write(vterm, bytes.data(), bytes.size());
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!window.Shows(column, row)) continue;
      const VTermPos where{window.TerminalRow(row), window.TerminalColumn(column)};
      CheckCell(shown, where, frame.At(column, row), depth, glyphs);
    }
  }
  if (frame.CursorVisible() && window.Shows(frame.CursorColumn(), frame.CursorRow())) {
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm), &cursor);
    FUZZ_CHECK(cursor.row == window.TerminalRow(frame.CursorRow()));
    FUZZ_CHECK(cursor.col == window.TerminalColumn(frame.CursorColumn()));
  }
  vterm_free(vterm);
}

void FuzzRenderer(Reader& input) {
  const std::size_t type = input.Byte() % kTypes.size();
  const auto& caps = CapsOf(type);
  if (!caps) return;
  const ColorDepth depth = DepthFor(caps->colors, input.Byte() % 4 == 0);
  const GridSize size = {40 + input.Byte() % 81, 10 + input.Byte() % 31};
  static const GlyphTable glyphs = Utf8Glyphs();
  FrameRenderer renderer(*caps, depth, glyphs);
  // As after a terminal has proved that it repeats the glyphs right, which libvterm does.
  renderer.UseRepeat(input.Byte() % 2 == 1);
  const Screen first = NextFrame(input, Screen{});
  const Screen second = NextFrame(input, first);
  std::string bytes = caps->smcup;
  const ScreenWindow first_window = WindowFor(kScreenSize, size, FocusOf(first), {});
  renderer.Forget(PlacementOf(first_window, size));
  renderer.RenderWithTerminalCursor(first, bytes);
  const ScreenWindow second_window = WindowFor(kScreenSize, size, FocusOf(second), first_window);
  if (second_window != first_window) renderer.Forget(PlacementOf(second_window, size));
  renderer.RenderWithTerminalCursor(second, bytes);
  CheckShown(bytes, size, second_window, second, depth, glyphs);
}

// The directory that TERMINFO names for the whole run, whose one entry each input replaces.
const std::string& EntryDirectory() {
  static const std::string directory = [] {
    std::string made = "/tmp/vorn-fuzz-terminfo.XXXXXX";
    FUZZ_CHECK(mkdtemp(made.data()) != nullptr);
    FUZZ_CHECK(mkdir((made + "/v").c_str(), 0700) == 0);
    setenv("TERMINFO", made.c_str(), 1);
    return made;
  }();
  return directory;
}

void FuzzEntry(Reader& input) {
  const Bytes bytes = input.Consume(kLongestExtendedEntry + 1);
  if (EntryProblem(bytes)) return;
  const std::string path = EntryDirectory() + "/v/vorn-fuzzed";
  FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  FUZZ_CHECK(std::fclose(file) == 0);
  const auto caps = TerminalCapsOf("vorn-fuzzed");
  if (caps) FUZZ_CHECK(caps->colors >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader input(std::span(data, size));
  switch (input.Byte() % 3) {
    case 0:
      FuzzEvaluator(input);
      break;
    case 1:
      FuzzRenderer(input);
      break;
    default:
      FuzzEntry(input);
      break;
  }
  return 0;
}
