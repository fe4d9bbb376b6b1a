// SPDX-License-Identifier: MIT
// Terminal descriptions that TERM and TERMINFO choose are data: one made to trap, overflow or
// stall the parameter evaluator still gives a working form and the terminal back as it was.
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/terminal/pty_terminal.h"
#include "tests/terminal/vorn_session.h"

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

}  // namespace
