// SPDX-License-Identifier: MIT
// Terminal descriptions that TERM and TERMINFO choose are data: one made to trap, overflow or
// stall the parameter evaluator still gives a working form and the terminal back as it was. A
// type this system has no description of is drawn with the nearest of its family's, or is a
// clear error; a damaged one, or something else in its place, is refused before libtinfo reads
// it.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "pty/pty_terminal.h"
#include "support/damaged_entries.h"
#include "vorn_session.h"

namespace {

struct CraftedCup {
  const char* name;
  const char* cup;  // xterm's own, but for what it computes
};

void PrintTo(const CraftedCup& crafted, std::ostream* out) { *out << crafted.name; }

class TerminalDescriptionTest : public VornTest, public testing::WithParamInterface<CraftedCup> {
 protected:
  // vorn with TERM naming an xterm-256color whose cup is `cup`, compiled into a TERMINFO
  // directory of the test's own.
  ProgramRun VornWithCup(const std::string& cup) const {
    const std::string source = PathOf("crafted.ti");
    std::ofstream(source) << "vorn-crafted|xterm with a crafted cup,\n  cup=" << cup
                          << ",\n  use=xterm-256color,\n";
    const std::string compile = "tic -x -o '" + PathOf("terminfo") + "' '" + source + "'";
    EXPECT_EQ(std::system(compile.c_str()), 0) << compile;
    ProgramRun run = Vorn();
    run.environment["TERM"] = "vorn-crafted";
    run.environment["TERMINFO"] = PathOf("terminfo");
    return run;
  }
};

TEST_P(TerminalDescriptionTest, CraftedCupStillDrawsTheFormAndGivesTheTerminalBack) {
  PtyTerminal vorn(VornWithCup(GetParam().cup));
  ASSERT_TRUE(WaitForForm(vorn)) << vorn.Dump();
  vorn.Send("Crafted");
  ASSERT_TRUE(vorn.WaitForText(6, "Crafted"));
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());

  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_TRUE(ShowsBanner(vorn));
}

INSTANTIATE_TEST_SUITE_P(
    Cups, TerminalDescriptionTest,
    testing::Values(
        // 65536 * 32768 overflows an int; INT_MIN / -1 traps. The result is only stored.
        CraftedCup{"Trap", "\\E[%i%p1%d;%p2%dH%{65536}%{32768}%*%{0}%{1}%-%/%Pa"},
        // Leading zeros keep the sequence valid, however many there are.
        CraftedCup{"Wide", "\\E[%i%p1%099999999d;%p2%099999999dH"},
        CraftedCup{"Precise", "\\E[%i%p1%.9999999d;%p2%.9999999dH"}),
    [](const testing::TestParamInfo<CraftedCup>& info) { return info.param.name; });

struct StandIn {
  const char* name;
  const char* term;  // of no entry on any Debian system
  const char* entry;
};

void PrintTo(const StandIn& stand_in, std::ostream* out) { *out << stand_in.name; }

// How often `text` appears among the bytes the terminal has received.
int TimesReceived(const PtyTerminal& terminal, std::string_view text) {
  int count = 0;
  for (auto at = terminal.Received().find(text); at != std::string::npos;
       at = terminal.Received().find(text, at + text.size())) {
    ++count;
  }
  return count;
}

class StandInTest : public VornTest, public testing::WithParamInterface<StandIn> {};

