// SPDX-License-Identifier: MIT
// How a text file is saved over an old one: replaced whole where nothing else about it changes,
// written in place where replacing would change it, refused where its permissions say so; each
// with the new file made unnamed and linked in, and with it made under a hidden name, as where
// /proc is missing. Root ignores permissions, so these save as nobody, in a child process, where
// the suite runs as root.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/careful_save.h"
#include "console/dos_files.h"
#include "console/io_error.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr const char* kName = "out.txt";

struct Saved {
  int error = -1;  // the pending error the save ended with
  struct stat status {};
  std::string contents;
};

std::string Contents(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The two ways a new file is made beside the old one.
struct NewFileWay {
  const char* name;
  const char* descriptor_folder;
};

void PrintTo(const NewFileWay& way, std::ostream* out) { *out << way.name; }

class TextFileSaveTest : public testing::TestWithParam<NewFileWay> {
 protected:
  static bool Root() { return ::geteuid() == 0; }
  static void Put(const char* name, const char* contents, mode_t mode) {
    std::ofstream(name, std::ios::binary) << contents;
    ASSERT_EQ(::chmod(name, mode), 0);
  }
  // The names in the directory besides `kName` and `others`.
  static std::vector<std::string> Strays(const std::vector<std::string>& others = {}) {
    std::vector<std::string> strays;
    for (const auto& entry : fs::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (name != kName && std::find(others.begin(), others.end(), name) == others.end()) {
        strays.push_back(name);
      }
    }
    return strays;
  }

  // Saves the line "new" as `kName`, as `user` when one is given (root becomes it in a child).
  static Saved Save(std::optional<uid_t> user) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (user &&
          (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(*user) != 0)) {
        ::_exit(200);
      }
      IoError = {};
      CarefulSave.descriptor_folder = GetParam().descriptor_folder;
      DosFile file;
      CreateTextFile(file, kName);
      WriteTextLine(file, String255::FromBytes("new"));
      CloseFile(file);
      ::_exit(TakeIoError());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Saved saved;
    saved.error = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::lstat(kName, &saved.status);
    saved.contents = Contents(kName);
    return saved;
  }
  static std::optional<uid_t> AUser() {
    return Root() ? std::optional<uid_t>(kNobody) : std::nullopt;
  }
  // The directory takes nobody's new files, as a BBS user's own would.
  void SetUp() override {
    if (Root()) {
      ASSERT_EQ(::chown(".", kNobody, kNoGroup), 0);
    }
    CarefulSave.descriptor_folder = GetParam().descriptor_folder;
  }
  void TearDown() override { CarefulSave = {}; }

  TempWorkingDirectory directory_;
};

TEST_P(TextFileSaveTest, ReadOnlyFileIsAccessDeniedForAUserAndStaysAsItWas) {
  if (!Root()) GTEST_SKIP() << "needs root, to save as nobody, whom permissions bind";
  Put(kName, "old\r\n", 0444);
  ASSERT_EQ(::chown(kName, kNobody, kNoGroup), 0);
  const Saved saved = Save(kNobody);
  EXPECT_EQ(saved.error, kAccessDenied);
  EXPECT_EQ(saved.contents, "old\r\n");
  EXPECT_EQ(saved.status.st_mode & 07777, 0444u);
  EXPECT_EQ(Strays(), std::vector<std::string>{});
  // Root may write any file; it stays read-only.
  const Saved by_root = Save(std::nullopt);
  EXPECT_EQ(by_root.error, kNoIoError);
  EXPECT_EQ(by_root.contents, "new\r\n");
  EXPECT_EQ(by_root.status.st_mode & 07777, 0444u);
}

struct InPlaceCase {
  const char* name;
  bool needs_root;
  void (*arrange)();
};

// Where a new file could not be the old one in everything but its contents.
constexpr InPlaceCase kInPlaceCases[] = {
    {"a directory that takes no new files", false, [] { ASSERT_EQ(::chmod(".", 0555), 0); }},
    {"a second link", false, [] { ASSERT_EQ(::link(kName, "link.txt"), 0); }},
    {"another owner's file", true, [] { ASSERT_EQ(::chown(kName, 0, 0), 0); }},
};

