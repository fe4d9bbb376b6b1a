// SPDX-License-Identifier: MIT
// Files that are not plain files, and saves that fail: the program never blocks on a file, and
// a failed save leaves the submission file of the run before it whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "vorn_session.h"

namespace {

using std::chrono_literals::operator""s;

// Every case ends well within this, or has failed; the terminal's destructor kills the program.
constexpr std::chrono::milliseconds kDeadline = 5s;

const Bytes kOldSubmission = ">N Last week's station\r\n";
constexpr std::string_view kWaitLine = "Another copy is saving these files. Esc - back to the form";

// The program ends with runtime error `number` as its exit status and its report, and the
// terminal as it found it.
void ExpectRuntimeErrorEnding(PtyTerminal& vorn, int number) {
  ASSERT_TRUE(vorn.WaitForExit(kDeadline));
  EXPECT_EQ(vorn.exit_status(), number);
  std::array<char, 4> digits{};
  std::snprintf(digits.data(), digits.size(), "%03d", number);
  EXPECT_NE(RowMatching(vorn, ReportPattern(digits.data())), "") << vorn.Dump();
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
}

// After F10 with an error pending, the message is lost to it: a cleared screen waits for a key.
testing::AssertionResult EndLostMessage(PtyTerminal& vorn) {
  auto cleared = vorn.WaitFor(
      "the cleared screen of the lost message",
      [](const PtyTerminal& shown) { return shown.TrimmedRow(1).empty(); }, kDeadline);
  if (cleared) vorn.Press(Key::kEnter);
  return cleared;
}

void MakeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket_fd, 0);
  ASSERT_EQ(bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(socket_fd);  // the socket's name stays behind
}

class SpecialFilesTest : public VornTest {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

enum class OddKind { kFifo, kSocket, kTerminal };

struct OddFile {
  const char* name;
  std::string_view file;  // which of the two files it stands in for
  OddKind kind;
};

class OddFileTest : public SpecialFilesTest, public testing::WithParamInterface<OddFile> {};

// A FIFO or a terminal would block a read for good (the terminal with the keys the form wants);
// a socket cannot be opened as a file at all.
TEST_P(OddFileTest, IsAccessDeniedWithTheReportAndNothingBlocks) {
  const OddFile& odd = GetParam();
  const std::filesystem::file_type kinds[] = {std::filesystem::file_type::fifo,
                                              std::filesystem::file_type::socket,
                                              std::filesystem::file_type::symlink};
  if (odd.kind == OddKind::kFifo) {
    ASSERT_EQ(mkfifo(PathOf(odd.file).c_str(), 0666), 0);
  } else if (odd.kind == OddKind::kSocket) {
    MakeSocket(PathOf(odd.file));
  } else {
    std::filesystem::create_symlink("/dev/tty", PathOf(odd.file));
  }
  PtyTerminal vorn(Vorn());
  if (odd.file == kSubmissionFileName) {
    ASSERT_TRUE(WaitForForm(vorn));
    vorn.Press(Key::kF10);
    ASSERT_TRUE(EndLostMessage(vorn));
  }
  ASSERT_NO_FATAL_FAILURE(ExpectRuntimeErrorEnding(vorn, 5));
  EXPECT_NE(RowMatching(vorn, "vorn: " + std::string(odd.file) + ": .+"), "") << vorn.Dump();
  const auto status = std::filesystem::symlink_status(PathOf(odd.file)).type();
  EXPECT_EQ(status, kinds[static_cast<int>(odd.kind)]);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OddFileTest,
    testing::Values(OddFile{"FifoData", kDataFileName, OddKind::kFifo},
                    OddFile{"SocketData", kDataFileName, OddKind::kSocket},
                    OddFile{"TerminalData", kDataFileName, OddKind::kTerminal},
                    OddFile{"FifoSubmission", kSubmissionFileName, OddKind::kFifo},
                    OddFile{"SocketSubmission", kSubmissionFileName, OddKind::kSocket},
                    OddFile{"TerminalSubmission", kSubmissionFileName, OddKind::kTerminal}),
    [](const testing::TestParamInfo<OddFile>& info) { return info.param.name; });

// The data file on a full disk: the save fails, and the submission file is not even created.
TEST_F(SpecialFilesTest, FailedSaveLeavesTheOldSubmissionFileByteForByte) {
  std::filesystem::create_symlink("/dev/full", PathOf(kDataFileName));
  WriteFileBytes(PathOf(kSubmissionFileName), kOldSubmission);
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("New");
  vorn.Press(Key::kF10);
  ASSERT_TRUE(EndLostMessage(vorn));
  ASSERT_NO_FATAL_FAILURE(ExpectRuntimeErrorEnding(vorn, 101));
  EXPECT_TRUE(SameBytes(kOldSubmission, SubmissionFile()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"ADM_VORN.ME", "vorndat.dat"}));
}

