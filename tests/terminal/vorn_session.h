// SPDX-License-Identifier: MIT
// What the terminal tests of vorn share: a fresh directory per test, the program started in it,
// and the waits for the screens that every run passes through.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "support/temp_directory.h"

inline constexpr std::string_view kDataFileName = "vorndat.dat";
inline constexpr std::string_view kSubmissionFileName = "ADM_VORN.ME";
inline constexpr std::string_view kHelpText = "Нажмите F10 для записи анкеты. Esc - отбой";
inline constexpr std::string_view kBanner =
    "                    -= ■ V ■ O ■ R ■ N ■ DOS ■ v.1.3 ■ =-";
inline constexpr std::string_view kClosingMessageRow1 =
    "Ваша регистрационная форма сформирована. Отошлите файл \"ADM_VORN.ME\" по одному ";
inline constexpr std::string_view kClosingMessageRow2 =
    "из адресов, указанных в файле \"ADM_VORN.TXT\"!";

class VornTest : public testing::Test {
 protected:
  // vorn in the test's directory, in an 80 x 25 xterm-256color window, UTF-8.
  ProgramRun Vorn() const;
  // vorn started by a shell that first runs `setup` (ulimit or stty commands).
  ProgramRun VornUnder(const std::string& setup) const;
  std::string PathOf(std::string_view name) const;
  bool Exists(std::string_view name) const;
  Bytes DataFile() const { return ReadFileBytes(PathOf(kDataFileName)); }
  void PutDataFile(const Bytes& bytes) const { WriteFileBytes(PathOf(kDataFileName), bytes); }
  Bytes SubmissionFile() const { return ReadFileBytes(PathOf(kSubmissionFileName)); }

  TempDirectory directory_;
};

// The form is drawn and the line editor waits for a key.
testing::AssertionResult WaitForForm(PtyTerminal& terminal);
// The form is drawn, where the program may draw the cursor itself and hide the terminal's.
testing::AssertionResult WaitForHelpLine(PtyTerminal& terminal);
testing::AssertionResult WaitForClosingMessage(PtyTerminal& terminal);
// F10, the closing message, a key to end it, and the end of the program.
testing::AssertionResult RecordForm(PtyTerminal& terminal);

// After the end: the terminal as it was found (the same modes, the main screen, the cursor
// shown), with the closing banner in light green on it.
testing::AssertionResult LeftTerminalAsFound(const PtyTerminal& terminal);
testing::AssertionResult ShowsBanner(const PtyTerminal& terminal);
// The first row whose text, trailing blanks cut, matches; empty when none does.
std::string RowMatching(const PtyTerminal& terminal, std::string_view pattern);
// The runtime error report with its three digits, as a pattern for RowMatching: the report's
// place is the program's own choice; its form is fixed.
std::string ReportPattern(std::string_view number);

// A process of the test's own, from /proc: its state letter (R, S, T for stopped, Z for ended but
// not yet reaped) and, once ended, its status as waitpid gives it; state 0 once it is gone.
struct ProcessState {
  char state = 0;
  int status = -1;
};
ProcessState StateOf(pid_t pid);
// Whether a process of the test's own is blocked in poll (or ppoll, which is all some machines
// have), and whether with a timeout, from /proc/PID/syscall.
struct PollWait {
  bool polling = false;
  bool timed = false;
};
PollWait PollWaitOf(pid_t pid);