// There the old one is overwritten where it is, and cut to the new text's length: its inode,
// links, owner and mode stay.
TEST_P(TextFileSaveTest, FileIsWrittenInPlaceWhereReplacingItWouldChangeIt) {
  std::vector<std::string> not_run;
  for (const InPlaceCase& test : kInPlaceCases) {
    SCOPED_TRACE(test.name);
    if (test.needs_root && !Root()) {
      not_run.emplace_back(test.name);
      continue;
    }
    Put(kName, "old, and longer than the new\r\n", 0666);
    if (Root()) {
      ASSERT_EQ(::chown(kName, kNobody, kNoGroup), 0);
    }
    test.arrange();
    struct stat before {};
    ASSERT_EQ(::stat(kName, &before), 0);
    const Saved saved = Save(AUser());
    ASSERT_EQ(::chmod(".", 0755), 0);
    EXPECT_EQ(saved.error, kNoIoError);
    EXPECT_EQ(saved.contents, "new\r\n");
    EXPECT_EQ(saved.status.st_ino, before.st_ino);
    EXPECT_EQ(saved.status.st_uid, before.st_uid);
    EXPECT_EQ(saved.status.st_mode, before.st_mode);
    if (fs::exists("link.txt")) {
      EXPECT_EQ(Contents("link.txt"), "new\r\n");
    }
    EXPECT_EQ(Strays({"link.txt"}), std::vector<std::string>{});
    fs::remove("link.txt");
    fs::remove(kName);
  }
  if (!not_run.empty()) GTEST_SKIP() << "needs root, to give the file away: " << not_run[0];
}

// A killed save's hidden file stays until the holder of the save's lock clears it; files of
// other names stay.
TEST_P(TextFileSaveTest, LeftoversGoOnlyWhenAskedAndOnlyTheirs) {
  Put(kName, "old\r\n", 0644);
  if (Root()) {
    ASSERT_EQ(::chown(kName, kNobody, kNoGroup), 0);
  }
  const std::vector<std::string> leftovers = {".out.txt.tmp", ".out.txt.Ab3dE9.tmp"};
  const std::vector<std::string> others = {".out.txt.Ab3dE9.keep", ".other.txt.Ab3dE9.tmp",
                                           ".out.txt.toolongname.tmp"};
  for (const auto& name : leftovers) Put(name.c_str(), "half", 0600);
  for (const auto& name : others) Put(name.c_str(), "theirs", 0600);
  const Saved saved = Save(AUser());
  EXPECT_EQ(saved.error, kNoIoError);
  EXPECT_EQ(saved.contents, "new\r\n");
  std::vector<std::string> all = leftovers;
  all.insert(all.end(), others.begin(), others.end());
  EXPECT_EQ(Strays(all), std::vector<std::string>{});
  EXPECT_EQ(Strays().size(), all.size());
  RemoveSaveLeftovers(kName);
  EXPECT_EQ(Strays(others), std::vector<std::string>{});
  EXPECT_EQ(Strays().size(), others.size());
}

// Root saving the SysOp's file: a whole new one, which keeps the owner, the group and the mode.
TEST_P(TextFileSaveTest, ReplacementKeepsOwnerGroupAndMode) {
  if (!Root()) GTEST_SKIP() << "needs root, to give the file to another owner";
  Put(kName, "old\r\n", 0640);
  ASSERT_EQ(::chown(kName, kNobody, kNoGroup), 0);
  struct stat before {};
  ASSERT_EQ(::stat(kName, &before), 0);
  const Saved saved = Save(std::nullopt);
  EXPECT_EQ(saved.error, kNoIoError);
  EXPECT_EQ(saved.contents, "new\r\n");
  EXPECT_NE(saved.status.st_ino, before.st_ino) << "replaced, not written in place";
  EXPECT_EQ(saved.status.st_uid, kNobody);
  EXPECT_EQ(saved.status.st_gid, kNoGroup);
  EXPECT_EQ(saved.status.st_mode & 07777, 0640u);
  EXPECT_EQ(Strays(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, TextFileSaveTest,
                         testing::Values(NewFileWay{"Unnamed", "/proc/self/fd"},
                                         NewFileWay{"Named", "/nonexistent/fd"}),
                         [](const testing::TestParamInfo<NewFileWay>& info) {
                           return info.param.name;
                         });

// Under a hidden name, the new file is visible while it is written: when another file takes its
// name meanwhile, that one is neither renamed into place nor removed, and the old file stays.
TEST(NamedTemporaryTest, FileThatTookTheHiddenNameIsNeitherRenamedNorRemoved) {
  TempWorkingDirectory directory;
  std::ofstream(kName, std::ios::binary) << "old\r\n";
  CarefulSave.descriptor_folder = "/nonexistent/fd";
  IoError = {};
  DosFile file;
  CreateTextFile(file, kName);
  ASSERT_TRUE(file.open);
  ASSERT_FALSE(file.save.unnamed);
  const std::string hidden = file.save.temporary;
  EXPECT_TRUE(hidden.starts_with(".out.txt.") && hidden.ends_with(".tmp")) << hidden;
  WriteTextLine(file, String255::FromBytes("new"));
  ASSERT_EQ(::unlink(hidden.c_str()), 0);
  std::ofstream(hidden, std::ios::binary) << "another saver's\r\n";
  CloseFile(file);
  CarefulSave = {};
  EXPECT_EQ(TakeIoError(), kDiskWriteError);
  EXPECT_EQ(Contents(kName), "old\r\n");
  EXPECT_EQ(Contents(hidden.c_str()), "another saver's\r\n");
}

}  // namespace