// The form is drawn and works with the nearest entry of the family, and once it is over the
// program says, once, which entry stood in and how to bring the terminal's own.
TEST_P(StandInTest, NearestEntryOfTheFamilyDrawsTheFormAndIsNamedAfterIt) {
  ProgramRun run = Vorn();
  run.environment["TERM"] = GetParam().term;
  PtyTerminal vorn(run);
  ASSERT_TRUE(WaitForHelpLine(vorn));
  vorn.Send("Stand-in");
  vorn.Press(Key::kHome);
  vorn.Send("A ");
  ASSERT_TRUE(vorn.WaitForText(6, "A Stand-in")) << vorn.Dump();
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());

  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
  EXPECT_TRUE(ShowsBanner(vorn));
  const std::string term = GetParam().term;
  const std::string said = "vorn: no terminal description for \"" + term + "\" on this system:";
  EXPECT_NE(RowMatching(vorn, said), "") << vorn.Dump();
  EXPECT_NE(RowMatching(vorn, "  the form was drawn with \"" + std::string(GetParam().entry) +
                                  "\" in its place"),
            "")
      << vorn.Dump();
  EXPECT_NE(RowMatching(vorn, "    infocmp -x " + term + " \\| ssh HOST tic -x -"), "")
      << vorn.Dump();
  EXPECT_EQ(TimesReceived(vorn, "no terminal description"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, StandInTest,
    testing::Values(StandIn{"Ghostty", "xterm-ghostty", "xterm-256color"},
                    StandIn{"WezTerm", "wezterm", "xterm-256color"},
                    StandIn{"ScreenInGhostty", "screen.xterm-ghostty", "screen-256color"}),
    [](const testing::TestParamInfo<StandIn>& info) { return info.param.name; });

// Once the terminal's own entry is brought (here into a TERMINFO directory), it is used, and
// nothing is said.
TEST_F(VornTest, BroughtEntryIsUsedWithoutANote) {
  const std::string source = PathOf("ghostty.ti");
  std::ofstream(source) << "xterm-ghostty|ghostty as brought,\n  use=xterm-256color,\n";
  const std::string compile = "tic -x -o '" + PathOf("terminfo") + "' '" + source + "'";
  ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
  ProgramRun run = Vorn();
  run.environment["TERM"] = "xterm-ghostty";
  run.environment["TERMINFO"] = PathOf("terminfo");
  PtyTerminal vorn(run);
  ASSERT_TRUE(WaitForForm(vorn)) << vorn.Dump();
  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());

  EXPECT_EQ(vorn.exit_status(), 0);
  EXPECT_TRUE(ShowsBanner(vorn));
  EXPECT_EQ(TimesReceived(vorn, "no terminal description"), 0) << vorn.Dump();
}

// Without a stand-in the program stops before touching the terminal and says why: no description
// (with the way to bring one, where the name can be given to a shell), or one of a terminal that
// cannot show a screen.
TEST_F(VornTest, TypeWithoutAStandInIsAClearError) {
  const struct {
    const char* term;
    std::vector<std::string> said;  // the first rows, trailing blanks cut
  } cases[] = {
      {"blorp",
       {"vorn: no terminal description for \"blorp\" on this system",
        "  to bring the terminal's own description, run this where the terminal runs:",
        "    infocmp -x blorp | ssh HOST tic -x -"}},
      {"blorp;ls", {"vorn: no terminal description for \"blorp;ls\" on this system", ""}},
      {"tty33", {"vorn: the terminal type tty33 cannot show a full-screen form", ""}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.term);
    ProgramRun run = Vorn();
    run.environment["TERM"] = test.term;
    PtyTerminal vorn(run);
    ASSERT_TRUE(vorn.WaitForExit());

    EXPECT_EQ(vorn.exit_status(), 1);
    EXPECT_TRUE(LeftTerminalAsFound(vorn));
    for (std::size_t row = 0; row < test.said.size(); ++row) {
      EXPECT_EQ(vorn.TrimmedRow(static_cast<int>(row) + 1), test.said[row]) << vorn.Dump();
    }
  }
}

// Each entry in a TERMINFO directory of the test's own, under the name TERM gives.
class BrokenDescriptionTest : public VornTest {
 protected:
  static constexpr std::chrono::milliseconds kDeadline{5000};

