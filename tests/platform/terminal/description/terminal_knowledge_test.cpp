// SPDX-License-Identifier: MIT
// What is known of the terminal: what each answer changes, and the environment's two
// multiplexer rules, each in its own place.
#include "terminal/description/terminal_knowledge.h"

#include <gtest/gtest.h>

namespace {

// Only the colour count is set, so every other capability keeps its default. Direct colour or a
// need for normal cursor keys must then come from the environment or an answer, not from this
// entry.
TerminalCaps ColorCaps() {
  TerminalCaps caps;
  caps.colors = 256;
  return caps;
}

TEST(TerminalKnowledge, EachAnswerSaysWhatItChanged) {
  struct Step {
    const char* about;
    TerminalAnswer answer;
    KnowledgeChange change;
  };
  // The order matters, since all steps go to one object: an answer repeated after it has taken
  // effect must report an empty change. The keyboard flags and PuTTY's kind are each sent twice
  // for this.
  const Step kSteps[] = {
      {"the cursor's style", {.kind = AnswerKind::kCursorStyle, .values = {2}}, {.shown = true}},
      {"Meta sends Esc, reset",
       {.kind = AnswerKind::kMetaSendsEscape, .values = {2}},
       {.alt_keys = true}},
      {"the keyboard protocol", {.kind = AnswerKind::kKeyboardFlags}, {.reports_keys = true}},
      {"the keyboard protocol again", {.kind = AnswerKind::kKeyboardFlags}, {}},
      {"PuTTY by its kind",
       {.kind = AnswerKind::kTerminalKind, .values = {0, 136, 0}},
       {.shown = true, .normal_cursor_keys = true}},
      {"PuTTY again", {.kind = AnswerKind::kTerminalKind, .values = {0, 136, 0}}, {}},
  };
  TerminalKnowledge knowledge(TerminalEnvironment{.term = "xterm-256color"});
  knowledge.Describe(ColorCaps());
  // Were this need already set, the PuTTY step could not show that the answer brought it about.
  ASSERT_FALSE(knowledge.Needs().normal_cursor_keys);
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.about);
    const KnowledgeChange change = knowledge.Apply(step.answer);
    EXPECT_EQ(change.shown, step.change.shown);
    EXPECT_EQ(change.alt_keys, step.change.alt_keys);
    EXPECT_EQ(change.reports_keys, step.change.reports_keys);
    EXPECT_EQ(change.normal_cursor_keys, step.change.normal_cursor_keys);
  }
  // The changes reported above are only differences; these lines check that the values themselves
  // were kept after later answers came in.
  EXPECT_EQ(knowledge.Cursor().style, 2);
  EXPECT_EQ(knowledge.AltKeys().meta_sends_escape, 2);
  EXPECT_TRUE(knowledge.ReportsKeys());
  EXPECT_TRUE(knowledge.Needs().normal_cursor_keys);
}

// GNU screen misreads direct colour, which tmux passes on; both hand their sessions the
// terminal's variables, which then name a terminal that may not be the one shown.
TEST(TerminalKnowledge, MultiplexersDistrustTheEnvironmentEachByItsOwnRule) {
  struct Case {
    const char* about;
    TerminalEnvironment environment;
    bool direct;
    bool vte_known;
  };
  const Case kCases[] = {
      {"no multiplexer", {.term = "xterm-256color", .vte_version = "6800"}, true, true},
      {"tmux", {.term = "xterm-256color", .vte_version = "6800", .tmux = "/tmp/tmux"}, true, false},
      {"GNU screen",
       {.term = "screen-256color", .vte_version = "6800", .sty = "1.pts"},
       false,
       false},
  };
  // Taken by copy, because the environment's colour part is filled in below from the case's own
  // `term`.
  for (Case test : kCases) {
    SCOPED_TRACE(test.about);
    test.environment.colors = {.colorterm = "truecolor", .terminal_type = test.environment.term};
    TerminalKnowledge knowledge(test.environment);
    knowledge.Describe(ColorCaps());
    // The entry claims 256 colours in every case, so direct colour can only come from the
    // "truecolor" set above, and only where the environment is believed.
    EXPECT_EQ(knowledge.Depth() == ColorDepth::kDirect, test.direct);
    EXPECT_EQ(knowledge.Needs().names_ctrl_s, test.vte_known);
  }
}

}  // namespace
