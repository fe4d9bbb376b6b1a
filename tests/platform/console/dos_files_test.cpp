// SPDX-License-Identifier: MIT
#include "console/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "console/io_error.h"
#include "console/program_end.h"
#include "doubles/headless_backend.h"
#include "support/program_state.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

// Runs the DOS-style file routines on real files in a temporary working directory and checks the
// handle, the contents on disk and the error left behind. Failures go into one global IoError,
// where the first stays until TakeIoError returns its number and clears it. That is why tests take
// the error between the steps they judge. Faults come from the system itself, through /dev/full
// and a lowered descriptor limit, and leaks are counted in /proc/self/fd, so the tests need Linux.
class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(backend_); }
  static std::string Contents(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Put(const char* name, const std::string& contents) {
    std::ofstream(name, std::ios::binary) << contents;
  }
  TempWorkingDirectory directory_;
  HeadlessBackend backend_;
};

TEST_F(DosFilesTest, ErrnoMapsToTheDosNumbers) {
  struct Case {
    int error_number;
    FileOperation operation;
    std::uint16_t dos_error;
  };
  // The operation matters as well as the errno: EIO gives 100 when reading but 101 when writing.
  const Case cases[] = {
      {ENOENT, FileOperation::kOpen, 2},    {ENOTDIR, FileOperation::kOpen, 3},
      {EMFILE, FileOperation::kOpen, 4},    {ENFILE, FileOperation::kOpen, 4},
      {EACCES, FileOperation::kOpen, 5},    {EROFS, FileOperation::kOpen, 5},
      {EISDIR, FileOperation::kOpen, 5},    {EPERM, FileOperation::kOpen, 5},
      {EIO, FileOperation::kRead, 100},     {EISDIR, FileOperation::kRead, 5},
      {ENOSPC, FileOperation::kWrite, 101}, {EIO, FileOperation::kWrite, 101},
      {EDQUOT, FileOperation::kClose, 101}, {EBADF, FileOperation::kWrite, 103},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.error_number);
    EXPECT_EQ(DosErrorFor(test.error_number, test.operation), test.dos_error);
  }
}

TEST_F(DosFilesTest, OpeningAMissingFileLeavesError2) {
  DosFile file;
  OpenExisting(file, "absent.dat", 616);
  EXPECT_FALSE(file.open);
  EXPECT_EQ(TakeIoError(), kFileNotFound);
  EXPECT_FALSE(fs::exists("absent.dat"));
}

TEST_F(DosFilesTest, ShortReadStoresWhatItGot) {
  Put("short.dat", "abc");
  DosFile file;
  OpenExisting(file, "short.dat", 8);
  std::array<std::uint8_t, 8> record{};
  // The filler makes the untouched part visible: three of the eight bytes are read, and the other
  // five must still be z.
  record.fill('z');
  ReadRecord(file, record);
  EXPECT_EQ(TakeIoError(), kDiskReadError);
  EXPECT_EQ(std::string(record.begin(), record.end()), "abczzzzz");
  CloseFile(file);
  EXPECT_EQ(TakeIoError(), kNoIoError);
}

TEST_F(DosFilesTest, RecordsAreReadAndWrittenAtTheirOffsets) {
  Put("records.dat", "0123456789");
  DosFile file;
  OpenExisting(file, "records.dat", 4);
  // Records count from 0 and start at their number times the record size. Record 1 of size 4
  // covers bytes 4 to 7, so "4567" is replaced and "89" stays.
  SeekRecord(file, 1);
  const std::array<std::uint8_t, 4> record{'w', 'x', 'y', 'z'};
  WriteRecord(file, record);
  CloseFile(file);
  EXPECT_EQ(TakeIoError(), kNoIoError);
  EXPECT_EQ(Contents("records.dat"), "0123wxyz89");
}

TEST_F(DosFilesTest, OperationsOnAClosedFileLeaveError103) {
  DosFile file;
  std::array<std::uint8_t, 4> record{};
  // The error is taken after each call, since one left pending would hide whether the next call
  // reports its own.
  SeekRecord(file, 0);
  EXPECT_EQ(TakeIoError(), kFileNotOpen);
  ReadRecord(file, record);
  EXPECT_EQ(TakeIoError(), kFileNotOpen);
  WriteRecord(file, record);
  EXPECT_EQ(TakeIoError(), kFileNotOpen);
  CloseFile(file);
  EXPECT_EQ(TakeIoError(), kFileNotOpen);
}

TEST_F(DosFilesTest, TheFirstFailureIsTheOneKept) {
  DosFile file;
  OpenExisting(file, "absent.dat", 4);
  // The file never opened, so this write alone would leave error 103. The 2 already pending must
  // win.
  WriteRecord(file, std::array<std::uint8_t, 4>{});
  EXPECT_EQ(TakeIoError(), kFileNotFound);
}