// /dev/zero is read as a record of zeros and takes every write; the file-size limit then stops
// only the submission file, whose write fails instead of killing the program.
TEST_F(SpecialFilesTest, SubmissionPastTheFileSizeLimitIsError101AndTheOldFileStays) {
  std::filesystem::create_symlink("/dev/zero", PathOf(kDataFileName));
  WriteFileBytes(PathOf(kSubmissionFileName), kOldSubmission);
  PtyTerminal vorn(VornUnder("ulimit -f 0"));
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kF10);
  ASSERT_TRUE(EndLostMessage(vorn));
  ASSERT_NO_FATAL_FAILURE(ExpectRuntimeErrorEnding(vorn, 101));
  EXPECT_TRUE(SameBytes(kOldSubmission, SubmissionFile()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"ADM_VORN.ME", "vorndat.dat"}));  // no temporary
}

// A disk that takes no new file: out of inodes alone, the submission is written in place, whole;
// full for blocks as well (an exhausted quota, a full copy-on-write file system), it runs out of
// room part way, and the old one is put back byte for byte.
TEST_F(SpecialFilesTest, SubmissionOnADiskThatTakesNoNewFileIsWrittenInPlaceOrKeptAsItWas) {
  for (const bool blocks_full : {false, true}) {
    SCOPED_TRACE(blocks_full ? "out of blocks too" : "out of inodes");
    PutDataFile(DefaultRecord());
    WriteFileBytes(PathOf(kSubmissionFileName), kOldSubmission);
    ProgramRun run = Vorn();
    run.environment["LD_PRELOAD"] = VORN_FULL_DISK;
    if (blocks_full) run.environment["FULL_DISK_FILE"] = std::string(kSubmissionFileName);
    run.environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    PtyTerminal vorn(run);
    ASSERT_TRUE(WaitForForm(vorn));
    if (blocks_full) {
      vorn.Press(Key::kF10);
      ASSERT_TRUE(EndLostMessage(vorn));
      ASSERT_NO_FATAL_FAILURE(ExpectRuntimeErrorEnding(vorn, 101));
      EXPECT_TRUE(SameBytes(kOldSubmission, SubmissionFile()));
    } else {
      ASSERT_TRUE(RecordForm(vorn));
      EXPECT_EQ(vorn.exit_status(), 0);
      EXPECT_EQ(SubmissionFile().size(), 126U);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"ADM_VORN.ME", "vorndat.dat"}));
  }
}

// A file-size limit below one record (512 bytes in dash) cuts the record's write short: what
// was written of it is put back, so that the next run starts from the old record, not a mixture.
TEST_F(SpecialFilesTest, RecordWriteCutShortByTheFileSizeLimitLeavesTheOldRecord) {
  Bytes old_record = DefaultRecord();
  SetField(old_record, Field::kStationName, "Old");
  SetField(old_record, Field::kAboutLine3, "The last field, past the limit");
  PutDataFile(old_record);
  PtyTerminal vorn(VornUnder("ulimit -f 1"));
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("New");
  ASSERT_TRUE(vorn.WaitForText(6, "New"));
  vorn.Press(Key::kF10);
  ASSERT_TRUE(EndLostMessage(vorn));
  ASSERT_NO_FATAL_FAILURE(ExpectRuntimeErrorEnding(vorn, 101));
  EXPECT_TRUE(SameBytes(old_record, DataFile()));
  EXPECT_FALSE(Exists(kSubmissionFileName));
}

