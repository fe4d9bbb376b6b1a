// SPDX-License-Identifier: MIT
// A program run in a pseudo-terminal whose every output byte is read by libvterm, as a terminal
// emulator would read it, so tests see the screen that a user would see.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pty/pty_child.h"

struct VTerm;
struct VTermScreen;

// The colour of a cell that no SGR sequence coloured: the terminal's own foreground or background.
inline constexpr int kDefaultColor = -1;

// A colour given as red, green and blue (0xRRGGBB), apart from every palette index.
constexpr int RgbColor(std::uint32_t rgb) { return (1 << 24) | static_cast<int>(rgb); }

// One cell as the terminal shows it; colours are palette indexes (0..255), RgbColor values or
// kDefaultColor.
struct TerminalCell {
  char32_t character = U' ';
  int foreground = kDefaultColor;
  int background = kDefaultColor;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
};

enum class CursorShape { kBlock, kUnderline, kBar };
std::ostream& operator<<(std::ostream& out, CursorShape shape);

// Keys as xterm sends them in its normal (not application) cursor mode.
enum class Key {
  kEnter,
  kEsc,
  kTab,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF10,
  kCtrlC,
  kCtrlS,
};

std::string_view KeyBytes(Key key);

// The environment a terminal session starts programs with: xterm-256color, UTF-8.
std::map<std::string, std::string> TerminalEnvironment();

struct ProgramRun {
  std::vector<std::string> arguments;  // arguments[0] is the program's path
  std::filesystem::path directory;     // the working directory
  std::map<std::string, std::string> environment = TerminalEnvironment();
  int columns = 80;
  int rows = 25;
  bool size_reported = true;  // false: the pty reports 0 x 0, whatever size the screen has
  // false: one screen only, the switch to the alternate one ignored (GNU screen's altscreen off)
  bool alternate_screen = true;
  std::optional<uid_t> user;  // run as this user, with its group and no others
  // What the terminal answers for its secondary device attributes in place of libvterm's own
  // (ESC [ > 0 ; 100 ; 0 c): another terminal's kind, or nothing for a terminal that answers
  // none.
  std::optional<std::string> kind_answer = {};
  // What the terminal answers to the question of its keyboard protocol's flags (ESC [ ? u),
  // which libvterm does not know: nothing unless given, as libvterm would.
  std::optional<std::string> keyboard_flags_answer = {};
};

ExecPlan MakeExecPlan(const ProgramRun& run);

// The terminal modes of the slave side, readable in a failure message; equal modes give equal text.
std::string DescribeModes(const termios& modes);

class PtyTerminal {
 public:
  static constexpr std::chrono::milliseconds kPatience{10000};

  explicit PtyTerminal(const ProgramRun& run);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // What the user does.
  void Send(std::string_view bytes);
  void Press(Key key, int times = 1);
  // Pastes `text` as a terminal does: between the bracketed-paste marks when the program has
  // switched that mode on, else as if it were typed.
  void Paste(std::string_view text);
  // A paste's marks alone, for a paste written piece by piece; Send is safe from another thread
  // meanwhile.
  void StartPaste();
  void EndPaste();
  // Whether the program has bracketed paste switched on.
  bool PasteBracketed();
  void Signal(int signal_number);
  void Resize(int columns, int rows);

  // Reads the program's output until the condition holds; on timeout the failure shows the screen.
  testing::AssertionResult WaitFor(std::string_view what,
                                   const std::function<bool(const PtyTerminal&)>& condition,
                                   std::chrono::milliseconds timeout = kPatience);
  // Waits until `text` stands anywhere in the row.
  testing::AssertionResult WaitForText(int row, std::string_view text,
                                       std::chrono::milliseconds timeout = kPatience);
  // Waits until the cursor is shown at the place, in the shape when one is given.
  testing::AssertionResult WaitForCursor(int column, int row,
                                         std::optional<CursorShape> shape = std::nullopt,
                                         std::chrono::milliseconds timeout = kPatience);
  // Waits for the program to end and reads the last of its output.
  testing::AssertionResult WaitForExit(std::chrono::milliseconds timeout = kPatience);
  // Waits for the program to end without reading any of its output until it has, as a terminal
  // that stopped reading (a stalled link, a paused pane) would.
  testing::AssertionResult WaitForExitUnread(std::chrono::milliseconds timeout);
  // What the program has written that nobody has read yet.
  int UnreadBytes() const;
  // What the terminal has sent that the program has not read yet.
  int UnreadInput() const;
  // Every byte of the program's that the terminal has read, from the start.
  const std::string& Received() const { return received_; }
  // Reads what has arrived, without waiting; true when there was any.
  bool Drain();

  // The screen; columns and rows count from 1, column first.
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  TerminalCell Cell(int column, int row) const;
  std::string Text(int column, int row, int width) const;  // UTF-8
  std::string Row(int row) const;                          // the whole row, trailing blanks kept
  std::string TrimmedRow(int row) const;                   // trailing blanks cut
  std::string Dump() const;
  int cursor_column() const;
  int cursor_row() const;
  bool cursor_visible() const { return cursor_visible_; }
  CursorShape cursor_shape() const { return cursor_shape_; }
  bool alternate_screen() const { return alternate_screen_; }

  // The program.
  bool running() const { return !status_.has_value(); }
  pid_t pid() const { return child_; }
  // The status as a shell reports it: the exit code, or 128 + the signal that killed it.
  int exit_status() const;
  const termios& modes_before_start() const { return modes_before_start_; }
  // The slave's modes now, or as the program left them when it ended.
  termios ModesNow() const;

 private:
  void Start(const ProgramRun& run);
  // Waits up to the timeout for output or the end of the program; true when output was read.
  bool Pump(std::chrono::milliseconds timeout);
  // Hands the bytes to the emulator, and keeps them.
  void Feed(std::string_view bytes);
  void Reap(bool wait);
  friend struct VtermCallbacks;

  int columns_;
  int rows_;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  int child_fd_ = -1;  // a pidfd, so that the end of the program wakes poll
  std::optional<int> status_;
  termios modes_before_start_{};
  termios modes_at_exit_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  CursorShape cursor_shape_ = CursorShape::kBlock;
  bool alternate_screen_ = false;
  std::string received_;
  std::optional<std::string> kind_answer_;
  std::optional<std::string> keyboard_flags_answer_;
  std::optional<std::string> captured_output_;  // the terminal's answers, kept from the program
};

// One character as UTF-8 bytes.
std::string Utf8(char32_t character);
