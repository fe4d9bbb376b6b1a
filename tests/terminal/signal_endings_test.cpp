// SPDX-License-Identifier: MIT
// Endings the program does not choose: any signal that ends it, a job killed while suspended,
// and a terminal that cannot be set up. The terminal is left as it was found, or not touched.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "vorn_session.h"

namespace {

using std::chrono_literals::operator""s;

// Every case ends well within this, or has failed; the terminal's destructor kills what it ran.
constexpr std::chrono::milliseconds kDeadline = 5s;

class SignalEndingsTest : public VornTest {};

struct FatalSignal {
  const char* name;
  int number;
};

void PrintTo(const FatalSignal& signal, std::ostream* out) { *out << signal.name; }

class FatalSignalTest : public SignalEndingsTest,
                        public testing::WithParamInterface<FatalSignal> {};

TEST_P(FatalSignalTest, RestoresTheTerminalThenDiesOfTheSignal) {
  const FatalSignal& fatal = GetParam();
  PtyTerminal vorn(VornUnder("ulimit -c 0"));  // no core files from the signals that dump one
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("Changed");
  ASSERT_TRUE(vorn.WaitForText(6, "Changed"));
  vorn.Signal(fatal.number);
  ASSERT_TRUE(vorn.WaitForExit(kDeadline));

  EXPECT_EQ(vorn.exit_status(), 128 + fatal.number);
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_TRUE(SameBytes(DefaultRecord(), DataFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, FatalSignalTest,
    testing::Values(FatalSignal{"Usr1", SIGUSR1}, FatalSignal{"Usr2", SIGUSR2},
                    FatalSignal{"Alrm", SIGALRM}, FatalSignal{"Vtalrm", SIGVTALRM},
                    FatalSignal{"Prof", SIGPROF}, FatalSignal{"Xcpu", SIGXCPU},
                    FatalSignal{"Sys", SIGSYS}, FatalSignal{"Trap", SIGTRAP},
                    FatalSignal{"Pwr", SIGPWR}, FatalSignal{"Io", SIGIO},
                    FatalSignal{"Stkflt", SIGSTKFLT}, FatalSignal{"Rtmin", SIGRTMIN},
                    FatalSignal{"Rtmax", SIGRTMAX}, FatalSignal{"Segv", SIGSEGV},
                    FatalSignal{"Quit", SIGQUIT}),
    [](const testing::TestParamInfo<FatalSignal>& info) { return info.param.name; });

// An entry that cannot clear the screen has the cursor left on the last row, where a terminal
// without an alternate screen (vt100) lets the shell go on below the form; after a resize a crash
// finds that row worked out for the new size.
TEST_F(SignalEndingsTest, CrashAfterAResizeLeavesTheCursorOnTheNewLastRow) {
  const std::string source = PathOf("unclearing.ti");
  std::ofstream(source) << "vt100-unclearing|vt100 without clear,\n  clear@,\n  use=vt100,\n";
  const std::string compile = "tic -x -o '" + PathOf("terminfo") + "' '" + source + "'";
  ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
  ProgramRun run = VornUnder("ulimit -c 0");
  run.environment["TERM"] = "vt100-unclearing";
  run.environment["TERMINFO"] = PathOf("terminfo");
  PtyTerminal vorn(run);
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Resize(80, 40);
  // The form is drawn again, centred: its help row is the 31st.
  ASSERT_TRUE(vorn.WaitFor("the form centred in 40 rows", [](const PtyTerminal& shown) {
    return shown.Row(31).find("F10") != std::string::npos;
  }));
  vorn.Signal(SIGUSR1);
  ASSERT_TRUE(vorn.WaitForExit(kDeadline));

  EXPECT_EQ(vorn.exit_status(), 128 + SIGUSR1);
  EXPECT_EQ(vorn.cursor_row(), 40) << vorn.Dump();
  EXPECT_EQ(vorn.cursor_column(), 1);
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
}

// Ctrl-Z hands the terminal to the shell; `kill %1` then sends SIGTERM and SIGCONT to a program
// in the background, which must end without touching the terminal (that would stop it again).
TEST_F(SignalEndingsTest, SuspendedJobKilledFromTheShellEnds) {
  ProgramRun run = Vorn();
  run.arguments = {"/bin/bash", "--norc", "--noprofile", "-i"};
  run.environment["PS1"] = "vorn-test$ ";
  run.environment["HISTFILE"] = "";
  PtyTerminal shell(run);
  ASSERT_TRUE(shell.WaitForText(1, "vorn-test$", kDeadline));
  shell.Send(std::string(VORN_BINARY) + "\r");
  ASSERT_TRUE(WaitForForm(shell));
  shell.Send("\x1a");
  ASSERT_TRUE(shell.WaitFor(
      "the job stopped",
      [](const PtyTerminal& shown) { return RowMatching(shown, "\\[1\\]\\+ +Stopped .*") != ""; },
      kDeadline));
  shell.Send("echo \"job $(jobs -p)\"\r");
  ASSERT_TRUE(shell.WaitFor(
      "the job's process",
      [](const PtyTerminal& shown) { return RowMatching(shown, "job [0-9]+") != ""; }, kDeadline));
  const pid_t job = std::stoi(RowMatching(shell, "job [0-9]+").substr(4));

  shell.Send("kill %1\r");
  // Seen from /proc rather than from the shell, whose report of a job may come late.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  auto ended = [job] { return StateOf(job).state == 'Z' || StateOf(job).state == 0; };
  while (!ended() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
  }
  EXPECT_TRUE(ended()) << "the job's state: " << StateOf(job).state;
  if (const ProcessState ended = StateOf(job); ended.state == 'Z') {
    EXPECT_EQ(ended.status, 143 << 8);
  }

  if (!ended()) kill(job, SIGKILL);  // nothing outlives the test; the shell goes with `shell`
}

// How often the program has entered the alternate screen, as at start and after every Ctrl-Z.
std::size_t TimesEntered(const PtyTerminal& terminal) {
  constexpr std::string_view kEnter = "\x1b[?1049h";
  std::size_t count = 0;
  for (auto at = terminal.Received().find(kEnter); at != std::string::npos;
       at = terminal.Received().find(kEnter, at + kEnter.size())) {
    ++count;
  }
  return count;
}

// With no job-control shell above (the program leads its own session, as under tmux or ssh -t),
// Ctrl-Z stops nothing: the terminal is given back and taken again at once. A key typed in that
// moment is still a key, never the signal the terminal's driver would make of it: Ctrl-\ leaves
// the form running, a burst of Ctrl-C breaks off as a typed one does.
TEST_F(SignalEndingsTest, KeysTypedRightAfterCtrlZStayKeys) {
  PtyTerminal vorn(VornUnder("ulimit -c 0"));
  ASSERT_TRUE(WaitForForm(vorn));
  for (int round = 0; round < 300; ++round) {
    const std::size_t entered = TimesEntered(vorn);
    vorn.Send("\x1a");
    // Ctrl-\ over the next 2 ms, first at once, later a little later each round.
    std::this_thread::sleep_for(std::chrono::microseconds(round % 10 * 20));
    for (int quit = 0; quit < 20; ++quit) {
      vorn.Send("\x1c");
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(vorn.WaitFor(
        "the form taken back",
        [entered](const PtyTerminal& shown) { return TimesEntered(shown) > entered; }, kDeadline))
        << "round " << round;
  }
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit(kDeadline));
  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(LeftTerminalAsFound(vorn));

  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    PtyTerminal broken(VornUnder("ulimit -c 0"));
    ASSERT_TRUE(WaitForForm(broken));
    broken.Send("\x1a");
    std::this_thread::sleep_for(std::chrono::microseconds(run % 8 * 150));
    for (int burst = 0; burst < 30 && broken.running(); ++burst) {
      broken.Send("\x03");
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      broken.Drain();
    }
    ASSERT_TRUE(broken.WaitForExit(kDeadline));
    EXPECT_EQ(broken.exit_status(), 255);
    EXPECT_TRUE(LeftTerminalAsFound(broken));
  }
}

// The characters the user set with stty count, not fixed bytes: ^K breaks off, and Ctrl-Z, with
// no suspend character set, is an ordinary key that leaves the form running.
TEST_F(SignalEndingsTest, UsersOwnInterruptAndSuspendCharactersCount) {
  PtyTerminal vorn(VornUnder("stty intr ^K susp undef"));
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("a\032b");
  ASSERT_TRUE(vorn.WaitForText(6, "ab"));
  EXPECT_TRUE(vorn.running());
  vorn.Send("\x0b");
  ASSERT_TRUE(vorn.WaitForExit(kDeadline));

  EXPECT_EQ(vorn.exit_status(), 255);
  EXPECT_NE(RowMatching(vorn, "\\^C"), "") << vorn.Dump();
  // The modes stty set, as the shell gets them back: signals on, the user's characters.
  const termios modes = vorn.ModesNow();
  EXPECT_NE(modes.c_lflag & ISIG, 0u);
  EXPECT_EQ(modes.c_cc[VINTR], 0x0b);
  EXPECT_EQ(modes.c_cc[VSUSP], _POSIX_VDISABLE);
  EXPECT_FALSE(Exists(kSubmissionFileName));
}

// A parent that runs the form with the terminal's signals off already (a door host, any
// raw-mode program) gets none from it: Ctrl-Z is an ordinary key, Ctrl-C breaks off the form
// alone, and the parent goes on.
TEST_F(SignalEndingsTest, ParentWithSignalsOffIsNeitherStoppedNorBrokenOff) {
  ProgramRun run = Vorn();
  run.arguments = {"/bin/sh", "-c", "stty -isig; \"$0\"; echo \"after $?\"; sleep 30", VORN_BINARY};
  PtyTerminal vorn(run);
  ASSERT_TRUE(WaitForForm(vorn));
  vorn.Send("a\032b");
  ASSERT_TRUE(vorn.WaitForText(6, "ab", kDeadline));
  // Esc and Ctrl-C at once, as Alt+Ctrl+C sends them: the Ctrl-C still breaks off.
  vorn.Send("\x1b\003");
  ASSERT_TRUE(vorn.WaitFor(
      "the parent going on",
      [](const PtyTerminal& shown) { return RowMatching(shown, "after 255") != ""; }, kDeadline));
  EXPECT_TRUE(vorn.running());
  EXPECT_NE(RowMatching(vorn, "\\^C"), "") << vorn.Dump();
  EXPECT_EQ(vorn.ModesNow().c_lflag & ISIG, 0u);
  EXPECT_TRUE(SameBytes(DefaultRecord(), DataFile()));
}

// The terminal works, but the program runs out of file descriptors setting it up.
TEST_F(SignalEndingsTest, TooFewFileDescriptorsAreReportedAsSuch) {
  PtyTerminal vorn(VornUnder("ulimit -n 7"));
  ASSERT_TRUE(vorn.WaitForExit(kDeadline));

  EXPECT_EQ(vorn.exit_status(), 1);
  EXPECT_NE(RowMatching(vorn, "vorn: .*Too many open files.*"), "") << vorn.Dump();
  EXPECT_EQ(RowMatching(vorn, ".*terminal type.*"), "") << vorn.Dump();
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_FALSE(Exists(kDataFileName));
}

// Limits of the address space from below what loads the program to what lets it show the form:
// at each, running out of memory ends the program with 1 and the reason, the terminal given back,
// or the form works. Never an abort.
TEST_F(SignalEndingsTest, RunningOutOfMemoryAnywhereIsASetUpFailure) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit here allows";
#endif
  constexpr int kStepKilobytes = 64;
  bool form_shown = false;
  for (int limit = 2048; !form_shown && limit <= 32768; limit += kStepKilobytes) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    PtyTerminal vorn(VornUnder("ulimit -v " + std::to_string(limit)));
    ASSERT_TRUE(vorn.WaitFor("the end or the form", [](const PtyTerminal& shown) {
      return !shown.running() || !RowMatching(shown, ".*F10.*").empty();
    }));
    form_shown = vorn.running();
    if (form_shown) {
      // Just above, the locale's tables may find no room: then the form shows in ASCII.
      vorn.Press(Key::kEsc);
      ASSERT_TRUE(vorn.WaitForExit(kDeadline));
      EXPECT_EQ(vorn.exit_status(), 0);
    } else if (RowMatching(vorn,
                           ".*(error while loading shared libraries|cannot allocate TLS "
                           "data structures).*")
                   .empty()) {
      // Below what the loader needs (the libraries, or the first thread's TLS) nothing of the
      // program runs; from there on it is its own.
      EXPECT_EQ(vorn.exit_status(), 1) << vorn.Dump();
      EXPECT_NE(RowMatching(vorn, "vorn: .*"), "") << vorn.Dump();
    }
    EXPECT_TRUE(LeftTerminalAsFound(vorn));
  }
  EXPECT_TRUE(form_shown);
}

}  // namespace
