// SPDX-License-Identifier: MIT
#include "console/save_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "support/temp_directory.h"

namespace {

using Attempt = SaveLock::Attempt;

// Another saver's lock: one of the open file description, as the program's own.
class OtherSaver {
 public:
  explicit OtherSaver(const char* name) : descriptor_(::open(name, O_RDWR | O_CLOEXEC)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    locked_ = ::fcntl(descriptor_, F_OFD_SETLK, &whole) == 0;
  }
  ~OtherSaver() { Finish(); }
  OtherSaver(const OtherSaver&) = delete;
  OtherSaver& operator=(const OtherSaver&) = delete;
  bool locked() const { return locked_; }
  void Finish() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_;
  bool locked_ = false;
};

ino_t InodeOf(const char* name) {
  struct stat status {};
  return ::stat(name, &status) == 0 ? status.st_ino : 0;
}

class SaveLockTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::close(::open("data.dat", O_CREAT | O_WRONLY, 0644)), 0); }
  TempWorkingDirectory directory_;
};

TEST_F(SaveLockTest, AnotherHoldersLockIsTakenUntilItsHolderLetsGo) {
  OtherSaver first("data.dat");
  ASSERT_TRUE(first.locked());
  SaveLock lock;
  EXPECT_EQ(lock.Try("data.dat"), Attempt::kTaken);
  EXPECT_EQ(lock.Try("DATA.DAT"), Attempt::kTaken);  // the same file, found regardless of case
  EXPECT_FALSE(lock.Held());
  first.Finish();
  EXPECT_EQ(lock.Try("data.dat"), Attempt::kHeld);
  EXPECT_TRUE(lock.Held());
  EXPECT_FALSE(OtherSaver("data.dat").locked());
}

// A save renames a new data file over the old one. Copies that opened the old one before it and
// copies that open the new one after it must still exclude each other: the new file is locked
// before it takes the name, and a lock on a file the name no longer leads to is no lock.
TEST_F(SaveLockTest, NewFileRenamedOverTheLockedOneIsLockedToo) {
  auto first = std::make_unique<SaveLock>();
  ASSERT_EQ(first->Try("data.dat"), Attempt::kHeld);
  const int replacement = ::open("new.dat", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(replacement, 0);
  first->AlsoLock(replacement);
  ::close(replacement);  // the lock outlives the file's own descriptor
  ASSERT_EQ(std::rename("new.dat", "data.dat"), 0);
  SaveLock second;
  EXPECT_EQ(second.Try("data.dat"), Attempt::kTaken);
  first.reset();
  EXPECT_EQ(second.Try("data.dat"), Attempt::kHeld);

  // A lock left on a file that is no longer the data file's is passed by.
  const ino_t locked = InodeOf("data.dat");
  SaveLock third;
  const int replaced = ::open("newer.dat", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_EQ(std::rename("newer.dat", "data.dat"), 0);
  ::close(replaced);
  ASSERT_NE(InodeOf("data.dat"), locked);
  EXPECT_EQ(third.Try("data.dat"), Attempt::kHeld);
}

}  // namespace
