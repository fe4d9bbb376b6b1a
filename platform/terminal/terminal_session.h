// The controlling terminal, taken over for the form and given back exactly as it was found.
#pragma once

#include <termios.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/console/screen.h"
#include "platform/terminal/terminal_colors.h"
#include "platform/terminal/terminal_texts.h"

struct screen;  // ncurses' SCREEN

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

class TerminalSession {
 public:
  // Opens /dev/tty (so that the form works with standard output redirected), saves its modes
  // and starts ncurses on it. Without a usable terminal, returns null and says why in `error`.
  static std::unique_ptr<TerminalSession> Open(const TerminalTexts& texts, std::string& error);

  TerminalSession() = default;  // idle until Open starts it

  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession() { Restore(true); }

  int InputFd() const { return input_fd_; }
  ColorDepth Depth() const { return depth_; }

  // Sends the cursor-style sequence, where the terminal takes one.
  void SetCursorShape(CursorShape shape);
  // Asks the kernel for the size and tells ncurses.
  TerminalSize Resize();

  // Ctrl-Z: gives the terminal back, stops, and takes it again once continued.
  void Suspend();
  // After a stop and continue that went past Suspend: our modes again.
  void TakeBack();

  // False once the terminal has hung up: its modes can no longer be read.
  bool StillThere() const;

  // Gives the terminal back as it was found; when `touch_terminal` is false (it hung up),
  // nothing is written to it. Only the first call acts.
  void Restore(bool touch_terminal);

 private:
  bool Start(const TerminalTexts& texts, std::string& error);
  bool OpenTerminal(const TerminalTexts& texts, std::string& error);
  bool StartCurses(const TerminalTexts& texts, std::string& error);
  void SetProgramModes();
  void GiveBack();
  void CloseFiles();

  int output_fd_ = -1;
  int input_fd_ = -1;
  std::FILE* output_ = nullptr;
  std::FILE* input_ = nullptr;
  screen* screen_ = nullptr;
  termios saved_modes_{};
  ColorDepth depth_ = ColorDepth::kMonochrome;
  std::string cursor_default_;
  std::string cursor_block_;
  std::string cursor_underline_;
  bool active_ = false;
};
