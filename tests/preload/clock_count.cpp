// SPDX-License-Identifier: MIT
// Preloaded into the program: counts its looks at the clock and its reads of the terminal, and
// writes both, as "clock N reads M", to the file CLOCK_COUNT_FILE names when the program ends.
#include <dlfcn.h>
#include <sys/types.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

// Declared here rather than by unistd.h, whose fortified inline read this would define again.
extern "C" int isatty(int descriptor) noexcept;

namespace {

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

unsigned long clock_looks = 0;
unsigned long terminal_reads = 0;

struct Report {
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  Report() = default;
  ~Report() {
    const char* name = std::getenv("CLOCK_COUNT_FILE");
    if (name == nullptr) return;
    if (std::FILE* out = std::fopen(name, "w")) {
      std::fprintf(out, "clock %lu reads %lu\n", clock_looks, terminal_reads);
      std::fclose(out);
    }
  }
} report;

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* time) {
  static const auto next = Next<int (*)(clockid_t, timespec*)>("clock_gettime");
  ++clock_looks;
  return next(clock, time);
}

extern "C" ssize_t read(int descriptor, void* buffer, size_t size) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  const ssize_t got = next(descriptor, buffer, size);
  if (got > 0 && ::isatty(descriptor) == 1) ++terminal_reads;
  return got;
}
