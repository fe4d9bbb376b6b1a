// SPDX-License-Identifier: MIT
// A program run in a pseudo-terminal and watched from outside: every byte it writes is timed as it
// arrives and shown on a libvterm screen, and keys reach it as that terminal encodes them in the
// modes the program asked for.
#pragma once

#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using Clock = std::chrono::steady_clock;

struct Launch {
  std::vector<std::string> arguments;  // arguments[0] is a path, or a name looked up in PATH
  std::filesystem::path directory;
  std::string term;
  int columns = 80;
  int rows = 25;
  int bits_per_second = 0;  // the pace the terminal reads at, 10 bits a byte; 0 for no limit
};

// What the program wrote from one moment until it went quiet.
struct Answer {
  std::string bytes;
  Clock::time_point first{};      // when the first read returned
  Clock::time_point last{};       // when the last read returned
  Clock::duration largest_gap{};  // between two reads of the answer
  bool empty() const { return bytes.empty(); }
};

// A key as the user presses it: a character, or one of libvterm's named keys; or text pasted at
// once, as the terminal marks a paste where the program asked it to.
struct UserKey {
  char32_t character = 0;  // 0 for a named key
  int named_key = 0;       // a VTermKey
  std::string_view pasted{};
};

// What a process's memory costs, from /proc/PID/smaps_rollup, in KiB (NAN when it does not tell):
// Private_Dirty is what no other process can share; RSS counts the shared libraries' pages in
// full, PSS a share of them that moves with whatever else maps them.
struct ProcessMemory {
  double rss_kib;
  double pss_kib;
  double private_dirty_kib;
};

class PtyProgram {
 public:
  explicit PtyProgram(const Launch& launch);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Just before the program was started.
  Clock::time_point started() const { return started_; }

  // Reads until nothing more has come for `settle` after the last byte; when nothing comes at
  // all for `patience`, the answer is empty.
  Answer ReadAnswer(Clock::duration settle, Clock::duration patience);
  // Reads what comes until `end` and no longer, however it comes.
  std::string ReadFor(Clock::time_point end);
  // Reads until `end`, cutting what came into answers wherever it was quiet for `settle`.
  std::vector<Answer> ReadUntil(Clock::time_point end, Clock::duration settle);

  // The bytes the terminal sends for the key now.
  std::string KeyBytes(const UserKey& key);
  // Writes the bytes and returns the moment just before the write.
  Clock::time_point Send(std::string_view bytes);
  // Writes the bytes as pasted, reading what the program writes meanwhile; gives the moments
  // its output came while the paste was being written.
  std::vector<Clock::time_point> PasteWhileReading(std::string_view text);
  // Resizes the terminal, which tells the program with SIGWINCH.
  void Resize(int columns, int rows);

  // The screen as text, rows joined by newlines (UTF-8), and the cursor.
  std::string ScreenText() const;
  bool cursor_visible() const { return cursor_visible_; }
  // One cell of the screen, 0-based, and the cursor's place.
  VTermScreenCell CellAt(int row, int column) const;
  VTermPos CursorPosition() const;
  // One attribute of the terminal's pen.
  VTermValue PenAttribute(VTermAttr attribute) const;
  bool ended() const { return ended_; }

  // CPU time the program has used so far, or -1 when /proc does not tell.
  std::int64_t CpuNanoseconds() const;
  // The program's peak resident memory (VmHWM), or -1 when /proc does not tell.
  long PeakKib() const;
  ProcessMemory Memory() const;
  // Asks the program to end with SIGTERM (SIGKILL if it does not) and reaps it.
  void Stop();

 private:
  // Reads what has arrived; false when the program's side is closed.
  bool ReadSome(std::string& into);
  // How many bytes the terminal may read now at its pace; SIZE_MAX without a limit.
  std::size_t Allowance();
  // Until the terminal may read its next byte.
  Clock::duration UntilNextByte() const;
  Clock::duration ByteTime() const;
  void Show(std::string_view bytes);
  void Flush();
  friend struct ScreenCallbacks;

  int master_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  bool reaped_ = false;
  Clock::time_point started_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_ = 0;
  int columns_ = 0;
  bool cursor_visible_ = true;
  std::string outgoing_;  // what the terminal has to send: key bytes and answers to queries
  int bits_per_second_ = 0;
  Clock::time_point line_free_at_{};  // when the line has sent what was read so far
};

// Bytes made readable: ESC as \e, other controls and every byte above 0x7E as \xNN.
std::string Printable(std::string_view bytes);
