// SPDX-License-Identifier: MIT
#include "kit/keyboard.h"

#include <charconv>
#include <chrono>
#include <iterator>
#include <string_view>

#include "console/console.h"
#include "console/pc_keys.h"
#include "console/screen.h"
#include "kit/kit_state.h"
#include "kit/screen_writer.h"

namespace {

// The hiding start line with end line 0.
constexpr auto kHiddenCursorShape = static_cast<std::uint16_t>(kHiddenCursorStart << 8);

constexpr std::int16_t kOrdinaryKind = 1;
constexpr std::int16_t kExtendedKind = 0;

constexpr int kHundredthsPerSecond = 100;
constexpr int kMillisecondsPerHundredth = 10;

void SetCursorLines(const CursorLines& lines) { SetCursorType(lines.start, lines.end); }

const CursorLines& CursorOfMode(std::uint8_t insert_mode) {
  return insert_mode != 0 ? kInsertCursor : kOverwriteCursor;
}

// Decimal digits with a "0" in front of a single one. Built in place: the clock is set at every
// key, and a paste brings a million of them.
void AppendTwoDigits(String255& text, std::uint16_t value) {
  char digits[8];
  const char* end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  if (end - digits < 2) text.Append('0');
  for (const char* digit = digits; digit != end; ++digit) text.Append(*digit);
}

// Sleeping until the clock's next second begins keeps it current without polling in a loop.
std::chrono::milliseconds UntilNextSecond(const TimeOfDay& now) {
  const int hundredths = now.hundredths < kHundredthsPerSecond ? now.hundredths : 0;
  return std::chrono::milliseconds((kHundredthsPerSecond - hundredths) * kMillisecondsPerHundredth);
}

PcKey NextKey() {
  const std::uint8_t first = NextKeyByte();
  if (first == pc_key::kExtendedPrefix) return Extended(NextKeyByte());
  return Ordinary(first);
}

PcKey Translated(PcKey key) {
  for (const KeyTranslation& translation : Kit.KeyTranslations) {
    if (translation.from == key) return translation.to;
  }
  return key;
}

}  // namespace

void WaitKey(std::uint8_t& key, std::int16_t& kind) {
  for (;;) {
    ShowClock(Kit.ClockEnabled);
    if (KeyAvailable()) break;
    WaitForInput(UntilNextSecond(GetTimeOfDay()));
  }
  // Pasted text holds no key for the app to translate: a paste never records the form.
  Kit.LastKeySource = NextKeySource();
  const PcKey next = NextKey();
  const PcKey pressed = Kit.LastKeySource == KeySource::kTyped ? Translated(next) : next;
  key = pressed.code;
  kind = pressed.extended ? kExtendedKind : kOrdinaryKind;
}

void ShowClock(std::uint8_t enabled) {
  if (enabled != 1) return;
  const TimeOfDay now = GetTimeOfDay();
  String255 clock_text;
  AppendTwoDigits(clock_text, now.hour);
  clock_text.Append(':');
  AppendTwoDigits(clock_text, now.minute);
  clock_text.Append(':');
  AppendTwoDigits(clock_text, now.second);
  const std::uint8_t saved_attr = Console.CurrentAttr;
  SetForeground(Kit.ClockFg & 0xFF);
  SetBackground(Kit.ClockBg & 0xFF);
  PutText(static_cast<std::uint8_t>(Kit.ClockX), static_cast<std::uint8_t>(Kit.ClockY), clock_text);
  Console.CurrentAttr = saved_attr;
}

void ToggleInsert() {
  Kit.InsertMode = Kit.InsertMode == 1 ? 0 : 1;
  SetCursorLines(CursorOfMode(Kit.InsertMode));
}

void ShowCursor() { SetCursorLines(CursorOfMode(Kit.InsertMode)); }

void HideCursor() { SetCursorShape(kHiddenCursorShape); }

void SetCursorShape(std::uint16_t shape) { SetCursorType(shape / 256, shape % 256); }
