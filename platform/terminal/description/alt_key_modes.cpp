// SPDX-License-Identifier: MIT
#include "terminal/description/alt_key_modes.h"

namespace {

constexpr int kModeReset = 2;

// Ties the kind of an answer to the member that keeps it and to the mode's two sequences, so
// noting, setting and giving back walk one table and cannot disagree about a mode.
struct AltMode {
  AnswerKind kind;
  std::optional<int> AltKeyModes::*answer;
  const char* set;
  const char* reset;
};

constexpr AltMode kAltModes[] = {
    {AnswerKind::kMetaSendsEscape, &AltKeyModes::meta_sends_escape, "\x1b[?1036h", "\x1b[?1036l"},
    {AnswerKind::kAltSendsEscape, &AltKeyModes::alt_sends_escape, "\x1b[?1039h", "\x1b[?1039l"},
};

}  // namespace

bool AltKeyModes::Apply(const TerminalAnswer& answer) {
  for (const AltMode& mode : kAltModes) {
    if (mode.kind != answer.kind) continue;
    this->*mode.answer = answer.values[0];
    return true;
  }
  return false;
}

std::string AltKeyModes::Setting() const {
  std::string setting;
  for (const AltMode& mode : kAltModes) {
    // A mode with no answer holds an empty optional, which never equals 2, so it is left alone.
    if (this->*mode.answer == kModeReset) setting += mode.set;
  }
  return setting;
}

std::string AltKeyModes::GiveBack() const {
  std::string give_back;
  for (const AltMode& mode : kAltModes) {
    // Judged by the noted answer, not by what was written: noting a fresh answer of 1 after the
    // mode was set would drop its way back.
    if (this->*mode.answer == kModeReset) give_back += mode.reset;
  }
  return give_back;
}

std::string AltKeySettingFor(const TerminalAnswer& answer) {
  AltKeyModes noted;
  noted.Apply(answer);
  return noted.Setting();
}
