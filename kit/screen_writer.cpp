// SPDX-License-Identifier: MIT
#include "kit/screen_writer.h"

#include <algorithm>

#include "console/console.h"
#include "console/cp866_glyphs.h"
#include "console/pc_colors.h"
#include "console/program_end.h"
#include "kit/kit_state.h"

namespace {

using namespace pc_color;
using SchemeTable = decltype(KitState::ColorScheme);

// Rows are schemes; within a row, the idle, edit and panel roles.
constexpr SchemeTable kDefaultColorScheme = {{
    {{{.Foreground = kLightGreen, .Background = kBlack},
      {.Foreground = kYellow, .Background = kBlack},
      {.Foreground = kYellow, .Background = kBlue}}},
    {{{.Foreground = kLightGreen, .Background = kBlue},
      {.Foreground = kYellow, .Background = kBlue},
      {.Foreground = kBlack, .Background = kCyan}}},
    {{{.Foreground = kLightGreen, .Background = kRed},
      {.Foreground = kYellow, .Background = kRed},
      {.Foreground = kRed, .Background = kCyan}}},
}};

// Coordinates count from 1, as PutText takes them, and the field widths let the values go into Kit
// unconverted.
struct ClockDefaults {
  std::uint8_t enabled;
  std::int16_t x;
  std::int16_t y;
  std::int16_t fg;
  std::int16_t bg;
};

// The eight characters of HH:MM:SS drawn from column 73 fill columns 73 to 80.
constexpr ClockDefaults kDefaultClock = {
    .enabled = 1, .x = 73, .y = 1, .fg = kLightGreen, .bg = kBlack};
constexpr std::uint8_t kDefaultInsertMode = 1;
constexpr std::uint8_t kDefaultScheme = 0;

// Added to a foreground to ask for blinking: 14 becomes 142.
constexpr int kBlinkColorOffset = 128;

// An unknown scheme leaves the colours in force.
void ApplyRole(ColorRoleIndex role_index) {
  // ActiveScheme indexes the table below, so the check has to come first.
  if (Kit.ActiveScheme >= kSchemeCount) return;
  const ColorRole& role = Kit.ColorScheme[Kit.ActiveScheme][role_index];
  SetForeground(role.Blink != 0 ? role.Foreground + kBlinkColorOffset : role.Foreground);
  SetBackground(role.Background);
}

}  // namespace

// Stores straight into the screen cells with the attribute in force, so a caller sets its colours
// first, as ShowClock does. A position off the screen is pulled to the nearest edge.
void PutText(std::uint8_t column, std::uint8_t row, String255 text) {
  const int first_column = std::clamp<int>(column, 1, kScreenColumns);
  const int target_row = std::clamp<int>(row, 1, kScreenRows);
  // An empty text still paints one cell, as a blank.
  if (text.empty()) text = String255::FromBytes(" ");
  // Cuts the text at the right edge, so target_column never leaves the row: on 80 columns, a start
  // at 73 leaves room for 8.
  text.Truncate(static_cast<std::size_t>(kScreenColumns + 1 - first_column));
  int target_column = first_column;
  for (std::uint8_t character : text) {
    Console.screen.At(target_column++, target_row) = {character, Console.CurrentAttr};
  }
}

void WriteChecked(const String255& text, SourcePlace where) {
  WriteText(text);
  CheckIoError(where);
}

void WriteGlyphsChecked(const String255& text, SourcePlace where) {
  WriteGlyphs(text);
  CheckIoError(where);
}

// A zero or negative count gives an empty text, and one above the capacity is cut to it.
String255 Spaces(std::int16_t count) {
  String255 blanks;
  for (int i = 0; i < count && i < static_cast<int>(String255::kCapacity); ++i) {
    blanks.Append(glyph::kBlank);
  }
  return blanks;
}

void SetIdleColors() { ApplyRole(kIdleRole); }
void SetEditColors() { ApplyRole(kEditRole); }
void SetPanelColors() { ApplyRole(kPanelRole); }

// Only the state is set here: no colour or cursor shape changes until a later call such as
// SetIdleColors or ShowCursor reads it.
void InitScreenKit() {
  Kit.ColorScheme = kDefaultColorScheme;
  Kit.ActiveScheme = kDefaultScheme;
  Kit.ClockEnabled = kDefaultClock.enabled;
  Kit.ClockX = kDefaultClock.x;
  Kit.ClockY = kDefaultClock.y;
  Kit.ClockFg = kDefaultClock.fg;
  Kit.ClockBg = kDefaultClock.bg;
  Kit.InsertMode = kDefaultInsertMode;
}
