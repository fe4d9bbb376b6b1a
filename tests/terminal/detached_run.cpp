// SPDX-License-Identifier: MIT
#include "detached_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

namespace {

// Starts a program in a session of its own with no terminal, gathers its output and errors through
// two pipes, and reports how it ended. RunDetached makes the plan and the pipes before the fork;
// the child only rewires its descriptors and replaces itself, while the parent reads until both
// pipes end or the time is up, then reaps the child. Failed pipe, fork and poll calls throw in the
// parent; a failed set-up in the child shows as exit status 127.
[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

[[noreturn]] void BecomeDetachedProgram(int out, int err, const ExecPlan& plan) {
  setsid();
  const int nothing = open("/dev/null", O_RDONLY);
  // dup2 leaves close-on-exec off on the copies, so the three standard streams survive execve,
  // while the pipes' own descriptors close by themselves.
  if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
      dup2(err, STDERR_FILENO) < 0 || chdir(plan.directory.c_str()) < 0) {
    // _exit, not exit: the forked copy must not run the test process's exit handlers or flush its
    // buffered output a second time.
    _exit(127);
  }
  execve(plan.argv[0], plan.argv.data(), plan.envp.data());
  _exit(127);
}

// Reads both pipes to their ends, or until the program has had its time.
void Collect(int out, int err, DetachedResult& result, pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + PtyTerminal::kPatience;
  std::array<pollfd, 2> pipes = {{{out, POLLIN, 0}, {err, POLLIN, 0}}};
  std::array<std::string*, 2> into = {&result.out, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(child, SIGKILL);
      result.err += "\n[killed: it did not end in time]";
      for (const pollfd& stream : pipes) {
        if (stream.fd >= 0) close(stream.fd);
      }
      return;
    }
    if (poll(pipes.data(), pipes.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
      ThrowErrno("poll");
    }
    for (std::size_t i = 0; i < pipes.size(); ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      std::array<char, 4096> buffer;
      const ssize_t count = read(pipes[i].fd, buffer.data(), buffer.size());
      if (count > 0) {
        into[i]->append(buffer.data(), static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        close(pipes[i].fd);
        // poll skips negative descriptors, so an ended pipe can keep its slot and the indexes of
        // pipes and into still match.
        pipes[i].fd = -1;
        --open_pipes;
      }
    }
  }
}

}  // namespace

DetachedResult RunDetached(const ProgramRun& run) {
  const ExecPlan plan = MakeExecPlan(run);

  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (pipe2(out.data(), O_CLOEXEC) < 0 || pipe2(err.data(), O_CLOEXEC) < 0) ThrowErrno("pipe2");
  const pid_t child = fork();
  if (child < 0) ThrowErrno("fork");
  if (child == 0) BecomeDetachedProgram(out[1], err[1], plan);
  // The parent must give up its write ends; while it held them, read would never report the end
  // and Collect would wait until it killed the child.
  close(out[1]);
  close(err[1]);
  DetachedResult result;
  Collect(out[0], err[0], result, child);
  int status = 0;
  waitpid(child, &status, 0);
  // A program killed by SIGKILL, signal 9, gives 128 + 9 = 137.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
