#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path& TheDirectory() {
  static fs::path directory;
  return directory;
}

// Where the fuzzer was started; empty while no FuzzDirectory is current.
fs::path& StartDirectory() {
  static fs::path directory;
  return directory;
}

void LeaveTheDirectory() {
  if (StartDirectory().empty()) return;
  std::error_code ignored;
  fs::current_path(StartDirectory(), ignored);
  StartDirectory().clear();
}

void RemoveTheDirectory() {
  std::error_code ignored;
  fs::remove_all(TheDirectory(), ignored);
}

}  // namespace

void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  LeaveTheDirectory();
  std::abort();
}

FuzzDirectory::FuzzDirectory() {
  fs::path& directory = TheDirectory();
  if (directory.empty()) {
    std::string pattern = (fs::temp_directory_path() / "vorn-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) FuzzCheckFailed("mkdtemp", __FILE__, __LINE__);
    directory = pattern;
    std::atexit(RemoveTheDirectory);
  }
  StartDirectory() = fs::current_path();
  fs::current_path(directory);
  for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
}

FuzzDirectory::~FuzzDirectory() { LeaveTheDirectory(); }

fs::path FuzzDirectory::Path(const std::string& name) { return TheDirectory() / name; }

Bytes ReadFileBytes(const fs::path& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  if (exists != nullptr) *exists = in.is_open();
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
