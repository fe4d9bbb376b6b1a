// SPDX-License-Identifier: MIT
#include "vorn_session.h"

#include <sys/syscall.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

ProgramRun VornTest::Vorn() const {
  ProgramRun run;
  run.arguments = {VORN_BINARY};
  run.directory = directory_.path();
  return run;
}

ProgramRun VornTest::VornUnder(const std::string& setup) const {
  ProgramRun run = Vorn();
  // The shell gets the binary's path as $0, so it needs no quoting inside the script. The exec
  // keeps the process id, so signals and /proc lookups by that id reach vorn and not a shell
  // around it. If `setup` fails, the && keeps vorn from starting at all.
  run.arguments = {"/bin/sh", "-c", setup + " && exec \"$0\"", VORN_BINARY};
  return run;
}

std::string VornTest::PathOf(std::string_view name) const { return (directory_ / name).string(); }

bool VornTest::Exists(std::string_view name) const {
  // symlink_status doesn't follow links, so a dangling link counts as existing too.
  return std::filesystem::exists(std::filesystem::symlink_status(directory_ / name));
}

testing::AssertionResult WaitForForm(PtyTerminal& terminal) {
  return terminal.WaitFor("the form waiting in a field", [](const PtyTerminal& shown) {
    bool help_shown = false;
    for (int row = 1; row <= shown.rows(); ++row) {
      help_shown = help_shown || shown.Row(row).find(kHelpText) != std::string::npos;
    }
    return help_shown && shown.cursor_visible();
  });
}

testing::AssertionResult WaitForHelpLine(PtyTerminal& terminal) {
  return terminal.WaitFor("the form's help line", [](const PtyTerminal& shown) {
    // RowMatching wants the whole row to match, hence the .* on both sides. Unlike WaitForForm,
    // this leaves the cursor out of the condition.
    return RowMatching(shown, ".*" + std::string(kHelpText) + ".*") != "";
  });
}

testing::AssertionResult WaitForClosingMessage(PtyTerminal& terminal) {
  return terminal.WaitFor("the closing message", [](const PtyTerminal& shown) {
    return shown.Row(1).starts_with(kClosingMessageRow1) &&
           shown.Row(2).starts_with(kClosingMessageRow2);
  });
}

testing::AssertionResult RecordForm(PtyTerminal& terminal) {
  terminal.Press(Key::kF10);
  // Enter is sent only once the message is up; before that it would be a key for the form.
  if (auto shown = WaitForClosingMessage(terminal); !shown) return shown;
  terminal.Press(Key::kEnter);
  return terminal.WaitForExit();
}

testing::AssertionResult LeftTerminalAsFound(const PtyTerminal& terminal) {
  const std::string before = DescribeModes(terminal.modes_before_start());
  const std::string after = DescribeModes(terminal.ModesNow());
  if (before != after) {
    return testing::AssertionFailure() << "terminal modes before start: " << before
                                       << "\nterminal modes after the end: " << after;
  }
  if (terminal.alternate_screen() || !terminal.cursor_visible()) {
    return testing::AssertionFailure() << "the alternate screen is on or the cursor hidden\n"
                                       << terminal.Dump();
  }
  return testing::AssertionSuccess();
}

std::string RowMatching(const PtyTerminal& terminal, std::string_view pattern) {
  // The pattern works on UTF-8 bytes, so a single dot stands for one byte, not for one character
  // such as ■.
  const std::regex wanted{std::string(pattern)};
  for (int row = 1; row <= terminal.rows(); ++row) {
    std::string text = terminal.TrimmedRow(row);
    if (std::regex_match(text, wanted)) return text;
  }
  return {};
}

testing::AssertionResult ShowsBanner(const PtyTerminal& terminal) {
  for (int row = 1; row <= terminal.rows(); ++row) {
    if (terminal.TrimmedRow(row) != kBanner) continue;
    // kBanner opens with 20 blanks, so column 21 holds its first visible character.
    const TerminalCell first = terminal.Cell(21, row);
    if (first.foreground != 10) {
      return testing::AssertionFailure() << "the banner stands in row " << row << " in colour "
                                         << first.foreground << ", not light green (10)\n"
                                         << terminal.Dump();
    }
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "no row shows the banner\n" << terminal.Dump();
}

std::string ReportPattern(std::string_view number) {
  return "Runtime error " + std::string(number) + " at [0-9A-F]{4}:[0-9A-F]{4}\\.";
}

PollWait PollWaitOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::array<unsigned long long, 3> arguments{};  // descriptors, their count, the timeout
  // A process that isn't blocked reads as "running", which fails to parse as a number and gives
  // the default: not polling.
  if (!(file >> number >> std::hex >> arguments[0] >> arguments[1] >> arguments[2])) return {};
#ifdef SYS_poll
  if (number == SYS_poll) {
    // poll's timeout is an int, so only the low 32 bits of the register count: 0xffffffff becomes
    // -1, no timeout, while 0x1388 is 5000 ms.
    return {.polling = true, .timed = static_cast<int>(arguments[2] & 0xFFFFFFFF) >= 0};
  }
#endif
  // ppoll takes a pointer to its timeout, and a null one waits for ever.
  if (number == SYS_ppoll) return {.polling = true, .timed = arguments[2] != 0};
  return {};
}

ProcessState StateOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line) || line.rfind(')') == std::string::npos) return {};
  // The name in parentheses may itself hold blanks or a ')', so the fields are counted from the
  // last one: "7 (a) b) S 1" leaves "S 1".
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  ProcessState found;
  fields >> found.state;
  std::string field;
  std::string last;
  while (fields >> field) last = field;
  found.status = std::stoi(last);  // the last field is the exit code
  return found;
}
