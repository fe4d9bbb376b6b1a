// SPDX-License-Identifier: MIT
#include "terminal/description/terminfo_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/damaged_entries.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

// Every entry this system has is sound, in either format: the check refuses none that libtinfo
// was given by tic.
TEST(TerminfoFileTest, EveryEntryOfTheSystemIsSound) {
  // Both counts are checked after the loops, as a walk that found no entries would otherwise pass
  // without testing anything.
  int checked = 0;
  int legacy = 0;
  for (const char* root : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    if (!fs::is_directory(root)) continue;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      // Entries lie in subdirectories of a root, so a file directly under the root is passed over.
      if (!item.is_regular_file() || item.path().parent_path() == root) continue;
      std::ifstream file(item.path(), std::ios::binary);
      const EntryBytes bytes{std::istreambuf_iterator<char>(file), {}};
      const auto problem = EntryProblem(bytes);
      // The streamed message is evaluated only when the expectation fails, so `problem` holds a
      // value wherever it is dereferenced.
      EXPECT_FALSE(problem) << item.path() << ": " << *problem;
      // The legacy format starts with the number 0x011A, low byte first. The size is tested before
      // the bytes are read, as a file may be shorter than two.
      legacy += bytes.size() > 1 && bytes[0] == 0x1A && bytes[1] == 0x01;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
  EXPECT_GT(legacy, 0) << "no entry of the legacy format was checked";
}

TEST(TerminfoFileTest, EachDamageIsFoundAndNamed) {
  const std::vector<DamagedEntry> entries = DamagedEntries();
  ASSERT_FALSE(entries.empty()) << "xterm-256color and vt100 are needed (ncurses-base)";
  for (const DamagedEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    // A damage that goes unnoticed gives no problem, which `value_or` turns into "sound", so the
    // failure shows that word beside the expected problem.
    EXPECT_EQ(EntryProblem(entry.bytes).value_or("sound"), entry.problem);
  }
}

// The order `infocmp -D` lists, for the settings that change it; only directories that exist
// are listed there.
TEST(TerminfoFileTest, DirectoriesAreSearchedInLibtinfosOrder) {
  TempDirectory directory;
  const std::string home = directory.path().string() + "/home";
  const std::string own = directory.path().string() + "/own";
  const std::string extra = directory.path().string() + "/extra";
  for (const std::string& made : {home + "/.terminfo", own, extra}) fs::create_directories(made);
  struct Case {
    TerminfoPlaces places;
    std::string infocmp_environment;
  };
  // The empty element between the two colons stands for the system's default places. In the third
  // case `own` is also TERMINFO, so a directory named twice is covered as well.
  const std::string extras = extra + "::" + own;
  const std::vector<Case> cases = {
      {{nullptr, home.c_str(), nullptr}, "HOME=" + home},
      {{own.c_str(), home.c_str(), nullptr}, "HOME=" + home + " TERMINFO=" + own},
      {{own.c_str(), home.c_str(), extras.c_str()},
       "HOME=" + home + " TERMINFO=" + own + " TERMINFO_DIRS=" + extras},
      {{nullptr, "", extras.c_str()}, "HOME= TERMINFO_DIRS=" + extras},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.infocmp_environment);
    // The two variables are removed first, so that settings inherited from whoever runs the tests
    // cannot reach infocmp; each case then adds back only its own. HOME is always given, even if
    // empty.
    const std::string command =
        "env -u TERMINFO -u TERMINFO_DIRS " + test.infocmp_environment + " infocmp -D 2>/dev/null";
    // The deleter closes the pipe and waits for infocmp on every way out of the loop body; a null
    // pointer is never passed to it.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> listed;
    std::array<char, 4096> line{};
    while (std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
      std::string text = line.data();
      // fgets keeps the newline, which would make every listed path differ from ours.
      if (!text.empty() && text.back() == '\n') text.pop_back();
      listed.push_back(text);
    }
    std::vector<std::string> ours;
    for (const std::string& searched : TerminfoDirectories(test.places)) {
      if (fs::is_directory(searched)) ours.push_back(searched);
    }
    // Comparing whole vectors checks the order and any repeated directory, not just which ones are
    // present.
    EXPECT_EQ(ours, listed);
  }
}

