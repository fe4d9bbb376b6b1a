// SPDX-License-Identifier: MIT
#include "doubles/headless_backend.h"

// Stands in for a terminal: the program polls scripted keys and events from one queue, and its
// screens and waits are recorded for the test. Running out of script and reaching the end are both
// reported by exceptions.
void HeadlessBackend::AddText(std::string_view text) {
  for (char byte : text) AddOrdinary(static_cast<std::uint8_t>(byte));
}

void HeadlessBackend::AddPasted(std::string_view text) {
  KeySource source = KeySource::kPasteBegins;
  for (char byte : text) {
    script_.push_back(Scripted{static_cast<std::uint8_t>(byte), false, source});
    source = KeySource::kPasted;
  }
}

void HeadlessBackend::Show(const Screen& screen) {
  ++show_count_;
  last_shown_ = screen;
  // The previous window goes in too, so the new one depends on where the view was.
  window_ = WindowFor(kScreenSize, terminal_size_, FocusOf(screen), window_);
}

InputEvent HeadlessBackend::PollKeys(KeyQueue& keys) {
  if (wait_count_ < waits_before_keys_) return InputEvent::kNone;
  // One key per poll, as a slow typist would deliver them.
  if (script_.empty() || !keys.Empty()) return InputEvent::kNone;
  // Copied, because pop_front destroys the element.
  const auto next = script_.front();
  script_.pop_front();
  if (const auto* event = std::get_if<InputEvent>(&next)) return *event;
  const auto& key = std::get<Scripted>(next);
  if (key.extended) {
    keys.PushExtended(key.code);
  } else {
    keys.PushOrdinary(key.code, key.source);
  }
  return InputEvent::kNone;
}

void HeadlessBackend::WaitForInput(std::optional<std::chrono::milliseconds> timeout) {
  ++wait_count_;
  last_timeout_ = timeout;
  // Runs before the check, so a hook can still add keys.
  if (wait_hook_) wait_hook_(timeout);
  if (script_.empty()) throw ScriptExhausted();
}

int HeadlessBackend::Finish(const Ending& ending, const Screen& screen) {
  last_shown_ = screen;
  throw ProgramEnded{ending};
}
