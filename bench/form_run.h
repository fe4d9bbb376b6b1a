// SPDX-License-Identifier: MIT
// One run of a form program: started in a pty from a fresh directory, brought to its form,
// driven by a session's keys, and what it gave beside its figures.
#pragma once

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_options.h"
#include "figures.h"
#include "form_sessions.h"
#include "pty/pty_program.h"

// What one run of a program gave, beside its figures.
struct RunNotes {
  double startup_ms = NAN;
  double startup_bytes = NAN;
  double peak_kib = NAN;
  double largest_gap_ms = 0;
  int near_a_tick = 0;
  int unanswered = 0;
  std::map<std::string, std::string> samples;  // the bytes of typical answers
};

class Run {
 public:
  Run(const Profile& profile, const Settings& settings);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Startup: from just before the program starts to the last byte of the screen that shows the
  // whole form with the cursor in its first field.
  void WaitForForm();
  void Type(const std::vector<UserKey>& keys);
  // Appends the session's figures, and gives its latencies, so that rounds can pool them.
  void Measure(const Session& session, Figures& figures, std::vector<double>& latencies);
  RunNotes Finish();

  // For the measurements of their own: the program, and what the run notes of it.
  PtyProgram& program() { return *program_; }
  const Settings& settings() const { return settings_; }
  void Note(const Answer& answer);
  void NoteSample(const std::string& name, const std::string& bytes);
  // The form is up, with the cursor shown.
  bool Ready() const;
  bool FirstFieldShows(char character) const;
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  static std::filesystem::path MakeDirectory();
  void Check(const Session& session) const;
  void Trace(const Session& session, std::size_t key, double latency, const Answer& answer) const;
  void AwayFromTheSecond();

  const Profile& profile_;
  const Settings& settings_;
  std::filesystem::path directory_;
  std::optional<PtyProgram> program_;
  RunNotes notes_;
};
