// SPDX-License-Identifier: MIT
// The program's ways in and out, seen in a real terminal: the data file it creates or leaves
// alone, the exit status, the last words on the main screen and the terminal as it was found.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "detached_run.h"
#include "form_screen.h"
#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "vorn_session.h"

namespace {

constexpr uid_t kNobody = 65534;

class SpineTest : public VornTest {
 protected:
  // A record of an earlier run, so that "nothing saved" can be told from the defaults.
  static Bytes EarlierRecord() {
    Bytes record = DefaultRecord();
    SetField(record, Field::kStationName, "Old Station");
    SetField(record, Field::kModemSpeed, "2400");
    return record;
  }
};

TEST_F(SpineTest, FirstRunCreatesTheDefaultRecordAndEscKeepsIt) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());

  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(ShowsBanner(vorn));
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_TRUE(SameBytes(DefaultRecord(), DataFile()));
  EXPECT_FALSE(Exists(kSubmissionFileName));
}

// The clock redraws itself while the cursor waits in a field: leaving must still give the shell
// its own cursor back, so that the banner stands on the shell's row and not where the field was.
TEST_F(SpineTest, BannerStandsOnTheShellsRowAfterTheClockTicked) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  const std::string first_time = vorn.Text(kClockColumn, kClockRow, 8);
  ASSERT_TRUE(vorn.WaitFor("the clock's next second", [&](const PtyTerminal& shown) {
    return shown.Text(kClockColumn, kClockRow, 8) != first_time;
  }));
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());

  EXPECT_EQ(vorn.TrimmedRow(1), kBanner) << vorn.Dump();
  EXPECT_EQ(vorn.cursor_row(), 2);
  EXPECT_EQ(vorn.cursor_column(), 1);
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
}

// F10, and Ctrl+S for the terminals that keep F10 for their own menu.
class RecordKeyTest : public SpineTest, public testing::WithParamInterface<Key> {};

TEST_P(RecordKeyTest, SavesShowsTheMessageAndEndsAfterAKey) {
  PutDataFile(EarlierRecord());
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("New ");  // typed in front of the old name
  vorn.Press(GetParam());
  ASSERT_TRUE(WaitForClosingMessage(vorn));
  // Both files are written before the message, which then waits for its key.
  Bytes saved = EarlierRecord();
  SetField(saved, Field::kStationName, "New Old Station");
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "New Old Station");
  EXPECT_TRUE(Exists(kSubmissionFileName));
  EXPECT_TRUE(vorn.running());

  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(ShowsBanner(vorn));
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_EQ(DescribeRecord(DataFile()), DescribeRecord(saved));
}

INSTANTIATE_TEST_SUITE_P(Keys, RecordKeyTest, testing::Values(Key::kF10, Key::kCtrlS),
                         [](const testing::TestParamInfo<Key>& info) {
                           return info.param == Key::kF10 ? "F10" : "CtrlS";
                         });

// What a terminal sends besides keys ends nothing and types nothing: a Ctrl+C inside an APC is
// the string's, and in UTF-8 the eight-bit forms of its answers are answers, not text.
TEST_F(SpineTest, StringsAndEightBitAnswersTypeNothingAndEndNothing) {
  PutDataFile(EarlierRecord());
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send(
      "\x1b_a\x03\x1c"
      "b\x1b\\\x90>|Konsole 23\x9c\xc2\x9b?62;22c\x9d"
      "11;rgb:0/0/0\x9c"
      "New ");
  vorn.Press(Key::kF10);
  ASSERT_TRUE(WaitForClosingMessage(vorn));
  EXPECT_EQ(FieldText(DataFile(), Field::kStationName), "New Old Station");
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(vorn.exit_status(), 0);
}

struct Interruption {
  const char* name;
  const char* typed;  // bytes as typed, or null to send the signal
  int signal_number;
  int exit_status;
  const char* last_words;  // a pattern for a row of the main screen, or null
  bool terminal_still_there;
};

class InterruptionTest : public SpineTest, public testing::WithParamInterface<Interruption> {};

