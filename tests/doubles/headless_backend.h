// SPDX-License-Identifier: MIT
// A backend with no terminal: scripted keys, a settable clock, and a record of what it showed.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "console/backend.h"
#include "console/screen_window.h"

// Thrown where the real program would exit, so that a test can look at how it ended.
struct ProgramEnded {
  Ending ending;
};

// Thrown when the program waits for a key that the script does not have.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program waits for a key the script does not have") {}
};

class HeadlessBackend final : public Backend {
 public:
  void AddOrdinary(std::uint8_t code, KeySource source = KeySource::kTyped) {
    script_.push_back(Scripted{code, false, source});
  }
  void AddExtended(std::uint8_t scan_code) { script_.push_back(Scripted{scan_code, true}); }
  // Each byte of `text` as an ordinary key.
  void AddText(std::string_view text);
  // Each byte of `text` as an ordinary key of one paste, as the terminal backend delivers it.
  void AddPasted(std::string_view text);
  void AddEvent(InputEvent event) { script_.push_back(event); }
  // A break in the typing: the program finds no key at its next poll and waits once.
  void AddPause() { AddEvent(InputEvent::kNone); }
  void SetTime(TimeOfDay time) { now_ = time; }
  // Keys are delivered only once the program has waited this often (0: at once).
  void DelayKeysUntilWait(int waits) { waits_before_keys_ = waits; }
  // Runs at every wait with its timeout, after the screen was shown: lets a test look at each
  // shown screen or move the clock on.
  using WaitHook = std::function<void(std::optional<std::chrono::milliseconds>)>;
  void OnWait(WaitHook hook) { wait_hook_ = std::move(hook); }
  // Shows the screen through the window of a terminal of this size, as the terminal would.
  void SetTerminalSize(GridSize size) { terminal_size_ = size; }

  int ShowCount() const { return show_count_; }
  int WaitCount() const { return wait_count_; }
  int BellCount() const { return bell_count_; }
  const std::optional<std::chrono::milliseconds>& LastTimeout() const { return last_timeout_; }
  const Screen& LastShown() const { return last_shown_; }
  // The window of the last Show: the whole screen until a terminal size is set.
  const ScreenWindow& LastWindow() const { return window_; }
  bool ScriptDone() const { return script_.empty(); }

  void Show(const Screen& screen) override;
  InputEvent PollKeys(KeyQueue& keys) override;
  void WaitForInput(std::optional<std::chrono::milliseconds> timeout) override;
  TimeOfDay Now() override { return now_; }
  bool IsMonochrome() override { return false; }
  void Bell() override { ++bell_count_; }
  [[noreturn]] int Finish(const Ending& ending, const Screen& screen) override;

 private:
  struct Scripted {
    std::uint8_t code;
    bool extended;
    KeySource source = KeySource::kTyped;
  };
  std::deque<std::variant<Scripted, InputEvent>> script_;
  TimeOfDay now_{};
  int waits_before_keys_ = 0;
  int show_count_ = 0;
  int wait_count_ = 0;
  int bell_count_ = 0;
  std::optional<std::chrono::milliseconds> last_timeout_;
  Screen last_shown_{};
  GridSize terminal_size_ = kScreenSize;
  ScreenWindow window_ = WindowFor(kScreenSize, kScreenSize, {}, {});
  WaitHook wait_hook_;
};