  std::string EntryPath(const std::string& type) const {
    return PathOf("terminfo") + "/" + type[0] + "/" + type;
  }
  std::string PutEntry(const std::string& type, const EntryBytes& bytes) const {
    std::filesystem::create_directories(PathOf("terminfo") + "/" + type[0]);
    std::ofstream(EntryPath(type), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return EntryPath(type);
  }
  // Wide enough for the refusal and its file's name on one row.
  ProgramRun VornOn(const std::string& type) const {
    ProgramRun run = Vorn();
    run.environment["TERM"] = type;
    run.environment["TERMINFO"] = PathOf("terminfo");
    run.columns = 250;
    return run;
  }
  // vorn ends at once with the refusal naming the file and what is wrong with it, leaving the
  // terminal as it was and the data file untouched.
  void ExpectRefused(const std::string& type, const std::string& problem) const {
    PtyTerminal vorn(VornOn(type));
    ASSERT_TRUE(vorn.WaitForExit(kDeadline)) << vorn.Dump();
    EXPECT_EQ(vorn.exit_status(), 1);
    const std::string refusal =
        "vorn: the terminal's description is broken: " + EntryPath(type) + ": " + problem;
    EXPECT_EQ(RowMatching(vorn, ".*"), refusal) << vorn.Dump();
    EXPECT_TRUE(LeftTerminalAsFound(vorn));
    EXPECT_FALSE(Exists(kDataFileName));
  }
};

TEST_F(BrokenDescriptionTest, EachDamagedEntryIsRefusedNamingItsFile) {
  const std::vector<DamagedEntry> entries = DamagedEntries();
  ASSERT_FALSE(entries.empty()) << "xterm-256color and vt100 are needed (ncurses-base)";
  for (const DamagedEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    PutEntry("vorn-damaged", entry.bytes);
    ExpectRefused("vorn-damaged", entry.problem);
  }
}

// A FIFO with no writer, the terminal itself, a directory: none is read, none holds the
// program.
TEST_F(BrokenDescriptionTest, WhatIsNoFileInTheEntrysPlaceIsRefusedAtOnce) {
  std::filesystem::create_directories(PathOf("terminfo") + "/v");
  ASSERT_EQ(mkfifo(EntryPath("vorn-fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/tty", EntryPath("vorn-tty"));
  std::filesystem::create_directories(EntryPath("vorn-directory"));
  for (const char* type : {"vorn-fifo", "vorn-tty", "vorn-directory"}) {
    SCOPED_TRACE(type);
    ExpectRefused(type, "not a regular file");
  }
}

// An entry whose way back is longer than the restore's room had the alternate screen left on
// when a fatal signal ended the program.
TEST_F(BrokenDescriptionTest, LongWayBackStillLeavesTheAlternateScreenOnASignal) {
  std::string rmcup = "\\E[?1049l";
  for (int i = 0; i < 1700; ++i) rmcup += "\\E[m";  // 5108 bytes
  std::ofstream(PathOf("long.ti"))
      << "vorn-long|xterm with a long rmcup,\n  rmcup=" << rmcup << ",\n  use=xterm-256color,\n";
  const std::string compile =
      "tic -x -o '" + PathOf("terminfo") + "' '" + PathOf("long.ti") + "' 2>/dev/null";
  ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
  ProgramRun run = VornUnder("ulimit -c 0");
  run.environment["TERM"] = "vorn-long";
  run.environment["TERMINFO"] = PathOf("terminfo");
  PtyTerminal vorn(run);
  ASSERT_TRUE(WaitForForm(vorn));
  ASSERT_TRUE(vorn.alternate_screen());
  vorn.Signal(SIGUSR1);
  ASSERT_TRUE(vorn.WaitForExit(kDeadline));
  EXPECT_EQ(vorn.exit_status(), 128 + SIGUSR1);
  EXPECT_TRUE(LeftTerminalAsFound(vorn)) << vorn.Dump();
}

// Where even that room is too small (a cup that makes 75 kB to reach the last row, and no
// clear), the program says so at start and takes nothing over.
TEST_F(BrokenDescriptionTest, WayBackTooLongForAnyRoomIsRefusedAtStart) {
  std::string cup = "\\E[";
  for (int i = 0; i < 300; ++i) cup += "%p1%0250d";
  std::ofstream(PathOf("wide.ti"))
      << "vorn-wide|xterm whose way back is too long,\n  clear@, cup=" << cup
      << "H,\n  use=xterm-256color,\n";
  const std::string compile =
      "tic -x -o '" + PathOf("terminfo") + "' '" + PathOf("wide.ti") + "' 2>/dev/null";
  ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
  PtyTerminal vorn(VornOn("vorn-wide"));
  ASSERT_TRUE(vorn.WaitForExit(kDeadline)) << vorn.Dump();
  EXPECT_EQ(vorn.exit_status(), 1);
  EXPECT_EQ(RowMatching(vorn, ".*"),
            "vorn: the terminal type vorn-wide cannot be left safely: its description's way back "
            "is too long");
  EXPECT_TRUE(LeftTerminalAsFound(vorn));
}

}  // namespace