// Another copy holds the save's lock: a break, typed or sent, ends the wait at once, and
// nothing is written.
TEST_F(SpecialFilesTest, BreakWhileWaitingForAnotherSaversLockWritesNothing) {
  struct Case {
    const char* name;
    void (*brk)(PtyTerminal&);
  };
  const Case cases[] = {
      {"Ctrl+C typed", [](PtyTerminal& vorn) { vorn.Send("\x03"); }},
      {"SIGINT sent", [](PtyTerminal& vorn) { vorn.Signal(SIGINT); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PutDataFile(DefaultRecord());
    std::filesystem::remove(PathOf(kSubmissionFileName));
    const int other_saver = open(PathOf(kDataFileName).c_str(), O_RDWR | O_CLOEXEC);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(other_saver, F_OFD_SETLK, &whole), 0);
    PtyTerminal vorn(Vorn());
    ASSERT_TRUE(WaitForForm(vorn));
    vorn.Send("New");
    ASSERT_TRUE(vorn.WaitForText(6, "New"));
    vorn.Press(Key::kF10);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the wait
    test.brk(vorn);
    ASSERT_TRUE(vorn.WaitForExit(kDeadline));
    close(other_saver);
    EXPECT_EQ(vorn.exit_status(), 255);
    EXPECT_TRUE(SameBytes(DefaultRecord(), DataFile()));
    EXPECT_FALSE(Exists(kSubmissionFileName));
  }
}

// While another copy holds the lock, the help line says so after a second; keys other than Esc
// are dropped, and Esc goes back to the form with nothing written. F10 again, once the lock is
// free, saves what the form held.
TEST_F(SpecialFilesTest, EscWhileWaitingForAnotherSaversLockGoesBackToTheForm) {
  PutDataFile(DefaultRecord());
  const int other_saver = open(PathOf(kDataFileName).c_str(), O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(other_saver, F_OFD_SETLK, &whole), 0);
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("New");
  ASSERT_TRUE(vorn.WaitForText(6, "New"));
  vorn.Press(Key::kF10);
  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_TRUE(vorn.WaitForText(24, kWaitLine));
  EXPECT_GE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(900));
  EXPECT_EQ(vorn.Row(24), "║          " + std::string(kWaitLine) + "          ║");
  vorn.Send("xy");
  vorn.Press(Key::kF1);
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(WaitForForm(vorn));  // the help line is back, and the editor waits
  EXPECT_TRUE(vorn.WaitForText(6, "New"));
  EXPECT_TRUE(SameBytes(DefaultRecord(), DataFile()));
  EXPECT_FALSE(Exists(kSubmissionFileName));
  close(other_saver);
  ASSERT_TRUE(RecordForm(vorn));
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "New");
  EXPECT_TRUE(SubmissionFile().starts_with(">N New\r\n"));
}

// A file system without locks (ENOLCK) saves as before, without one: there is nothing to wait
// for, even where another copy would hold the lock.
TEST_F(SpecialFilesTest, FileSystemWithoutLocksSavesWithoutWaiting) {
  PutDataFile(DefaultRecord());
  const int other_saver = open(PathOf(kDataFileName).c_str(), O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(other_saver, F_OFD_SETLK, &whole), 0);
  ProgramRun run = Vorn();
  run.environment["LD_PRELOAD"] = VORN_CRASH_POINTS;
  run.environment["CRASH_NO_LOCKS"] = "1";
  run.environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  PtyTerminal vorn(run);
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("New");
  ASSERT_TRUE(vorn.WaitForText(6, "New"));
  vorn.Press(Key::kF10);
  EXPECT_TRUE(WaitForClosingMessage(vorn).operator bool() &&
              RowMatching(vorn, std::string(kWaitLine)).empty());
  vorn.Press(Key::kEnter);
  ASSERT_TRUE(vorn.WaitForExit(kDeadline));
  close(other_saver);
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "New");
  EXPECT_TRUE(SubmissionFile().starts_with(">N New\r\n"));
}

