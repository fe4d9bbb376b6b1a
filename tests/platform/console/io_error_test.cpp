// SPDX-License-Identifier: MIT
#include "console/io_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

namespace {

// The cause told for an error that came with no errno is the common one, and maps back to the
// same error, whatever the operation.
TEST(IoErrorTest, EachDosErrorStandsForACauseThatMapsBackToIt) {
  struct Case {
    std::uint16_t dos_error;
    int cause;
    FileOperation operation;
  };
  const Case cases[] = {
      {kFileNotFound, ENOENT, FileOperation::kOpen},
      {kPathNotFound, ENOTDIR, FileOperation::kOpen},
      {kTooManyOpenFiles, EMFILE, FileOperation::kOpen},
      {kAccessDenied, EACCES, FileOperation::kWrite},
      {kDiskReadError, EIO, FileOperation::kRead},
      {kDiskWriteError, ENOSPC, FileOperation::kClose},
      {kFileNotOpen, EBADF, FileOperation::kSeek},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.dos_error);
    EXPECT_EQ(TypicalCause(test.dos_error), test.cause);
    EXPECT_EQ(DosErrorFor(test.cause, test.operation), test.dos_error);
  }
}

}  // namespace
