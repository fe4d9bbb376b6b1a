// SPDX-License-Identifier: MIT
// A function run in a forked child whose controlling terminal is a fresh pty, for the tests of
// what runs inside the program without its whole start: the parent types into the pty, resizes
// it, hangs it up and reads every byte the child sends.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

class PtyFork {
 public:
  // Runs `body` in the child, which ends with its result as the exit code.
  explicit PtyFork(const std::function<int()>& body, unsigned short columns = 80,
                   unsigned short rows = 25);
  ~PtyFork();
  PtyFork(const PtyFork&) = delete;
  PtyFork& operator=(const PtyFork&) = delete;

  bool Started() const { return pid_ > 0; }
  // Writes the bytes as typed; false when not all of them went.
  bool Type(std::string_view bytes);
  void Signal(int signal_number);
  void Resize(unsigned short columns, unsigned short rows);
  // Closes the pty's master side: the child's terminal hangs up.
  void HangUp();
  // Reads until `text` has been sent at or after `from`; false if the child ended first.
  bool ReadUntil(std::string_view text, std::size_t from = 0);
  // Reads to the end and reaps the child; returns its wait status.
  int Finish();
  const std::string& Output() const { return output_; }
  // Whether the pty's modes are those it had before the child started.
  bool ModesAsBefore() const;

 private:
  bool ReadSome();

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  termios modes_before_{};
  std::string output_;
};
