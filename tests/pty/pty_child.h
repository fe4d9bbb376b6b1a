// SPDX-License-Identifier: MIT
// A run made ready before fork, and what the child does before it becomes the program in a pty,
// shared by the terminal tests and the benchmark: only calls that are safe between fork and exec.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A run as exec wants it, made before fork, so that the child makes only async-signal-safe calls.
struct ExecPlan {
  std::vector<std::string> strings;  // what argv and envp point into
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string directory;
  std::optional<std::pair<uid_t, gid_t>> user;
};

inline ExecPlan MakeExecPlan(const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment,
                             const std::filesystem::path& directory) {
  ExecPlan plan;
  plan.strings = arguments;
  for (const auto& [name, value] : environment) {
    std::string& entry = plan.strings.emplace_back(name);
    entry += '=';
    entry += value;
  }
  for (std::size_t i = 0; i < plan.strings.size(); ++i) {
    (i < arguments.size() ? plan.argv : plan.envp).push_back(plan.strings[i].data());
  }
  plan.argv.push_back(nullptr);
  plan.envp.push_back(nullptr);
  plan.directory = directory.string();
  return plan;
}

// Says on standard error which step failed and why, and ends the child.
[[noreturn]] inline void DieInChild(const char* who, const char* what) {
  const char* reason = strerror(errno);
  for (const char* text : {who, " child: ", what, ": ", reason, "\n"}) {
    [[maybe_unused]] auto written = write(STDERR_FILENO, text, strlen(text));
  }
  _exit(127);
}

// No signal blocked and every one the program may meet at its default, as a shell leaves them
// for a program it starts, whatever the parent had set.
inline void ResetSignalsAsAShellDoes() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal_number :
       {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGWINCH}) {
    signal(signal_number, SIG_DFL);
  }
}
