// SPDX-License-Identifier: MIT
#include "app/program_flow.h"

#include <libintl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/field_table.h"
#include "app/form_display.h"
#include "app/form_state.h"
#include "app/station_file.h"
#include "console/careful_save.h"
#include "console/console.h"
#include "console/cp866.h"
#include "console/dos_files.h"
#include "console/io_error.h"
#include "console/pc_colors.h"
#include "console/pc_keys.h"
#include "console/program_end.h"
#include "console/save_lock.h"
#include "kit/keyboard.h"
#include "kit/kit_state.h"
#include "kit/screen_writer.h"
#include "message_catalog.h"
#include "submission_file.h"

namespace {

// Ctrl+S records the form like F10: many terminal emulators keep F10 for their menu. The editor
// must already see F10, as it ends on it.
constexpr KeyTranslation kFormKeyTranslations[] = {
    {.from = Ordinary(pc_key::kCtrlS), .to = Extended(pc_key::kF10)}};

// A save's lock is waited for this long before the help line says why.
constexpr std::chrono::seconds kQuietWait{1};
// Between tries the wait sleeps from the first of these, doubling, to the last.
constexpr std::chrono::milliseconds kFirstRetry{10};
constexpr std::chrono::milliseconds kLongestRetry{250};

// What saves killed before their renames left, cleared only where no save is on its way.
void RemoveLeftovers() {
  RemoveSaveLeftovers(kStationFileName);
  RemoveSaveLeftovers(kSubmissionFileName);
}

// At start the lock is tried once: a copy saving now keeps its hidden files, and a later start
// or save clears them.
void RemoveLeftoversIfFree() {
  if (IoErrorPending()) return;
  SaveLock lock;
  if (lock.Try(kStationFileName) == SaveLock::Attempt::kHeld) RemoveLeftovers();
}

void StartUp() {
  InitScreenKit();
  Kit.KeyTranslations = kFormKeyTranslations;
  HideCursor();
  OpenStationFile();
  RemoveLeftoversIfFree();
  Kit.ClockX = 71;
  Kit.ClockY = 2;
  DrawFormFrame();
  Form.FieldIndex = 1;
}

void MoveToNextField() {
  if (Form.LastKey == pc_key::kUp) --Form.FieldIndex;
  if (Form.FieldIndex < 1) Form.FieldIndex = FieldCount;
  if (Form.LastKey == pc_key::kDown || Form.LastKey == pc_key::kEnter) {
    ++Form.FieldIndex;
    if (Form.FieldIndex > FieldCount) Form.FieldIndex = 1;
  }
}

// A pasted line end in a field it leaves as it is changes only the field index: a run of them
// (a paste of empty lines) moves on without building the screen for every field it passes.
void PassPastedLineEnds() {
  TakePastedRun(
      [](std::uint8_t key) {
        return Form.LastKey == pc_key::kEnter && key == pc_key::kEnter &&
               LineEndKeepsField(Form.FieldIndex);
      },
      [](std::uint8_t) {
        Form.Changed = 0;
        MoveToNextField();
      });
}

void RunFormLoop() {
  do {
    DrawFormFields();
    RunFieldPass();
    MoveToNextField();
    PassPastedLineEnds();
  } while (Form.LastKey != pc_key::kEsc && Form.LastKey != pc_key::kF10);
}

// The help line's words while another copy holds the lock, in code page 866.
String255 WaitLine() {
  const ScreenCharset screen_charset;
  const char* text = gettext("Another copy is saving these files. Esc - back to the form");
  return String255::FromBytes({text, std::strlen(text)});
}

// Keys typed while the lock is awaited: Esc gives up the save; the rest are dropped, so that
// none can end the closing message unseen. A break ends the program as at any key wait.
bool EscTyped() {
  while (KeyAvailable()) {
    const std::uint8_t key = NextKeyByte();
    if (key == pc_key::kEsc) return true;
    if (key == 0) NextKeyByte();  // an extended key's scan code
  }
  return false;
}

// Waits for the save's lock for as long as another copy holds it: a holder that is only slow
// (a stalled disk, a stopped copy) finishes later, and the kernel frees the lock of one that
// dies. After the first second the help line says why. False when Esc gives the save up.
bool WaitForSaveLock(SaveLock& lock) {
  const auto start = std::chrono::steady_clock::now();
  std::chrono::milliseconds retry = kFirstRetry;
  bool telling = false;
  for (;;) {
    const bool free = lock.Try(kStationFileName) != SaveLock::Attempt::kTaken;
    const bool given_up = !free && EscTyped();
    if (free || given_up) {
      if (telling) ShowOnHelpLine(kHelpLine);
      return free;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    if (!telling && waited >= kQuietWait) {
      ShowOnHelpLine(WaitLine());
      telling = true;
    }
    ShowClock(Kit.ClockEnabled);
    auto sleep = retry;
    if (!telling) {
      sleep = std::min(sleep, std::chrono::ceil<std::chrono::milliseconds>(kQuietWait - waited));
    }
    WaitForInput(sleep);
    retry = std::min(retry * 2, kLongestRetry);
  }
}

// Both files from this run, even when another copy saves in the same directory at once: both
// are made whole beside the old ones, then put in place back to back, under the lock. False
// when the SysOp goes back to the form instead.
bool SaveForm() {
  SaveLock lock;
  if (!WaitForSaveLock(lock)) return false;
  if (lock.Held()) RemoveLeftovers();
  HoldBackSaves();
  SaveStationFile();
  WriteSubmissionFile();
  PutHeldBackInPlace(lock);
  return true;
}

}  // namespace

void RunVorn() {
  StartUp();
  for (;;) {
    RunFormLoop();
    if (Form.LastKey != pc_key::kF10) {
      CloseStationFile();
      break;
    }
    if (SaveForm()) {
      ShowSubmissionMessage();
      break;
    }
    Form.LastKey = 0;  // back in the field F10 left
  }
  ShowClosingBanner();
}

void ShowClosingBanner() {
  SetBackground(pc_color::kBlack);
  ClearScreen();
  SetForeground(pc_color::kLightGreen);
  WriteLine("                    -= ■ V ■ O ■ R ■ N ■ DOS ■ v.1.3 ■ =-"_cp866);
  CheckIoError();
  SetForeground(pc_color::kWhite);
  ExitProgram(0);
}