TEST_P(InterruptionTest, EndsWithoutSavingAndRestoresTheTerminal) {
  const Interruption& interruption = GetParam();
  PutDataFile(EarlierRecord());
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("Changed");
  vorn.Press(Key::kEnter);
  ASSERT_TRUE(vorn.WaitForCursor(32, 7));  // the change is in the record, field 2 waits

  if (interruption.typed != nullptr) {
    vorn.Send(interruption.typed);  // the line discipline turns Ctrl-C into SIGINT
  } else {
    vorn.Signal(interruption.signal_number);
  }
  ASSERT_TRUE(vorn.WaitForExit());

  EXPECT_EQ(vorn.exit_status(), interruption.exit_status);
  EXPECT_TRUE(SameBytes(EarlierRecord(), DataFile()));
  EXPECT_FALSE(Exists(kSubmissionFileName));
  if (interruption.last_words != nullptr) {
    EXPECT_NE(RowMatching(vorn, interruption.last_words), "") << vorn.Dump();
  }
  if (interruption.terminal_still_there) {
    EXPECT_TRUE(LeftTerminalAsFound(vorn));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, InterruptionTest,
    testing::Values(Interruption{"CtrlC", "\x03", 0, 255, "\\^C", true},
                    Interruption{"Sigterm", nullptr, SIGTERM, 143, nullptr, true},
                    Interruption{"Sighup", nullptr, SIGHUP, 129, nullptr, false}),
    [](const testing::TestParamInfo<Interruption>& info) { return info.param.name; });

TEST_F(SpineTest, DirectoryInTheWayOfTheDataFileIsError5AtTheSamePlaceEachRun) {
  std::filesystem::create_directory(PathOf(kDataFileName));
  std::string reports[2];
  for (std::string& report : reports) {
    PtyTerminal vorn(Vorn());
    ASSERT_TRUE(vorn.WaitForExit());
    EXPECT_EQ(vorn.exit_status(), 5);
    report = RowMatching(vorn, ReportPattern("005"));
    EXPECT_NE(report, "") << vorn.Dump();
    EXPECT_TRUE(LeftTerminalAsFound(vorn));
  }
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_TRUE(std::filesystem::is_empty(PathOf(kDataFileName)));
  EXPECT_FALSE(Exists(kSubmissionFileName));
}

TEST_F(SpineTest, ReadOnlyDataFileIsError5AndStaysAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run vorn as nobody, whom permissions bind";
  PutDataFile(EarlierRecord());
  std::filesystem::permissions(PathOf(kDataFileName), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
  directory_.GiveTo(kNobody);
  // The build tree may lie where nobody cannot reach (a clone in /root), so nobody runs a copy.
  ProgramRun run = Vorn();
  const std::filesystem::path copy = directory_ / "vorn";
  std::filesystem::copy_file(run.arguments[0], copy);
  run.arguments[0] = copy.string();
  run.user = kNobody;
  PtyTerminal vorn(run);
  ASSERT_TRUE(vorn.WaitForExit());

  EXPECT_EQ(vorn.exit_status(), 5);
  EXPECT_NE(RowMatching(vorn, ReportPattern("005")), "") << vorn.Dump();
  EXPECT_NE(RowMatching(vorn, "vorn: vorndat\\.dat: Permission denied"), "") << vorn.Dump();
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_TRUE(SameBytes(EarlierRecord(), DataFile()));
}

TEST_F(SpineTest, FullDiskUnderTheSubmissionFileIsError101AfterTheKey) {
  std::filesystem::create_symlink("/dev/full", PathOf(kSubmissionFileName));
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kF10);
  // The message is lost to the pending error: a cleared screen waits for the key.
  ASSERT_TRUE(vorn.WaitFor("the cleared screen of the lost message", [](const PtyTerminal& shown) {
    return shown.TrimmedRow(1).empty() && shown.TrimmedRow(24).empty();
  }));
  EXPECT_TRUE(vorn.running());
  vorn.Press(Key::kEnter);
  ASSERT_TRUE(vorn.WaitForExit());

  EXPECT_EQ(vorn.exit_status(), 101);
  EXPECT_NE(RowMatching(vorn, ReportPattern("101")), "") << vorn.Dump();
  EXPECT_NE(RowMatching(vorn, "vorn: ADM_VORN\\.ME: No space left on device"), "") << vorn.Dump();
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_TRUE(SameBytes(DefaultRecord(), DataFile()));
}

TEST_F(SpineTest, WithoutATerminalSaysSoAndTouchesNoFile) {
  const DetachedResult result = RunDetached(Vorn());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("vorn: no terminal to show the form on (/dev/tty: "))
      << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  EXPECT_TRUE(std::filesystem::is_empty(directory_.path()));
}

// The two answers need no terminal and leave every file alone; other arguments are ignored.
TEST_F(SpineTest, HelpAndVersionAnswerWithoutATerminal) {
  const struct {
    const char* argument;
    const char* first_line;
  } cases[] = {{"--version", "vorn " VORN_VERSION "\n"},
               {"--help", "Usage: vorn\n"},
               {"-h", "Usage: vorn\n"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.argument);
    ProgramRun run = Vorn();
    run.arguments.push_back("ignored");
    run.arguments.push_back(test.argument);
    const DetachedResult result = RunDetached(run);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.out.starts_with(test.first_line)) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(directory_.path()));
  }
}

TEST_F(SpineTest, AnswerToAFullStandardOutputFailsAndSaysWhy) {
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    // Standard error into the pipe read here, standard output onto the full device.
    const std::string command = std::string(VORN_BINARY) + " " + argument + " 2>&1 >/dev/full";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 256> said{};
    const std::size_t size = std::fread(said.data(), 1, said.size() - 1, pipe);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(std::string(said.data(), size), "vorn: standard output: No space left on device\n");
  }
}

// A reader that has gone (`vorn --help | true`) ends the answers as it ends any filter: by
// SIGPIPE, saying nothing.
TEST_F(SpineTest, AnswerToAClosedPipeEndsBySigpipeSilently) {
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    ASSERT_EQ(pipe(out.data()), 0);
    ASSERT_EQ(pipe(err.data()), 0);
    close(out[0]);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // As a shell starts a pipeline's commands, whatever this test process does with SIGPIPE.
      signal(SIGPIPE, SIG_DFL);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      close(out[1]);
      close(err[0]);
      close(err[1]);
      execl(VORN_BINARY, VORN_BINARY, argument, nullptr);
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    std::string said;
    std::array<char, 256> buffer{};
    for (ssize_t size; (size = read(err[0], buffer.data(), buffer.size())) > 0;) {
      said.append(buffer.data(), static_cast<std::size_t>(size));
    }
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    EXPECT_EQ(said, "");
  }
}

// A BBS menu starts every program with its own options, such as the node number.
TEST_F(SpineTest, MenuOptionsAreIgnored) {
  ProgramRun run = Vorn();
  run.arguments.push_back("-N1");
  PtyTerminal vorn(run);
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(ShowsBanner(vorn));
}

}  // namespace