TEST_F(DosFilesTest, TextLinesEndWithCrLfAndCreateEmptiesTheFile) {
  // Far longer than the 11 bytes written below, so an old tail would show if the file were not
  // emptied.
  Put("out.txt", std::string(300, 'x'));
  DosFile file;
  CreateTextFile(file, "out.txt");
  WriteTextLine(file, String255::FromBytes(">N name"));
  WriteTextLine(file, String255{});
  CloseFile(file);
  EXPECT_EQ(TakeIoError(), kNoIoError);
  EXPECT_EQ(Contents("out.txt"), ">N name\r\n\r\n");
}

// A text file missing the lines dropped while an error was pending does not replace the old one;
// with the error pending from the start, the old file is not even opened.
TEST_F(DosFilesTest, TextFileWithLinesDroppedLeavesTheOldFileWhole) {
  for (const bool pending_from_start : {false, true}) {
    SCOPED_TRACE(pending_from_start ? "pending from the start" : "pending after a line");
    Put("out.txt", "old\r\n");
    if (pending_from_start) SetIoError(kDiskReadError);
    DosFile file;
    CreateTextFile(file, "out.txt");
    WriteTextLine(file, String255::FromBytes("new"));
    // "new" may already have been accepted, but "lost" is dropped because of this error. The file
    // is then incomplete, so closing it must not put it in the old one's place.
    SetIoError(kDiskReadError);
    WriteTextLine(file, String255::FromBytes("lost"));
    CloseFile(file);
    EXPECT_EQ(TakeIoError(), kDiskReadError);
    EXPECT_EQ(Contents("out.txt"), "old\r\n");
    // Only out.txt may remain, with no partial file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  }
}

TEST_F(DosFilesTest, FullDiskGivesError101) {
  // /dev/full opens like a normal file and refuses writes with ENOSPC. Creating therefore
  // succeeds, and the error must come with the line itself, not wait for the close.
  fs::create_symlink("/dev/full", "full.txt");
  DosFile file;
  CreateTextFile(file, "full.txt");
  ASSERT_EQ(TakeIoError(), kNoIoError);
  WriteTextLine(file, String255::FromBytes("line"));
  EXPECT_EQ(TakeIoError(), kDiskWriteError);
  CloseFile(file);
  EXPECT_EQ(TakeIoError(), kNoIoError);
}

TEST_F(DosFilesTest, PathsThatAreNotDirectoriesGiveError3) {
  // A plain file used as a directory in the path makes the system answer ENOTDIR, which is error
  // 3.
  Put("plain", "x");
  DosFile file;
  CreateFile(file, "plain/inner.dat", 4);
  EXPECT_EQ(TakeIoError(), kPathNotFound);
}

TEST_F(DosFilesTest, TooManyOpenFilesGivesError4) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  // With a soft limit of 0 the next open fails with EMFILE, however few files are open. The hard
  // limit is left as it was, so the soft one can be raised again.
  tight.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  DosFile file;
  CreateFile(file, "one.dat", 4);
  // Kept in a variable so that the limit is back to normal before the check, which may have to
  // report, and before later tests open files.
  const auto error = TakeIoError();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(error, kTooManyOpenFiles);
}

TEST_F(DosFilesTest, NamesMatchRegardlessOfCaseExactFirst) {
  Put("VORNDAT.DAT", "upper");
  EXPECT_EQ(ResolveDosName("vorndat.dat"), "VORNDAT.DAT");
  Put("VornDat.dat", "mixed");
  // Upper case sorts before lower case in byte order: the names part at the second letter, where O
  // (0x4F) comes before o (0x6F).
  EXPECT_EQ(ResolveDosName("vorndat.dat"), "VORNDAT.DAT");  // the first in byte order
  Put("vorndat.dat", "exact");
  EXPECT_EQ(ResolveDosName("vorndat.dat"), "vorndat.dat");
  // A name that matches nothing comes back as given, so a new file can be created under it.
  EXPECT_EQ(ResolveDosName("new.me"), "new.me");
}

