// SPDX-License-Identifier: MIT
// The terminal backend on a real pseudo-terminal: a child process takes it as its controlling
// terminal, and the parent types keys, resizes it and reads every byte the child sends.
#include "terminal/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pty/pty_fork.h"
#include "terminal/description/program_locale.h"
#include "test_texts.h"

namespace {

// A wait status that is not the exit expected says what it was instead.
testing::AssertionResult ExitedWith(int status, int code) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == code) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure()
                                     << "not an exit with " << code << ": ";
  if (WIFEXITED(status)) return failure << "exited with " << WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return failure << "killed by signal " << WTERMSIG(status);
  return failure << "wait status " << status;
}

constexpr std::string_view kEnterAlternate = "\x1b[?1049h";
constexpr std::string_view kLeaveAlternate = "\x1b[?1049l";
constexpr std::string_view kPasteModeOn = "\x1b[?2004h";
constexpr std::string_view kPasteModeOff = "\x1b[?2004l";
constexpr std::string_view kPushKeyboardFlags = "\x1b[>5u";
constexpr std::string_view kPopKeyboardFlags = "\x1b[<u";
// The backend opened in a child on a fresh pty of 80 x 25 (or the size given), as the program
// opens it, and `body` run on it.
class PtyChild : public PtyFork {
 public:
  explicit PtyChild(const std::function<int(Backend&)>& body, unsigned short columns = 80,
                    unsigned short rows = 25)
      : PtyFork([&body] { return RunBackend(body); }, columns, rows) {}

  void Type(std::string_view bytes) { ASSERT_TRUE(PtyFork::Type(bytes)); }

 private:
  static int RunBackend(const std::function<int(Backend&)>& body) {
    setenv("TERM", "xterm-256color", 1);
    // The bytes expected are UTF-8, whatever locale the suite itself runs in.
    setenv("LC_ALL", "C.UTF-8", 1);
    ChooseProgramLocale();
    unsetenv("NO_COLOR");
    int code = 100;
    {
      std::string error;
      auto backend = OpenTerminalBackend(kTestTexts, error);
      if (backend) code = body(*backend);
    }
    return code;
  }
};

Screen ScreenWith(std::string_view text, std::uint8_t attribute) {
  Screen screen;
  for (std::size_t i = 0; i < text.size(); ++i) {
    screen.At(static_cast<int>(i) + 1, 1) = {static_cast<std::uint8_t>(text[i]), attribute};
  }
  screen.cursor_start = kHiddenCursorStart;
  return screen;
}

// Waits until the backend delivers `count` key bytes, or an event.
InputEvent WaitForKeys(Backend& backend, KeyQueue& keys, std::size_t count) {
  for (;;) {
    if (const auto event = backend.PollKeys(keys); event != InputEvent::kNone) return event;
    if (keys.Size() >= count) return InputEvent::kNone;
    backend.WaitForInput(std::nullopt);
  }
}

std::string Drain(KeyQueue& keys) {
  std::string bytes;
  while (!keys.Empty()) bytes.push_back(static_cast<char>(keys.Pop()));
  return bytes;
}

TEST(TerminalBackend, FinishRestoresTheModesAndWritesColouredWords) {
  PtyChild child([](Backend& backend) {
    const Screen screen = ScreenWith("\x8F\xE0\xA8\xA2\xA5\xE2", 0x1E);  // "Привет"
    backend.Show(screen);
    backend.Finish({.exit_code = 0, .words = "Bye \x80\n", .attribute = 0x0A}, screen);
    return 7;
  });
  ASSERT_TRUE(child.Started());
  const int status = child.Finish();
  EXPECT_TRUE(ExitedWith(status, 7));
  const std::string& output = child.Output();
  const auto entered = output.find(kEnterAlternate);
  const auto left = output.find(kLeaveAlternate);
  ASSERT_NE(entered, std::string::npos);
  ASSERT_NE(left, std::string::npos);
  EXPECT_LT(entered, left);
  EXPECT_NE(output.find("Привет"), std::string::npos);
  // The terminal never answered: the cursor's shape is reset as the entry says (Se).
  EXPECT_NE(output.find("\x1b[2 q", left), std::string::npos);
  // Bracketed paste is on for the form and off again before the words.
  const auto paste_off = output.find(kPasteModeOff);
  ASSERT_NE(paste_off, std::string::npos);
  EXPECT_LT(output.find(kPasteModeOn), output.find("Привет"));
  EXPECT_GT(paste_off, output.find("Привет"));
  // The words come after the terminal is given back, bright green, the colour ended: in the
  // description's own strings, although it was let go before them.
  const auto words = output.find("\x1b[92mBye А\x1b(B\x1b[m");
  ASSERT_NE(words, std::string::npos);
  EXPECT_GT(words, left);
  EXPECT_TRUE(child.ModesAsBefore());
  // Nothing answered for the keyboard protocol: its modes are left alone.
  EXPECT_EQ(output.find(kPushKeyboardFlags), std::string::npos);
  EXPECT_EQ(output.find(kPopKeyboardFlags), std::string::npos);
}

