// SPDX-License-Identifier: MIT
// What a known terminal changes on the screen: VTE terminals may keep F10 for their menu, so the
// help line names Ctrl+S there, and only there.
#include <gtest/gtest.h>

#include <string>

#include "pty/pty_terminal.h"
#include "vorn_session.h"

namespace {

const std::string kUsualHelpLine =
    std::string(18, ' ') + std::string(kHelpText) + std::string(18, ' ');
const std::string kHelpLineNamingCtrlS = std::string(13, ' ') +
                                         "Нажмите F10 (Ctrl+S) для записи анкеты. Esc - отбой" +
                                         std::string(14, ' ');

class KnownTerminalTest : public VornTest {
 protected:
  // The help line, columns 2 to 79 of row 24, once every answer has been read: a letter typed
  // after them shows in the first field. Then Ctrl+S records the form, whatever the line says.
  static std::string HelpLineOf(const ProgramRun& run) {
    PtyTerminal terminal(run);
    EXPECT_TRUE(terminal.WaitForCursor(40, 6));  // the first field waits
    terminal.Send("q");
    EXPECT_TRUE(terminal.WaitFor(
        "the letter typed", [](const PtyTerminal& shown) { return shown.cursor_column() == 41; }));
    std::string line = terminal.Text(2, 24, 78);
    terminal.Press(Key::kCtrlS);
    EXPECT_TRUE(WaitForClosingMessage(terminal));
    return line;
  }
};

TEST_F(KnownTerminalTest, VteTerminalsNameCtrlSBesideF10) {
  ProgramRun by_answer = Vorn();
  by_answer.kind_answer = "\x1b[>65;7006;1c";
  EXPECT_EQ(HelpLineOf(by_answer), kHelpLineNamingCtrlS);

  ProgramRun by_variable = Vorn();
  by_variable.environment["VTE_VERSION"] = "7006";
  by_variable.kind_answer = "";  // an answer, which decides first, would be VTE's own
  EXPECT_EQ(HelpLineOf(by_variable), kHelpLineNamingCtrlS);
}

TEST_F(KnownTerminalTest, EveryOtherTerminalKeepsTheUsualHelpLine) {
  ProgramRun plain = Vorn();
  ProgramRun in_tmux = Vorn();
  in_tmux.environment["VTE_VERSION"] = "7006";  // inherited from the terminal tmux runs in
  in_tmux.environment["TMUX"] = "/tmp/tmux-1000/default,1234,0";
  in_tmux.environment["TERM"] = "tmux-256color";
  ProgramRun another_kind = Vorn();
  another_kind.environment["VTE_VERSION"] = "7006";  // inherited into xterm: its answer decides
  another_kind.kind_answer = "\x1b[>41;379;0c";
  for (const ProgramRun* run : {&plain, &in_tmux, &another_kind}) {
    EXPECT_EQ(HelpLineOf(*run), kUsualHelpLine);
  }
}

}  // namespace
