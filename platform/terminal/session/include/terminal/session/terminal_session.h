// SPDX-License-Identifier: MIT
// The controlling terminal, taken over for the form and given back exactly as it was found.
#pragma once

#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "console/screen_window.h"
#include "input/terminal_input.h"
#include "terminal/description/glyph_table.h"
#include "terminal/description/terminal_knowledge.h"
#include "terminal/frame/terminal_texts.h"
#include "terminal/session/terminal_output.h"
#include "terminal/session/wake_ups.h"

// A file descriptor that closes itself; it moves, and is never copied.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset();

 private:
  int fd_ = -1;
};

// How the terminal is given back.
enum class Leaving {
  kOrderly,   // everything queued reaches the terminal first
  kAtOnce,    // a signal ends the program: unsent output is dropped, nothing is waited for
  kUntouched  // the terminal hung up: nothing is written to it
};

class TerminalSession {
 public:
  // Opens /dev/tty (so that the form works with standard output redirected), saves its modes,
  // loads its terminfo entry and takes it over. Without a usable terminal, returns null and
  // says why in `error`, in the words of `texts`.
  static std::unique_ptr<TerminalSession> Open(const TerminalTexts& texts, const GlyphTable& glyphs,
                                               std::string& error);
  // Whether entering asked the repeat probe's question (RepeatQuestion).
  bool RepeatAsked() const { return repeat_asked_; }
  // What to say once the form is over of the entry that stood in for TERM's own; empty where
  // TERM's own was there.
  const std::string& StoodIn() const { return stood_in_; }

  TerminalSession() = default;  // idle until Open starts it
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession() { Restore(Leaving::kOrderly); }

  int InputFd() const { return input_.Get(); }
  // Reads what the terminal has sent into `input`, as far as it has room, the bytes taken at
  // `now`. False when the terminal has gone away.
  bool ReadKeys(TerminalInput& input, std::chrono::steady_clock::time_point now);
  // Waits for keys, a signal or `timeout`, and while bytes are queued for the terminal, for
  // room to write them when `for_output`.
  WakeUps Wait(std::optional<std::chrono::milliseconds> timeout, bool for_output);
  // What is known of the terminal, from its entry, the environment and its answers.
  const TerminalKnowledge& Knowledge() const { return knowledge_; }
  TerminalOutput& Output() { return *output_; }

  // The size the kernel knows, or the one to assume where it knows none.
  GridSize Size() const;
  // The user's INTR and SUSP characters, which the program reads as bytes while it runs.
  SignalCharacters TypedSignals() const;

  // What the terminal has said of its cursor, of itself and of how it sends Alt, asked at start;
  // leaving, a crash's included, puts back what it said. False when `answer` changes nothing of
  // how the screen is shown. The answers for the keyboard protocol and for an Alt key mode said
  // to be reset turn them on at once, and change nothing that is shown.
  bool ApplyAnswer(const TerminalAnswer& answer);
  // The answers the questions asked at start will bring.
  AnswerKinds AnswersAsked() const;
  // When they were asked, the repeat probe's question with them.
  std::chrono::steady_clock::time_point AskedAt() const { return asked_at_; }
  // Answers that have not come by `now` will not: from then on their bytes are what they would
  // be typed.
  bool AnswersLate(std::chrono::steady_clock::time_point now) const;
  // Works out again what leaving writes, and arms the crash restore with it: whenever what it
  // depends on (the size, an answer from the terminal) has changed.
  // False when the way back is too long to arm for a crash; the one armed before stays.
  bool RearmRestore();

  // Ctrl-Z: gives the terminal back, stops, and takes it again once continued.
  void Suspend();
  // After a stop and continue that went past Suspend: our modes again.
  void ResumeAfterStop();

  // False once the terminal has hung up: its modes can no longer be read.
  bool StillThere() const;
  // False while another process group (the shell, after Ctrl-Z) has the terminal: writing to it
  // or setting its modes would only stop this process with SIGTTOU.
  bool InForeground() const;

  // Gives the terminal back as it was found, undoing the steps of Open in reverse order.
  // Only the first call acts.
  void Restore(Leaving leaving);

 private:
  // The steps of Open, in order; Restore undoes them backwards.
  bool OpenTerminal(const TerminalTexts& texts, std::string& error);
  bool OpenInput(std::string& error);
  bool InstallSignals(std::string& error);
  bool LoadDescription(const TerminalTexts& texts, std::string& error);
  bool LoadEntry(const TerminalTexts& texts, std::string& error);
  bool TakeOver();
  void Ask();
  // For a Ctrl-Z, or for good.
  void GiveBack(Leaving leaving, bool for_good);
  bool SetProgramModes();
  // `again`: the terminal may still be in the program's modes (a stop that went past Suspend).
  std::string Entering(std::string_view first_question, bool again = false) const;
  std::string_view KeyboardGiveBack() const;

  FileHandle tty_;  // read-write, non-blocking: the modes and every byte drawn
  termios saved_modes_{};
  FileHandle input_;  // read-only, non-blocking: the keys
  bool signals_installed_ = false;
  bool terminfo_loaded_ = false;
  bool taken_over_ = false;
  bool given_back_ = false;  // by Ctrl-Z, and not yet taken back
  std::string stood_in_;
  TerminalKnowledge knowledge_{CurrentTerminalEnvironment()};
  bool asked_ = false;
  std::chrono::steady_clock::time_point asked_at_;
  std::string repeat_question_;  // the repeat probe, until entering has asked it
  bool repeat_asked_ = false;
  std::optional<TerminalOutput> output_;
  std::string leaving_;  // what giving the terminal back writes, as armed for a crash
  // Left unset: a page of it costs memory only once a read has come that far (a paste).
  std::array<std::uint8_t, TerminalInput::kCapacity> read_buffer_;
};