TEST(TerminalBackend, KeysArriveWithCtrlSCtrlQAndCtrlBackslashAsKeysAndCtrlCAsABreak) {
  PtyChild child([](Backend& backend) {
    KeyQueue keys;
    backend.Show(ScreenWith("ready", 0x07));
    if (WaitForKeys(backend, keys, 7) != InputEvent::kNone) return 1;
    // Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+\ are themselves, Ctrl+\ no quit signal.
    if (Drain(keys) != std::string("\x13\x11"
                                   "a\0H\x16\x1c",
                                   7))
      return 2;
    backend.Show(ScreenWith("second", 0x07));
    if (WaitForKeys(backend, keys, 100) != InputEvent::kBreak) return 3;
    return 0;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("ready"));
  child.Type(
      "\x13\x11"
      "a\x1b[A\x16\x1c");  // Ctrl+S, Ctrl+Q, a, Up, Ctrl+V, Ctrl+\ (28)
  ASSERT_TRUE(child.ReadUntil("second"));
  child.Type("\x03");
  const int status = child.Finish();
  EXPECT_TRUE(ExitedWith(status, 0));
  // No Finish ran: the session's destructor gave the terminal back.
  EXPECT_NE(child.Output().find(kLeaveAlternate), std::string::npos);
  EXPECT_TRUE(child.ModesAsBefore());
}

// "a" and 100 Ctrl+Right in one write, then a burst far past the input buffer: every key as
// sent, none cut at a read's edge.
TEST(TerminalBackend, BurstsInOneWriteDecodeAsIfTypedSlowly) {
  constexpr int kShortBurst = 100;
  constexpr int kLongBurst = 4000;
  PtyChild child([](Backend& backend) {
    KeyQueue keys;
    backend.Show(ScreenWith("ready", 0x07));
    std::string got;
    while (got.size() < 1 + 2 * (kShortBurst + kLongBurst) + 1) {
      if (WaitForKeys(backend, keys, 1) != InputEvent::kNone) return 1;
      got += Drain(keys);
    }
    std::string expected = "a";
    for (int i = 0; i < kShortBurst + kLongBurst; ++i) expected += std::string("\0t", 2);
    return got == expected + "b" ? 0 : 2;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("ready"));
  std::string burst = "a";
  for (int i = 0; i < kShortBurst; ++i) burst += "\x1b[1;5C";
  ASSERT_GT(burst.size(), 600u);
  child.Type(burst);
  std::string long_burst;
  for (int i = 0; i < kLongBurst; ++i) long_burst += "\x1b[M !!\x1b[1;5C";
  child.Type(long_burst + "b");
  const int status = child.Finish();
  EXPECT_TRUE(ExitedWith(status, 0));
}

TEST(TerminalBackend, TooSmallShowsTheNoticeDropsKeysAndTheScreenComesBackWhenLargeEnough) {
  PtyChild child([](Backend& backend) {
    KeyQueue keys;
    const Screen screen = ScreenWith("THE FORM", 0x07);
    // As the console's key wait does: poll, show, wait.
    for (;;) {
      if (backend.PollKeys(keys) != InputEvent::kNone) return 1;
      if (!keys.Empty()) return keys.Pop() == '2' ? 0 : 2;
      backend.Show(screen);
      backend.WaitForInput(std::nullopt);
    }
  });
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("THE FORM"));
  child.Resize(39, 20);
  ASSERT_TRUE(child.ReadUntil("TOO SMALL 39x20 NEEDS 40x10"));
  child.Resize(10, 2);
  ASSERT_TRUE(child.ReadUntil("TINY"));
  child.Type("1");  // unseen, so dropped
  const auto mark = child.Output().size();
  child.Resize(100, 30);
  ASSERT_TRUE(child.ReadUntil("THE FORM", mark));
  // Centred in 100 x 30: the screen's first cell is the terminal's row 3, column 11.
  const auto moved = child.Output().find("\x1b[3;11H", mark);
  ASSERT_NE(moved, std::string::npos);
  EXPECT_LT(moved, child.Output().find("THE FORM", mark));
  child.Type("2");
  const int status = child.Finish();
  EXPECT_TRUE(ExitedWith(status, 0));
  EXPECT_TRUE(child.ModesAsBefore());
}

TEST(TerminalBackend, CtrlZGivesTheTerminalBackAndRedrawsTheWholeScreenAfter) {
  PtyChild child([](Backend& backend) {
    KeyQueue keys;
    backend.Show(ScreenWith("FORM", 0x07));
    if (WaitForKeys(backend, keys, 1) != InputEvent::kNone) return 1;
    return keys.Pop() == 'q' ? 0 : 2;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("FORM"));
  const auto mark = child.Output().size();
  // The child leads its own session, so the kernel does not really stop it; it still gives
  // the terminal back and takes it again.
  child.Type("\x1a");
  ASSERT_TRUE(child.ReadUntil(kLeaveAlternate, mark));
  const auto left = child.Output().find(kLeaveAlternate, mark);
  ASSERT_TRUE(child.ReadUntil("FORM", left));
  EXPECT_LT(child.Output().find(kEnterAlternate, left), child.Output().find("FORM", left));
  // Bracketed paste is off while the shell has the terminal, and on again after.
  const auto paste_off = child.Output().find(kPasteModeOff, mark);
  ASSERT_NE(paste_off, std::string::npos);
  EXPECT_NE(child.Output().find(kPasteModeOn, paste_off), std::string::npos);
  child.Type("q");
  const int status = child.Finish();
  EXPECT_TRUE(ExitedWith(status, 0));
  EXPECT_TRUE(child.ModesAsBefore());
}

int EndAtHangup(Backend& backend) {
  KeyQueue keys;
  const Screen screen = ScreenWith("FORM", 0x07);
  backend.Show(screen);
  if (WaitForKeys(backend, keys, 1) != InputEvent::kHangup) return 1;
  backend.Finish({.exit_code = 129, .words = {}, .touch_terminal = false}, screen);
  return 129;
}

TEST(TerminalBackend, HangupEndsWithoutTouchingTheGoneTerminal) {
  PtyChild child(EndAtHangup);
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("FORM"));
  child.HangUp();
  const int status = child.Finish();
  EXPECT_TRUE(ExitedWith(status, 129));
}

TEST(TerminalBackend, HangupSignalWithTheTerminalStillThereRestoresIt) {
  PtyChild child(EndAtHangup);
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("FORM"));
  child.Signal(SIGHUP);
  const int status = child.Finish();
  EXPECT_TRUE(ExitedWith(status, 129));
  EXPECT_NE(child.Output().find(kLeaveAlternate), std::string::npos);
  EXPECT_TRUE(child.ModesAsBefore());
}

