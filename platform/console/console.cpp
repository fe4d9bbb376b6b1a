// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <cstdlib>

#include "console/cp866_glyphs.h"
#include "console/io_error.h"
#include "console/pc_colors.h"

// Keeps the text screen in memory and turns device events into key bytes or the end of the
// program. Writes change only the cells and the cursor; the backend gets the screen when the
// program is about to wait, when a poll finds keys queued and a showing due, and at the end.
// StartConsole has to come first for anything to reach a device: without a backend, writes still
// fill the cells, but waiting for a key with none queued ends the program.
ConsoleState Console;

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

Screen& TheScreen() { return Console.screen; }

void ScrollUp() {
  auto& cells = TheScreen().cells;
  // Runs from low to high so that each cell is read before it is overwritten; the other way round
  // would copy the bottom row over the whole screen.
  for (int i = 0; i < kScreenColumns * (kScreenRows - 1); ++i) cells[i] = cells[i + kScreenColumns];
  for (int i = kScreenColumns * (kScreenRows - 1); i < kScreenColumns * kScreenRows; ++i) {
    cells[i] = {glyph::kBlank, Console.CurrentAttr};
  }
}

// Keeps the column, so a full line end needs a carriage return as well. On the bottom row the text
// moves up and the cursor stays.
void LineFeed() {
  auto& screen = TheScreen();
  if (screen.cursor_y + 1 < kScreenRows) {
    ++screen.cursor_y;
  } else {
    ScrollUp();
  }
}

// Wraps as soon as the last column is filled, not at the next character, so writing the bottom
// right cell scrolls the screen at once.
void PutAtCursor(std::uint8_t character) {
  auto& screen = TheScreen();
  screen.At(screen.CursorColumn(), screen.CursorRow()) = {character, Console.CurrentAttr};
  if (screen.cursor_x + 1 < kScreenColumns) {
    ++screen.cursor_x;
  } else {
    screen.cursor_x = 0;
    LineFeed();
  }
}

void WriteByte(std::uint8_t byte) {
  auto& screen = TheScreen();
  switch (byte) {
    case kBell:
      if (Console.backend != nullptr) Console.backend->Bell();
      break;
    case kBackspace:
      // Moves without erasing, and stops at the left edge instead of going up a row.
      if (screen.cursor_x > 0) --screen.cursor_x;
      break;
    case kLineFeed:
      LineFeed();
      break;
    case kCarriageReturn:
      screen.cursor_x = 0;
      break;
    default:
      PutAtCursor(byte);
  }
}

// The console's own words at the end ("^C"), written even while an error is pending: the pending
// error silences only the program's writes.
void WriteFinalLine(const String255& text) {
  for (std::uint8_t byte : text) WriteByte(byte);
  WriteByte(kCarriageReturn);
  WriteByte(kLineFeed);
}

// Ctrl-Break: "^C" and a line end at the cursor, exit code 255.
[[noreturn]] void BreakProgram() {
  WriteFinalLine(String255::FromBytes("^C"));
  EndProgram(SignalEnding(InputEvent::kBreak));
}

// Acts on what the device reported besides keys. Only the key wait, and a blocked file operation
// that a signal interrupted, get here, so a break never cuts a file write short.
void Poll() {
  if (Console.backend == nullptr) return;
  const InputEvent event = Console.backend->PollKeys(Console.keys);
  // While keys are queued, NextKeyByte returns without reaching its own Show, so a long run of
  // typed-ahead keys would leave the device with an old screen.
  if (!Console.keys.Empty() && Console.backend->ShowingDue()) Console.backend->Show(TheScreen());
  switch (event) {
    case InputEvent::kNone:
      break;
    case InputEvent::kBreak:
      BreakProgram();
    case InputEvent::kTerminate:
    case InputEvent::kHangup:
      EndProgram(SignalEnding(event));
  }
}

}  // namespace

void StartConsole(Backend& backend) {
  Console.backend = &backend;
  Console.mono_at_start = backend.IsMonochrome();
  const auto& screen = TheScreen();
  // Text goes on in the colors found under the cursor, but without their blinking.
  const std::uint8_t under = screen.At(screen.CursorColumn(), screen.CursorRow()).attribute;
  Console.CurrentAttr = pc_attribute::Compose(pc_attribute::Foreground(under),
                                              pc_attribute::Background(under), false);
}

