// SPDX-License-Identifier: MIT
// What the console needs from the device that shows the screen and delivers the keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "console/key_queue.h"
#include "console/pc_colors.h"
#include "console/screen.h"

struct TimeOfDay {
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t hundredths = 0;
};

// Something other than a key that the device reports while the program waits for keys.
enum class InputEvent : std::uint8_t {
  kNone,
  kBreak,      // Ctrl-Break: Ctrl-C or SIGINT
  kTerminate,  // SIGTERM
  kHangup,     // SIGHUP: the terminal is gone
};

// How the program leaves: the exit code and the words written to standard output after the
// device is restored. `words` is code page 866; `attribute` colours them where that is possible.
struct Ending {
  int exit_code = 0;
  std::string words;
  std::string diagnostic = {};  // one line for standard error, after the words; empty for none
  std::uint8_t attribute = pc_color::kLightGray;  // on black
  bool touch_terminal = true;                     // false once the terminal has hung up
};

// How a signal to end the program ends it, whichever wait it cuts short: Ctrl-Break says "^C".
inline Ending SignalEnding(InputEvent event) {
  switch (event) {
    case InputEvent::kBreak:
      return {.exit_code = 255, .words = "^C\n"};
    case InputEvent::kTerminate:
      return {.exit_code = 143, .words = {}};
    case InputEvent::kHangup:
      return {.exit_code = 129, .words = {}, .touch_terminal = false};
    case InputEvent::kNone:
      break;
  }
  return {};
}

class Backend {
 public:
  virtual ~Backend() = default;

  // Brings the device up to date with the screen.
  virtual void Show(const Screen& screen) = 0;
  // Moves every key that has arrived into `keys`, without waiting.
  virtual InputEvent PollKeys(KeyQueue& keys) = 0;
  // Sleeps until input arrives or the timeout passes; no timeout means until input.
  virtual void WaitForInput(std::optional<std::chrono::milliseconds> timeout) = 0;
  // Whether the screen should be shown although keys are waiting: a long paste shows its
  // progress.
  virtual bool ShowingDue() { return false; }
  // The rest of the pasted line that has not been made into keys yet is dropped, up to its
  // line end.
  virtual void SkipPastedLine() {}
  virtual TimeOfDay Now() = 0;
  virtual bool IsMonochrome() = 0;
  virtual void Bell() = 0;
  // Restores the device and writes the ending's words, or a signal's when one cut the ending
  // short; returns the exit code of the ending it wrote. The console exits with it.
  virtual int Finish(const Ending& ending, const Screen& screen) = 0;
};
