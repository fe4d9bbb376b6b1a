// How much CPU a waiting form costs: runs vorn in a pseudo-terminal on a first run's record,
// lets it wait for a key with its clock ticking, and reports the CPU time it used.
//   idle_cpu [seconds]   (default 20)
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

double CpuSeconds(const rusage& usage) {
  auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Reads and forgets what the program draws, so that it never blocks on a full terminal.
void Drain(int master, std::chrono::steady_clock::time_point until) {
  std::array<char, 4096> bytes{};
  while (std::chrono::steady_clock::now() < until) {
    if (read(master, bytes.data(), bytes.size()) < 0 && errno != EAGAIN && errno != EINTR) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  std::string directory = (std::filesystem::temp_directory_path() / "vorn-idle-XXXXXX").string();
  if (mkdtemp(directory.data()) == nullptr) return 1;

  winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return 1;
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(VORN_BINARY, "vorn", nullptr);
    _exit(127);
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  Drain(master, std::chrono::steady_clock::now() + std::chrono::seconds(1));  // start-up

  // The waiting alone: the child's CPU time is sampled from /proc before and after.
  // Negative when the figures cannot be read, so that no made-up zero is reported.
  auto cpu_of_child = [child]() {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(child) + "/stat").c_str(), "r");
    if (stat == nullptr) return -1.0;
    unsigned long user = 0, system = 0;
    const int read = std::fscanf(
        stat, "%*d %*s %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system);
    std::fclose(stat);
    if (read != 2) return -1.0;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  };
  const double before = cpu_of_child();
  Drain(master, std::chrono::steady_clock::now() + std::chrono::seconds(seconds));
  const double after = cpu_of_child();
  const double waited = after - before;

  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  close(master);
  std::filesystem::remove_all(directory);

  if (before < 0 || after < 0) {
    std::fprintf(stderr, "idle_cpu: the program's CPU time could not be read from /proc\n");
    return 1;
  }
  std::printf("idle for %d s: %.3f s of CPU while waiting (%.3f %% of one core); %.3f s in all\n",
              seconds, waited, 100.0 * waited / seconds, CpuSeconds(usage));
  return 0;
}