void MoveCursor(int column, int row) {
  // Positions count from 1, the stored cursor from 0: (1, 1) becomes (0, 0). If either is out of
  // range, neither changes.
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  TheScreen().cursor_x = static_cast<std::uint8_t>(column - 1);
  TheScreen().cursor_y = static_cast<std::uint8_t>(row - 1);
}

void WriteText(const String255& text) {
  if (IoErrorPending()) return;
  for (std::uint8_t byte : text) WriteByte(byte);
}

// Goes past WriteByte, so bytes 7, 8, 10 and 13 are drawn as characters instead of acting as
// controls.
void WriteGlyphs(const String255& text) {
  if (IoErrorPending()) return;
  for (std::uint8_t byte : text) PutAtCursor(byte);
}

void WriteLine(const String255& text) {
  if (IoErrorPending()) return;
  WriteFinalLine(text);
}

void ClearScreen() {
  TheScreen().cells.fill({glyph::kBlank, Console.CurrentAttr});
  TheScreen().cursor_x = 0;
  TheScreen().cursor_y = 0;
}

void SetForeground(int color) {
  constexpr int kColors = 16;
  const std::uint8_t current = Console.CurrentAttr;
  // Each call decides blinking anew: 20 turns it on, and a later 4 turns it off.
  Console.CurrentAttr = pc_attribute::Compose(static_cast<std::uint8_t>(color),
                                              pc_attribute::Background(current), color >= kColors);
}

void SetBackground(int color) {
  const std::uint8_t current = Console.CurrentAttr;
  Console.CurrentAttr =
      pc_attribute::Compose(pc_attribute::Foreground(current), static_cast<std::uint8_t>(color),
                            pc_attribute::Blinks(current));
}

// std::exit does not unwind the stack, so destructors of the callers' local objects do not run.
void EndProgram(const Ending& ending) {
  std::exit(Console.backend != nullptr ? Console.backend->Finish(ending, Console.screen)
                                       : ending.exit_code);
}

void ActOnSignals() { Poll(); }

// Polls first, so a break or a hangup ends the program here instead of returning.
bool KeyAvailable() {
  Poll();
  return !Console.keys.Empty();
}

std::uint8_t NextKeyByte() {
  while (!KeyAvailable()) {
    // With no device no key can ever come, so this ends as a break does instead of looping for
    // good.
    if (Console.backend == nullptr) BreakProgram();
    Console.backend->Show(TheScreen());
    Console.backend->WaitForInput(std::nullopt);
  }
  return Console.keys.Pop();
}

// Looks only at keys already queued; unlike KeyAvailable it neither polls nor can end the program.
bool KeysWaiting() { return !Console.keys.Empty(); }

std::uint8_t PeekKeyByte() { return Console.keys.Front(); }

std::uint8_t PopKeyByte() { return Console.keys.Pop(); }

bool ShowingDue() { return Console.backend != nullptr && Console.backend->ShowingDue(); }

KeySource NextKeySource() { return Console.keys.FrontSource(); }

void SkipPastedLine() {
  KeyQueue& keys = Console.keys;
  while (!keys.Empty() && !EndsSkippedPastedLine(keys.Front(), keys.FrontSource())) keys.Pop();
  // The queue ran out before the line's end, so the backend is told to skip the rest. When the end
  // was found, it stays in the queue for the next reader.
  if (keys.Empty() && Console.backend != nullptr) Console.backend->SkipPastedLine();
}

void WaitForInput(std::chrono::milliseconds timeout) {
  if (Console.backend == nullptr) return;
  Console.backend->Show(TheScreen());
  Console.backend->WaitForInput(timeout);
}

TimeOfDay GetTimeOfDay() {
  return Console.backend != nullptr ? Console.backend->Now() : TimeOfDay{};
}

void SetCursorType(int start_line, int end_line) {
  TheScreen().cursor_start = static_cast<std::uint8_t>(start_line);
  TheScreen().cursor_end = static_cast<std::uint8_t>(end_line);
}

void SetEditedField(int column, int row, int width) {
  TheScreen().field = {.column = column, .row = row, .width = width};
}

bool IsMonoScreen() { return Console.mono_at_start; }