// A SysOp may link the submission file into a mailer's folder: the link stays a link, and the
// file it names is replaced whole, keeping its permissions.
TEST_F(SpecialFilesTest, SubmissionThroughALinkReplacesTheLinkedFile) {
  const std::filesystem::path outbound = directory_ / "outbound";
  std::filesystem::create_directory(outbound);
  WriteFileBytes((outbound / "ADM_VORN.ME").string(), kOldSubmission);
  ASSERT_EQ(chmod((outbound / "ADM_VORN.ME").c_str(), 0640), 0);
  std::filesystem::create_symlink("outbound/ADM_VORN.ME", PathOf(kSubmissionFileName));
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  ASSERT_TRUE(RecordForm(vorn));

  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(PathOf(kSubmissionFileName)));
  const Bytes written = ReadFileBytes((outbound / "ADM_VORN.ME").string());
  EXPECT_EQ(written.size(), 126U);
  EXPECT_TRUE(written.starts_with(">N \r\n>S \r\n>M 0000000\r\n"));
  struct stat status {};
  ASSERT_EQ(stat((outbound / "ADM_VORN.ME").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640U);
  std::vector<std::string> in_outbound;
  for (const auto& entry : std::filesystem::directory_iterator(outbound)) {
    in_outbound.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(in_outbound, std::vector<std::string>{"ADM_VORN.ME"});
}

// Two copies saving in one directory at once: both files always come from one of them, the one
// that saved last.
TEST_F(SpecialFilesTest, TwoSaversAtOnceLeaveBothFilesFromOneRun) {
  for (int pair = 0; pair < 10; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    std::filesystem::remove(PathOf(kDataFileName));  // both start from the empty form
    PtyTerminal first(Vorn());
    PtyTerminal second(Vorn());
    ASSERT_TRUE(WaitForForm(first));
    ASSERT_TRUE(WaitForForm(second));
    first.Send("First");
    second.Send("Second");
    ASSERT_TRUE(first.WaitForText(6, "First"));
    ASSERT_TRUE(second.WaitForText(6, "Second"));
    first.Press(Key::kF10);
    second.Press(Key::kF10);
    ASSERT_TRUE(WaitForClosingMessage(first));
    ASSERT_TRUE(WaitForClosingMessage(second));
    const Bytes record = DataFile();
    const Bytes submission = SubmissionFile();
    const std::string station(record.begin() + 1, record.begin() + 1 + record.at(0));
    const std::string tagged = ">N " + station + "\r\n";
    EXPECT_TRUE(station == "First" || station == "Second") << station;
    EXPECT_TRUE(std::string(submission.begin(), submission.end()).starts_with(tagged));
    first.Press(Key::kEnter);
    second.Press(Key::kEnter);
    ASSERT_TRUE(first.WaitForExit(kDeadline));
    ASSERT_TRUE(second.WaitForExit(kDeadline));
  }
}

// A save killed at any moment leaves the old submission file or the new one, whole, and at most
// one hidden file beside each of the two, which the next run clears.
TEST_F(SpecialFilesTest, SaveKilledAtAnyMomentLeavesAWholeFileAndAtMostOneHiddenOneEach) {
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    WriteFileBytes(PathOf(kSubmissionFileName), kOldSubmission);
    PtyTerminal vorn(Vorn());
    ASSERT_TRUE(WaitForForm(vorn));
    vorn.Press(Key::kF10);
    // From at once to well past the save, a little later each trial.
    std::this_thread::sleep_for(std::chrono::microseconds(100 * trial));
    vorn.Signal(SIGKILL);
    ASSERT_TRUE(vorn.WaitForExit(kDeadline));
    const Bytes left = SubmissionFile();
    EXPECT_TRUE(SameBytes(kOldSubmission, left) || left.size() == 126U) << left.size();
    const auto names = Names();
    const auto hidden = std::count_if(names.begin(), names.end(),
                                      [](const std::string& name) { return name[0] == '.'; });
    EXPECT_LE(hidden, 2) << testing::PrintToString(names);
  }
}

}  // namespace
