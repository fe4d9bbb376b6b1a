// SPDX-License-Identifier: MIT
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "support/temp_directory.h"

namespace fs = std::filesystem;

namespace {

// Made at the first use and removed at exit: one directory serves every input.
const fs::path& TheDirectory() {
  static const TempDirectory directory;
  return directory.path();
}

// Where the fuzzer was started; empty while no FuzzDirectory is current.
fs::path& StartDirectory() {
  static fs::path directory;
  return directory;
}

void LeaveTheDirectory() {
  if (StartDirectory().empty()) return;
  // The destructor also comes through here, and an exception leaving it would end the process; the
  // error code overload does not throw for a failed change.
  std::error_code ignored;
  fs::current_path(StartDirectory(), ignored);
  StartDirectory().clear();
}

}  // namespace

void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  // abort skips destructors, so the start directory has to be restored by hand for libFuzzer to
  // write its crash file there.
  LeaveTheDirectory();
  std::abort();
}

FuzzDirectory::FuzzDirectory() {
  const fs::path& directory = TheDirectory();
  // Must be read before the change below, or the way back would be lost.
  StartDirectory() = fs::current_path();
  fs::current_path(directory);
  // Files from the previous input would otherwise influence this one.
  for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
}

FuzzDirectory::~FuzzDirectory() { LeaveTheDirectory(); }

fs::path FuzzDirectory::Path(const std::string& name) { return TheDirectory() / name; }

Bytes ReadFileBytes(const fs::path& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  if (exists != nullptr) *exists = in.is_open();
  // A stream that failed to open yields no characters, hence an empty result.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