// F_GETFD only reads the descriptor's flags, and fails with -1 when the number is not open.
bool DescriptorOpen(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

// The iterator's own descriptor is counted too. It adds the same to each call, so only the
// difference between two counts means something.
long OpenDescriptors() {
  return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

// The handle owns its descriptor: it goes with the handle, moves with it, is closed when the
// handle is opened again, and is not closed twice.
TEST_F(DosFilesTest, HandleClosesItsFileWhenDroppedOrReopenedAndMovesIt) {
  Put("a.dat", "aaaa");
  Put("b.dat", "bbbb");
  const long before = OpenDescriptors();
  // Declared outside the block, so the number can still be tested after the handle is gone.
  int descriptor = -1;
  {
    DosFile file;
    OpenExisting(file, "a.dat", 4);
    ASSERT_TRUE(file.open);
    descriptor = file.descriptor;
    DosFile moved = std::move(file);
    EXPECT_FALSE(file.open);  // NOLINT(bugprone-use-after-move): the moved-from handle is closed
    EXPECT_EQ(moved.descriptor, descriptor);
    EXPECT_TRUE(DescriptorOpen(descriptor));
    // Opens b, a and b again on a handle that is already open. Each open must close the file
    // before it, so the count ends just one above the start.
    for (int i = 0; i < 3; ++i) OpenExisting(moved, i % 2 == 0 ? "b.dat" : "a.dat", 4);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    CloseFile(moved);
    EXPECT_FALSE(IoErrorPending());
    EXPECT_EQ(OpenDescriptors(), before);
    // Opened once more so that the handle leaves the block with a file open, and its destructor
    // has something to close.
    OpenExisting(moved, "a.dat", 4);
    descriptor = moved.descriptor;
  }
  EXPECT_FALSE(DescriptorOpen(descriptor));
  EXPECT_EQ(OpenDescriptors(), before);
}

// What the failing operation saw, as the message on standard error gives it.
TEST_F(DosFilesTest, MessageNamesTheFileAndTheCauseOfTheFirstFailure) {
  Put("short.dat", "abc");
  fs::create_symlink("/dev/full", "full.txt");
  fs::create_directory("DIR.DAT");
  // The lambdas capture nothing and so convert to plain function pointers. Each handle is gone
  // before the message is built, so the message must come from IoError alone.
  const struct {
    const char* name;
    void (*fail)();
    const char* message;
  } cases[] = {
      {"missing",
       [] {
         DosFile file;
         OpenExisting(file, "absent.dat", 4);
       },
       "vorn: absent.dat: No such file or directory\n"},
      {"full disk",
       [] {
         DosFile file;
         CreateTextFile(file, "full.txt");
         WriteTextLine(file, String255::FromBytes("line"));
       },
       "vorn: full.txt: No space left on device\n"},
      {"the name found, not the name asked for",
       [] {
         DosFile file;
         // The directory on disk is DIR.DAT. The message must show the name that was matched, as
         // that is what the system refused.
         OpenExisting(file, "dir.dat", 4);
       },
       "vorn: DIR.DAT: Is a directory\n"},
      {"short read, which has no errno",
       [] {
         DosFile file;
         OpenExisting(file, "short.dat", 8);
         std::array<std::uint8_t, 8> record{};
         // Three bytes came where eight were wanted, but no system call failed. The message falls
         // back on the usual cause of a read error, EIO.
         ReadRecord(file, record);
       },
       "vorn: short.dat: Input/output error\n"},
      {"no file",
       [] {
         DosFile file;
         // No name was ever given to this handle, so the message goes straight to the cause.
         SeekRecord(file, 0);
       },
       "vorn: Bad file descriptor\n"},
      {"the first failure's",
       [] {
         DosFile file;
         OpenExisting(file, "absent.dat", 4);
         // Would give "Not a directory" by itself, but must leave the earlier name and cause
         // alone.
         CreateFile(file, "short.dat/inner", 4);
       },
       "vorn: absent.dat: No such file or directory\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The first failure is the one kept, so an error left by the previous case would mask this
    // one.
    IoError = {};
    test.fail();
    EXPECT_EQ(IoErrorMessage(IoError), test.message);
  }
  TakeIoError();
  EXPECT_EQ(IoError.cause, 0);
  EXPECT_EQ(IoError.file[0], '\0');
}

TEST_F(DosFilesTest, MessageCutsALongNameToFit) {
  const std::string name(100, 'n');
  // The name kept is one shorter than IoError.file, which leaves room for the closing zero. Only
  // the name is cut; the cause after it stays whole.
  SetIoError(kFileNotFound, ENOENT, name);
  EXPECT_EQ(IoErrorMessage(IoError),
            "vorn: " + name.substr(0, IoError.file.size() - 1) + ": No such file or directory\n");
}

// Each check names its own place, and the same check names the same place on every run.
TEST_F(DosFilesTest, ReportNamesTheCheckThatFound) {
  const SourcePlace first_check = SourcePlace::Current();
  const SourcePlace second_check = SourcePlace::Current();
  // Same line number under another file name, so a place made from the line alone would fail the
  // last check.
  const SourcePlace same_line_elsewhere =
      SourcePlace::Current("other_file.cpp", first_check.line());
  const std::regex report_form("Runtime error (\\d{3}) at ([0-9A-F]{4}:[0-9A-F]{4})\\.\n");
  // Checks the form and the code of a report and returns only its address part, so that places can
  // be compared across codes. The code is padded to three digits: 5 prints as 005, and stoi reads
  // it back as 5.
  auto place_of = [&](std::uint16_t code, SourcePlace where) {
    const std::string report = RuntimeErrorReport(code, where);
    std::smatch parts;
    EXPECT_TRUE(std::regex_match(report, parts, report_form)) << report;
    EXPECT_EQ(std::stoi(parts[1]), code) << report;
    return parts[2].str();
  };
  EXPECT_EQ(place_of(5, first_check), place_of(5, first_check));
  EXPECT_EQ(place_of(5, first_check), place_of(101, first_check)) << "the place is the check's";
  EXPECT_NE(place_of(5, first_check), place_of(5, second_check));
  EXPECT_NE(place_of(5, first_check), place_of(5, same_line_elsewhere));
}

}  // namespace
