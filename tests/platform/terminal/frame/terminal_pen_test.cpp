// SPDX-License-Identifier: MIT
// The pen from one look to the next: attributes taken away only all at once, colours given back
// by op, plain SGRs joined into one, and nothing sent that is already set.
#include "terminal_pen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "terminal/description/terminfo.h"

namespace {

constexpr TerminalStyle kGrayOnBlue{.foreground = 7, .background = 4};

TEST(TerminalPenTest, SendsOnlyWhatChangesJoiningPlainSgrs) {
  struct Case {
    const char* name;
    const char* type;
    bool without_op;
    std::optional<TerminalStyle> pen;
    TerminalStyle style;
    const char* bytes;
  };
  for (const Case& test : std::initializer_list<Case>{
           {"the same pen", "xterm-256color", false, kGrayOnBlue, kGrayOnBlue, ""},
           // Not known: the whole sgr0 first, which also sets the character set.
           {"a pen not known", "xterm-256color", false, std::nullopt, kGrayOnBlue,
            "\x1b(B\x1b[m\x1b[37;44m"},
           {"colours and bold added",
            "xterm-256color",
            false,
            kGrayOnBlue,
            {.foreground = 3, .background = 1, .bold = true},
            "\x1b[1;33;41m"},
           {"one colour changed",
            "xterm-256color",
            false,
            kGrayOnBlue,
            {.foreground = 7, .background = 1},
            "\x1b[41m"},
           // Taking bold away resets everything, by the SGR 0 in sgr0, which the rest joins.
           {"bold taken away", "xterm-256color", false,
            TerminalStyle{.foreground = 3, .background = 1, .bold = true}, kGrayOnBlue,
            "\x1b[0;37;44m"},
           {"back to the terminal's colours",
            "xterm-256color",
            false,
            kGrayOnBlue,
            {},
            "\x1b[39;49m"},
           {"back to them without op", "xterm-256color", true, kGrayOnBlue, {}, "\x1b[0m"},
           {"reverse on a monochrome terminal",
            "vt100",
            false,
            TerminalStyle{.bold = true},
            {.reverse = true},
            "\x1b[0;7m"},
           // Direct colour by SGR 38;2 and 48;2 where the entry has no setrgbf and setrgbb.
           {"direct colour",
            "xterm-256color",
            false,
            TerminalStyle{},
            {.foreground = DirectColor(0x55FF55), .background = DirectColor(0x000000)},
            "\x1b[38;2;85;255;85;48;2;0;0;0m"},
           // kitty's setrgbf and setrgbb take colons: not plain, so not joined.
           {"direct colour by the entry",
            "xterm-kitty",
            false,
            TerminalStyle{},
            {.foreground = DirectColor(0x55FF55), .background = DirectColor(0x000000)},
            "\x1b[38:2:85:255:85m\x1b[48:2:0:0:0m"},
       }) {
    SCOPED_TRACE(test.name);
    auto caps = TerminalCapsOf(test.type);
    if (!caps) GTEST_SKIP() << "no terminfo entry for " << test.type;
    if (test.without_op) caps->op.clear();
    std::optional<TerminalStyle> pen = test.pen;
    std::string out;
    SetPen(*caps, test.style, pen, out);
    EXPECT_EQ(out, test.bytes);
    EXPECT_EQ(pen, test.style);
  }
}

// Joining stops at what came before the pen's bytes: a plain SGR already in the output is not
// changed.
TEST(TerminalPenTest, JoinsOnlyItsOwnSequences) {
  const auto caps = TerminalCapsOf("xterm-256color");
  if (!caps) GTEST_SKIP() << "no terminfo entry for xterm-256color";
  std::optional<TerminalStyle> pen = TerminalStyle{};
  std::string out = "\x1b[1m";
  SetPen(*caps, {.foreground = 1}, pen, out);
  EXPECT_EQ(out, "\x1b[1m\x1b[31m");
}

}  // namespace