// In a child with a time limit, so that a FIFO or a terminal that held the search would fail
// the test, not hang it: what FindTerminfoFile made of `type`.
int StatusOfFinding(const std::string& type, const std::vector<std::string>& directories) {
  const pid_t child = fork();
  if (child == 0) {
    // SIGALRM ends the child by default, so a search that blocks is reported by the parent as 100
    // + 14 = 114, which matches none of the expected statuses.
    alarm(5);
    const TerminfoFile file = FindTerminfoFile(type, directories);
    // `_exit` skips the exit handlers and the flushing of stdio buffers copied from the parent, so
    // the child cannot print test output a second time. The status travels as the exit code.
    _exit(static_cast<int>(file.status));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(TerminfoFileTest, OnlyARegularFileOfSaneSizeIsRead) {
  TempDirectory directory;
  const std::string first = directory.path().string() + "/first";
  const std::string second = directory.path().string() + "/second";
  fs::create_directories(first + "/v");
  fs::create_directories(second + "/v");
  // Some systems name the subdirectory by the first letter's code in hex instead of the letter:
  // 'v' is 0x76.
  fs::create_directories(second + "/76");
  const EntryBytes vt100 = SystemEntry("vt100");
  ASSERT_FALSE(vt100.empty());
  const auto put = [](const std::string& path, const EntryBytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  put(second + "/v/vt-sound", vt100);
  put(second + "/76/vt-hex", vt100);
  // One byte above the limit, so the size alone is enough to refuse it.
  put(second + "/v/vt-huge", EntryBytes(kLongestExtendedEntry + 1, 0));
  // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here.
  ASSERT_EQ(mkfifo((first + "/v/vt-fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/tty", first + "/v/vt-tty");
  // Reading this device never reaches an end, so it must be refused by its kind before any attempt
  // to read it whole.
  fs::create_symlink("/dev/zero", first + "/v/vt-zero");
  fs::create_directories(first + "/v/vt-directory");
  // The link's target does not exist, so the search has to go on to the second directory, where a
  // sound entry of the same name waits.
  fs::create_symlink(first + "/nowhere", first + "/v/vt-dangling");
  put(second + "/v/vt-dangling", vt100);
  const std::vector<std::string> directories = {first, second};
  constexpr auto kSound = static_cast<int>(TerminfoFile::Status::kSound);
  constexpr auto kMissing = static_cast<int>(TerminfoFile::Status::kMissing);
  constexpr auto kBroken = static_cast<int>(TerminfoFile::Status::kBroken);
  // Something present but unusable is broken, while a name that leads to nothing is missing. The
  // last three types cannot name an entry: one holds slashes, one is empty, and one has 300
  // characters, more than common file systems allow in a name.
  const std::vector<std::pair<std::string, int>> cases = {
      {"vt-sound", kSound},        {"vt-hex", kSound},   {"vt-dangling", kSound},
      {"vt-fifo", kBroken},        {"vt-tty", kBroken},  {"vt-zero", kBroken},
      {"vt-directory", kBroken},   {"vt-huge", kBroken}, {"vt-none", kMissing},
      {"../v/vt-sound", kMissing}, {"", kMissing},       {std::string(300, 'v'), kMissing},
  };
  for (const auto& [type, status] : cases) {
    SCOPED_TRACE(type);
    EXPECT_EQ(StatusOfFinding(type, directories), status);
  }
  // An exit code carries only the status, so the message, path and bytes are checked by calling
  // the search in this process.
  const TerminfoFile fifo = FindTerminfoFile("vt-fifo", directories);
  EXPECT_EQ(fifo.problem, first + "/v/vt-fifo: not a regular file");
  const TerminfoFile sound = FindTerminfoFile("vt-sound", directories);
  EXPECT_EQ(sound.path, second + "/v/vt-sound");
  EXPECT_EQ(sound.bytes, vt100);
}

}  // namespace
