// SPDX-License-Identifier: MIT
#include "platform/console/save_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/console/dos_files.h"
#include "tests/doubles/headless_backend.h"
#include "tests/support/program_state.h"
#include "tests/support/temp_directory.h"

namespace {

// Another saver's lock: one of the open file description, as the program's own.
class OtherSaver {
 public:
  OtherSaver() : descriptor_(::open("data.dat", O_RDWR | O_CLOEXEC)) {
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

class SaveLockTest : public testing::Test {
 protected:
  // The wait looks at the keys between its tries: a backend of the test's own to look at.
  void SetUp() override {
    ResetProgramState(backend_);
    OpenExisting(file_, "data.dat", 1);
    ASSERT_TRUE(file_.open);
  }
  TempWorkingDirectory directory_;
  // Made before the directory is current: a file of its own in it.
  const bool made_ =
      ::close(::open((directory_ / "data.dat").c_str(), O_CREAT | O_WRONLY, 0644)) == 0;
  DosFile file_;
  HeadlessBackend backend_;
};

TEST_F(SaveLockTest, SecondSaverWaitsForTheFirstAndKeepsTheLockPastTheFilesClose) {
  auto first = std::make_unique<OtherSaver>();
  ASSERT_TRUE(first->locked());
  std::thread finishing([&first] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    first->Finish();
  });
  const SaveLock lock(file_);
  finishing.join();
  EXPECT_TRUE(lock.Held());
  CloseFile(file_);  // the data file's own handle closes during the save
  EXPECT_FALSE(OtherSaver().locked());
}

TEST_F(SaveLockTest, SaverThatKeepsTheLockIsWaitedForOnlySoLong) {
  const OtherSaver first;
  ASSERT_TRUE(first.locked());
  const auto start = std::chrono::steady_clock::now();
  const SaveLock lock(file_);
  EXPECT_FALSE(lock.Held());
  EXPECT_GE(std::chrono::steady_clock::now() - start, SaveLock::kPatience);
}

}  // namespace
