// SPDX-License-Identifier: MIT
#include "console/overwrite_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_directory.h"

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes cut short anywhere, within the old bytes or past their end, leave the file as it was,
// bytes and size; only what the journal kept is written back.
TEST(OverwriteJournalTest, WritesCutShortArePutBackWithTheOldSize) {
  struct Case {
    const char* what;
    off_t start;
    std::size_t kept;     // the writes the journal was told of
    std::size_t written;  // what reached the file of them
  };
  const Case cases[] = {
      {"within the file", 2, 4, 3},
      {"past its end", 6, 10, 10},
      {"from its end", 10, 5, 2},
      {"in two writes", 0, 12, 12},
  };
  const std::string old = "0123456789";
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    TempDirectory directory;
    const std::string path = directory / "file";
    std::ofstream(path, std::ios::binary) << old;
    const int descriptor = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::lseek(descriptor, test.start, SEEK_SET), test.start);
    OverwrittenBytes journal;
    StartKeeping(descriptor, journal);
    const std::string junk(test.written, 'x');
    ASSERT_TRUE(KeepOverwritten(descriptor, journal, test.kept / 2));
    ASSERT_TRUE(KeepOverwritten(descriptor, journal, test.kept - test.kept / 2));
    ASSERT_EQ(::write(descriptor, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
    PutBackOverwritten(descriptor, journal);
    ::close(descriptor);
    EXPECT_EQ(Contents(path), old);
  }
}

// A descriptor opened only to write cannot read what it overwrites: nothing is kept, and
// nothing is written back over the new bytes.
TEST(OverwriteJournalTest, WriteOnlyFileKeepsNothing) {
  TempDirectory directory;
  const std::string path = directory / "file";
  std::ofstream(path, std::ios::binary) << "0123456789";
  const int descriptor = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(descriptor, 0);
  OverwrittenBytes journal;
  StartKeeping(descriptor, journal);
  EXPECT_FALSE(journal.kept);
  ASSERT_TRUE(KeepOverwritten(descriptor, journal, 4));
  ASSERT_EQ(::write(descriptor, "abcd", 4), 4);
  PutBackOverwritten(descriptor, journal);
  ::close(descriptor);
  EXPECT_EQ(Contents(path), "abcd456789");
}

}  // namespace
