// SPDX-License-Identifier: MIT
#include "app/program_flow.h"

#include "app/field_table.h"
#include "app/form_display.h"
#include "app/form_state.h"
#include "app/station_file.h"
#include "app/submission_file.h"
#include "kit/keyboard.h"
#include "kit/kit_state.h"
#include "kit/screen_writer.h"
#include "platform/console/careful_save.h"
#include "platform/console/console.h"
#include "platform/console/cp866.h"
#include "platform/console/io_error.h"
#include "platform/console/pc_colors.h"
#include "platform/console/program_end.h"
#include "platform/console/save_lock.h"
#include "platform/input/pc_keys.h"

namespace {

// Ctrl+S records the form like F10: many terminal emulators keep F10 for their menu. The editor
// must already see F10, as it ends on it.
constexpr KeyTranslation kFormKeyTranslations[] = {
    {.from = Ordinary(pc_key::kCtrlS), .to = Extended(pc_key::kF10)}};

void StartUp() {
  InitScreenKit();
  Kit.KeyTranslations = kFormKeyTranslations;
  HideCursor();
  OpenStationFile();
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

// A pasted line end in a field it leaves as it is changes only the field index. A run of them
// (a paste of empty lines) moves on without building the screen for every field it passes,
// unless the screen is due to be shown, so that the paste's progress still shows; a run is no
// longer than the keys waiting, which comes to microseconds.
bool LineEndPassesThrough() {
  return Form.LastKey == pc_key::kEnter && Kit.PasteRest == PastedLineRest::kKept &&
         KeysWaiting() && NextKeySource() == KeySource::kPasted &&
         PeekKeyByte() == pc_key::kEnter && LineEndKeepsField(Form.FieldIndex);
}

void PassPastedLineEnds() {
  if (ShowingDue()) return;
  while (LineEndPassesThrough()) {
    PopKeyByte();
    Form.Changed = 0;
    MoveToNextField();
  }
}

void RunFormLoop() {
  do {
    DrawFormFields();
    RunFieldPass();
    MoveToNextField();
    PassPastedLineEnds();
  } while (Form.LastKey != pc_key::kEsc && Form.LastKey != pc_key::kF10);
}

// Both files from this run, even when another copy saves in the same directory at once. What a
// killed save left is cleared only under the lock, where no other save can be on its way.
void SaveForm() {
  const SaveLock lock(StationFile.handle);
  if (lock.Held()) RemoveSaveLeftovers(kSubmissionFileName);
  SaveStationFile();
  WriteSubmissionFile();
}

}  // namespace

void RunVorn() {
  StartUp();
  RunFormLoop();
  if (Form.LastKey == pc_key::kF10) {
    SaveForm();
    ShowSubmissionMessage();
  } else {
    CloseStationFile();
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