// Ended at once, before the terminal has answered the questions of the start: the ending waits
// for the answers, and leaving puts back the cursor's style and blinking they gave, and its
// colour.
TEST(TerminalBackend, EndingBeforeTheAnswersWaitsForThemAndGivesTheCursorBackAsTheySay) {
  PtyChild child([](Backend& backend) {
    Screen screen = ScreenWith("field", 0x0E);  // yellow on black
    screen.cursor_start = 5;
    screen.cursor_end = 6;
    backend.Show(screen);
    backend.Finish(Ending{}, screen);
    return 0;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil(
      "\x1bP$q "
      "q\x1b\\\x1b[?12$p\x1b]12;?\x1b\\\x1b[?1036$p\x1b[?1039$p\x1b[>c\x1b[>0q\x1b[?u\x1b[c"));
  child.Type("\x1bP1$r6 q\x1b\\\x1b[?12;2$y\x1b]12;rgb:1234/5678/9abc\x07\x1b[?62;22c");
  const int status = child.Finish();
  EXPECT_TRUE(ExitedWith(status, 0));
  const std::string& output = child.Output();
  const auto left = output.find(kLeaveAlternate);
  ASSERT_NE(left, std::string::npos);
  // xterm's entry can reset the colour (Cr), which is how it is given back there.
  EXPECT_NE(output.find("\x1b[6 q\x1b[?12l\x1b]112\x07", left), std::string::npos)
      << testing::PrintToString(output.substr(left));
  EXPECT_TRUE(child.ModesAsBefore());
}

// A slow line: the answers come 300 ms after the ending, which waits for them, and gives the
// cursor back as they said; none is left for the shell.
TEST(TerminalBackend, EndingWaitsForAnswersASlowLineBringsLate) {
  PtyChild child([](Backend& backend) {
    const Screen screen = ScreenWith("field", 0x0E);
    backend.Show(screen);
    backend.Finish(Ending{}, screen);
    return 0;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("\x1b[c"));
  usleep(300'000);
  child.Type("\x1b[2;3R\x1bP1$r6 q\x1b\\\x1b[?12;2$y\x1b[?62;22c");
  EXPECT_TRUE(ExitedWith(child.Finish(), 0));
  const std::string& output = child.Output();
  const auto left = output.find(kLeaveAlternate);
  ASSERT_NE(left, std::string::npos);
  EXPECT_NE(output.find("\x1b[6 q\x1b[?12l", left), std::string::npos)
      << testing::PrintToString(output.substr(left));
}

// At start the backend draws a frame glyph and one repeat of it (REP) on the second row and asks
// where the cursor went: only an answer that shows the repeat worked lets the screens use REP,
// and the answer is never a key. The same report on the first row is Alt+F3, typed.
TEST(TerminalBackend, RepeatIsUsedOnlyWhereTheStartupProbeProvedIt) {
  struct Case {
    const char* name;
    std::string_view answer;
    bool repeats;
    std::string_view typed;
  };
  const Case cases[] = {{"repeated right", "\x1b[2;3R", true, "x"},
                        {"repeat ignored", "\x1b[2;2R", false, "x"},
                        {"no answer", "", false, "x"},
                        {"Alt+F3 typed at once", "\x1b[1;3R", false,
                         std::string_view("\0j"
                                          "x",
                                          3)}};
  const std::string glyph = "\xe2\x95\x90";  // the frame's double line
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PtyChild child([&test](Backend& backend) {
      backend.Show(ScreenWith(std::string(40, '\xCD'), 0x1F));
      KeyQueue keys;
      if (WaitForKeys(backend, keys, test.typed.size()) != InputEvent::kNone) return 1;
      return Drain(keys) == test.typed ? 0 : 2;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.ReadUntil("\x1b[2;1H\xe2\x95\x90\x1b[1b\x1b[6n"));
    const std::size_t asked = child.Output().size();
    child.Type(test.answer);
    std::string literal;
    for (int i = 0; i < 40; ++i) literal += glyph;
    const std::string repeated = glyph + "\x1b[39b";
    ASSERT_TRUE(child.ReadUntil(test.repeats ? repeated : literal, asked));
    child.Type("x");
    EXPECT_TRUE(ExitedWith(child.Finish(), 0));
    EXPECT_EQ(child.Output().find(test.repeats ? literal : repeated, asked), std::string::npos);
  }
}

// Alt as an Esc prefix (xterm's modes 1036 and 1039) is set only where the terminal said the
// mode was reset, as soon as it said so; given back at Ctrl-Z, set again after it, and given
// back at the end, a crash's too. A mode set already, or one it does not know, is left alone.
TEST(TerminalBackend, AltSendsEscapeIsSetOnlyWhereTheTerminalSaidItWasReset) {
  struct Case {
    const char* name;
    std::string_view answers;
    bool crash;
    bool meta_set;  // 1036 set and given back
  };
  const Case cases[] = {
      {"1036 reset, 1039 unknown", "\x1b[?1036;2$y\x1b[?1039;0$y\x1b[?62;22c", false, true},
      {"the same, then a crash", "\x1b[?1036;2$y\x1b[?1039;0$y\x1b[?62;22c", true, true},
      {"1036 set, 1039 for good", "\x1b[?1036;1$y\x1b[?1039;4$y\x1b[?62;22c", false, false},
      {"no answers", "\x1b[?62;22c", false, false},
  };
  constexpr std::string_view kMetaOn = "\x1b[?1036h";
  constexpr std::string_view kMetaOff = "\x1b[?1036l";
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PtyChild child([&test](Backend& backend) {
      const Screen screen = ScreenWith("FORM", 0x07);
      backend.Show(screen);
      KeyQueue keys;
      if (WaitForKeys(backend, keys, 1) != InputEvent::kNone) return 1;
      if (test.crash) std::abort();
      backend.Finish(Ending{}, screen);
      return keys.Pop() == 'q' ? 0 : 2;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.ReadUntil("\x1b[c"));
    const std::size_t asked = child.Output().size();
    child.Type(test.answers);
    if (test.meta_set) {
      ASSERT_TRUE(child.ReadUntil(kMetaOn, asked));
    }
    ASSERT_TRUE(child.ReadUntil("FORM", asked));
    std::size_t mark = child.Output().size();
    child.Type("\x1a");
    ASSERT_TRUE(child.ReadUntil(kEnterAlternate, mark));
    const std::size_t resumed = child.Output().find(kEnterAlternate, mark);
    if (test.meta_set) {
      ASSERT_TRUE(child.ReadUntil(kMetaOn, resumed));
      EXPECT_LT(child.Output().find(kMetaOff, mark), resumed);
    }
    mark = child.Output().size();
    child.Type("q");
    const int status = child.Finish();
    EXPECT_TRUE(test.crash ? WIFSIGNALED(status) : ExitedWith(status, 0));
    const std::string& output = child.Output();
    ASSERT_NE(output.find(kLeaveAlternate, mark), std::string::npos);
    EXPECT_EQ(output.find(kMetaOff, mark) != std::string::npos, test.meta_set);
    if (!test.meta_set) {
      EXPECT_EQ(output.find(kMetaOn), std::string::npos);
    }
    EXPECT_EQ(output.find("\x1b[?1039h"), std::string::npos);
    EXPECT_EQ(output.find("\x1b[?1039l"), std::string::npos);
    EXPECT_TRUE(child.ModesAsBefore());
  }
}

TEST(TerminalBackend, CrashGivesTheTerminalBackAndDiesOfItsSignal) {
  PtyChild child([](Backend& backend) {
    backend.Show(ScreenWith("about to crash", 0x4F));
    // The first screen goes out once the start-up question has had its answer, or its time.
    backend.WaitForInput(std::chrono::milliseconds(500));
    std::abort();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  const int status = child.Finish();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  const std::string& output = child.Output();
  const auto drawn = output.find("about to crash");
  ASSERT_NE(drawn, std::string::npos);
  EXPECT_NE(output.find(kLeaveAlternate, drawn), std::string::npos);
  EXPECT_NE(output.find("\x1b[2 q", drawn), std::string::npos);
  EXPECT_NE(output.find(kPasteModeOff, drawn), std::string::npos);
  EXPECT_TRUE(child.ModesAsBefore());
}

// Deep enough to overflow any stack; the depth read at run time keeps it from being folded.
volatile int overflow_depth_seen = 0;
[[gnu::noinline]] int Overflow(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  overflow_depth_seen = depth;
  if (depth < 0) return 0;
  return Overflow(depth + 1) + frame[0];
}

// A stack overflow's SIGSEGV finds the stack full: the restore runs on a stack of its own.
TEST(TerminalBackend, StackOverflowGivesTheTerminalBackAndDiesOfItsSignal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer takes SIGSEGV on its own stack, and reports instead";
#endif
  PtyChild child([](Backend& backend) {
    backend.Show(ScreenWith("about to overflow", 0x4F));
    backend.WaitForInput(std::chrono::milliseconds(500));
    return Overflow(0);
  });
  ASSERT_TRUE(child.Started());
  const int status = child.Finish();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const std::string& output = child.Output();
  const auto drawn = output.find("about to overflow");
  ASSERT_NE(drawn, std::string::npos);
  EXPECT_NE(output.find(kLeaveAlternate, drawn), std::string::npos);
  EXPECT_TRUE(child.ModesAsBefore());
}

// Answers read while the form runs are what a crash gives back too.
TEST(TerminalBackend, CrashGivesTheCursorBackAsTheTerminalAnswered) {
  PtyChild child([](Backend& backend) {
    backend.Show(ScreenWith("about to crash", 0x4F));
    KeyQueue keys;
    WaitForKeys(backend, keys, 1);  // the 'x' typed after the answers
    std::abort();
    return 0;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("\x1b[c"));
  child.Type("\x1bP1$r4 q\x1b\\\x1b[?12;1$y\x1b[?0u\x1b[?1;2cx");
  const int status = child.Finish();
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string& output = child.Output();
  const auto left = output.find(kLeaveAlternate);
  ASSERT_NE(left, std::string::npos);
  EXPECT_NE(output.rfind(kPopKeyboardFlags, left), std::string::npos);
  EXPECT_NE(output.find("\x1b[4 q\x1b[?12h", left), std::string::npos)
      << testing::PrintToString(output.substr(left));
  EXPECT_TRUE(child.ModesAsBefore());
}

// A terminal that answers for its keyboard protocol gets the program's flags pushed on the
// alternate screen, popped before each leaving of it (Ctrl-Z, sent as its report, among them),
// and pushed again on coming back; its reports arrive as the PC's keys, Ctrl-C as the break.
TEST(TerminalBackend, KeyboardProtocolIsPushedOnTheFormsScreenAndPoppedOnLeavingIt) {
  PtyChild child([](Backend& backend) {
    KeyQueue keys;
    backend.Show(ScreenWith("ready", 0x07));
    // Ctrl+Backspace, Shift+Tab, Alt+Ч on a Russian layout, keypad 1 and keypad Left.
    if (WaitForKeys(backend, keys, 8) != InputEvent::kNone) return 1;
    if (Drain(keys) != std::string("\x7f\0\x0f\0\x2d"
                                   "1\0K",
                                   8)) {
      return 2;
    }
    backend.Show(ScreenWith("second", 0x07));
    if (WaitForKeys(backend, keys, 100) != InputEvent::kBreak) return 3;
    return 0;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.ReadUntil("\x1b[?u\x1b[c"));
  child.Type("\x1b[?0u\x1b[?62;22c");
  ASSERT_TRUE(child.ReadUntil(kPushKeyboardFlags));
  ASSERT_TRUE(child.ReadUntil("ready"));
  const std::string& output = child.Output();
  EXPECT_LT(output.find(kEnterAlternate), output.find(kPushKeyboardFlags));
  const auto mark = output.size();
  child.Type("\x1b[122;5u");  // Ctrl-Z
  ASSERT_TRUE(child.ReadUntil(kLeaveAlternate, mark));
  const auto left = output.find(kLeaveAlternate, mark);
  EXPECT_NE(output.find(kPopKeyboardFlags, mark), std::string::npos);
  EXPECT_LT(output.find(kPopKeyboardFlags, mark), left);
  ASSERT_TRUE(child.ReadUntil(kPushKeyboardFlags, left));
  EXPECT_LT(output.find(kEnterAlternate, left), output.find(kPushKeyboardFlags, left));
  child.Type("\x1b[127;5u\x1b[9;2u\x1b[1095::120;3u\x1b[57400;129u\x1b[57417u");
  ASSERT_TRUE(child.ReadUntil("second"));
  const auto before_break = output.size();
  child.Type("\x1b[99;5u");
  const int status = child.Finish();
  EXPECT_TRUE(ExitedWith(status, 0));
  const auto last_left = output.find(kLeaveAlternate, before_break);
  ASSERT_NE(last_left, std::string::npos);
  EXPECT_NE(output.rfind(kPopKeyboardFlags, last_left), std::string::npos);
  EXPECT_GT(output.rfind(kPopKeyboardFlags, last_left), before_break);
  EXPECT_TRUE(child.ModesAsBefore());
}

TEST(TerminalBackend, WithoutATerminalSaysWhy) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();  // a new session has no controlling terminal
    std::string error;
    const auto backend = OpenTerminalBackend(kTestTexts, error);
    _exit(backend == nullptr && error.starts_with("no tty (/dev/tty: ") ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(ExitedWith(status, 0));
}

}  // namespace
