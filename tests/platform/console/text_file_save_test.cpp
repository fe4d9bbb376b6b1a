// SPDX-License-Identifier: MIT
// How a text file is saved over an old one: replaced whole where nothing else about it changes,
// written in place where replacing would change it, refused where its permissions say so. Root
// ignores permissions, so these save as nobody, in a child process, where the suite runs as root.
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

#include "platform/console/dos_files.h"
#include "platform/console/io_error.h"
#include "tests/support/temp_directory.h"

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

class TextFileSaveTest : public testing::Test {
 protected:
  static bool Root() { return ::geteuid() == 0; }
  static void Put(const char* name, const char* contents, mode_t mode) {
    std::ofstream(name, std::ios::binary) << contents;
    ASSERT_EQ(::chmod(name, mode), 0);
  }
  static std::string Contents(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
  }

  TempWorkingDirectory directory_;
};

TEST_F(TextFileSaveTest, ReadOnlyFileIsAccessDeniedForAUserAndStaysAsItWas) {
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

// Where a new file could not be the old one in everything but its contents, the old one is
// emptied and written where it is: its inode, links, owner and mode stay.
TEST_F(TextFileSaveTest, FileIsWrittenInPlaceWhereReplacingItWouldChangeIt) {
  struct Case {
    const char* name;
    bool needs_root;
    void (*arrange)();
  };
  const Case cases[] = {
      {"a directory that takes no new files", false, [] { ASSERT_EQ(::chmod(".", 0555), 0); }},
      {"a second link", false, [] { ASSERT_EQ(::link(kName, "link.txt"), 0); }},
      {"another owner's file", true, [] { ASSERT_EQ(::chown(kName, 0, 0), 0); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.needs_root && !Root()) continue;
    Put(kName, "old\r\n", 0666);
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
}

// Root saving the SysOp's file: a whole new one, which keeps the owner, the group and the mode. A
// hidden file that a save killed before its rename left is taken over and goes.
TEST_F(TextFileSaveTest, ReplacementKeepsOwnerGroupAndModeAndTakesOverAKilledSavesLeftover) {
  if (!Root()) GTEST_SKIP() << "needs root, to give the file to another owner";
  Put(kName, "old\r\n", 0640);
  ASSERT_EQ(::chown(kName, kNobody, kNoGroup), 0);
  Put(".out.txt.tmp", "half", 0600);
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

}  // namespace
