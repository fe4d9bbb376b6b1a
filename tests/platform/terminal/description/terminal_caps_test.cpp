// SPDX-License-Identifier: MIT
// What the output path takes from real terminfo entries beyond what they spell out: bracketed
// paste for every terminal like a VT100.
#include "terminal/description/terminal_caps.h"

#include <gtest/gtest.h>

#include "terminal/description/terminfo.h"

namespace {

TEST(TerminalCaps, BracketedPasteIsAskedOfEveryTerminalLikeAVt100) {
  struct Case {
    const char* type;
    bool asked;
  };
  for (const Case& test : {
           Case{"rxvt-unicode-256color", true},  // no BE, and its F1 is not xterm's
           Case{"xterm-256color", true}, Case{"linux", true}, Case{"ansi", true},
           Case{"vt52", false},                        // its own addressing
           Case{"adm3a", false}, Case{"dumb", false},  // no addressing at all
       }) {
    SCOPED_TRACE(test.type);
    const auto caps = TerminalCapsOf(test.type);
    if (!caps) GTEST_SKIP() << "no terminfo entry for " << test.type;
    EXPECT_EQ(caps->vt100_like, test.asked);
    EXPECT_EQ(caps->paste_on, test.asked ? "\x1b[?2004h" : "");
    EXPECT_EQ(caps->paste_off, test.asked ? "\x1b[?2004l" : "");
  }
}

}  // namespace
