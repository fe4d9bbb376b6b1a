// SPDX-License-Identifier: MIT
// Console services: console writes at the cursor, colours, cursor shape, keys and the time of day.
#pragma once

#include <chrono>
#include <cstdint>

#include "console/backend.h"
#include "console/counted_string.h"
#include "console/key_queue.h"
#include "console/screen.h"

struct ConsoleState {
  Screen screen;
  std::uint8_t CurrentAttr = 0;
  bool mono_at_start = false;
  KeyQueue keys;
  Backend* backend = nullptr;
};

extern ConsoleState Console;

// Makes `backend` the device of the console. The screen keeps its contents and cursor, and
// CurrentAttr becomes the attribute under the cursor with blink cleared.
void StartConsole(Backend& backend);

void MoveCursor(int column, int row);
void WriteText(const String255& text);
void WriteLine(const String255& text);
// Like WriteText, but every byte is a character: bytes 7, 8, 10 and 13 show as their glyphs
// instead of acting. For texts that come from files, so that they cannot move the cursor.
void WriteGlyphs(const String255& text);
void ClearScreen();
void SetForeground(int color);
void SetBackground(int color);

// The one way out: the device is restored and says the last words, then the process exits.
// Ctrl-Break, a termination and a hangup seen at the key wait end the program here too.
[[noreturn]] void EndProgram(const Ending& ending);

// For a file operation or a wait that a signal cut short: a signal that ends the program ends it
// here, as at the key wait; after any other, the operation goes on.
void ActOnSignals();

bool KeyAvailable();
std::uint8_t NextKeyByte();
// Whether keys wait in the queue, without asking the device for more.
bool KeysWaiting();
// The byte NextKeyByte returns next, left in place; only while keys wait.
std::uint8_t PeekKeyByte();
// That byte taken, without asking the device for more: for a run of keys that waits for none.
std::uint8_t PopKeyByte();
// Whether the device is due to show the screen although keys wait: a long paste shows its
// progress.
bool ShowingDue();
// Where the byte NextKeyByte returns next came from: typed or pasted.
KeySource NextKeySource();
// Drops the pasted keys of the present line up to its line end, which stays, without making
// keys of what the device still holds of it.
void SkipPastedLine();
// Shows the screen, then sleeps until a key arrives or the timeout passes.
void WaitForInput(std::chrono::milliseconds timeout);

TimeOfDay GetTimeOfDay();
void SetCursorType(int start_line, int end_line);
// The field being edited, from its left marker over `width` cells; the backend keeps it in
// view with the cursor. Width 0 when the edit ends.
void SetEditedField(int column, int row, int width);
bool IsMonoScreen();
