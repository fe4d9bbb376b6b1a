// SPDX-License-Identifier: MIT
// vorn: the BBS registration questionnaire.
#include <libintl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_display.h"
#include "app/program_flow.h"
#include "console/console.h"
#include "message_catalog.h"
#include "terminal/description/program_locale.h"
#include "terminal/terminal_backend.h"

namespace {

const char* Usage() {
  return gettext(
      "Usage: vorn\n"
      "The BBS registration questionnaire. Fill in the form in the terminal; F10 (or Ctrl+S)\n"
      "records it in vorndat.dat and writes ADM_VORN.ME in the current directory, Esc leaves\n"
      "without saving.\n"
      "  -h, --help  show this text and exit\n"
      "  --version   show the version and exit\n"
      "Every other argument is ignored, so a BBS menu may pass its usual options (-N1).\n"
      "Exit status: 0 recorded or left with Esc, 1 no terminal to run in, 2-5, 100, 101\n"
      "and 103 a file could not be used, 255 broken off with Ctrl+C, 128+N ended by\n"
      "signal N.\n"
      "See vorn(1) for the keys, the files and the environment.\n");
}

// An answer lost to a full disk is a failure, as it is for any Unix tool; a closed pipe ends the
// program by SIGPIPE before the write returns, as it ends any filter.
int Answer(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0) return 0;
  const char* reason = std::strerror(errno);
  std::fprintf(stderr, "vorn: %s: %s\n", gettext("standard output"), reason);
  return 1;
}

std::string NoTerminal(std::string_view reason) {
  return Formatted(gettext("no terminal to show the form on (%s)"), std::string(reason), "");
}
std::string CannotDraw(std::string_view terminal_type) {
  return Formatted(gettext("the terminal type %s cannot show a full-screen form"),
                   std::string(terminal_type), "");
}
std::string CannotAddress(std::string_view terminal_type) {
  return Formatted(gettext("the terminal type %s cannot move the cursor to show the form"),
                   std::string(terminal_type), "");
}
std::string CannotLeave(std::string_view terminal_type) {
  return Formatted(gettext("the terminal type %s cannot be left safely: its description's way "
                           "back is too long"),
                   std::string(terminal_type), "");
}

// A terminal type that a shell takes as one word as it stands, and infocmp as no option: the
// only kind named in a command.
bool PlainName(std::string_view type) {
  return !type.empty() && type.front() != '-' &&
         type.find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
             "0123456789+-._") == std::string_view::npos;
}

// How the type's own description comes to this system: compiled here from the terminal's own
// machine, or from Debian's package where one holds it.
std::string BringingDescription(std::string_view terminal_type, std::string_view package) {
  std::string ways;
  if (PlainName(terminal_type)) {
    ways += "\n  ";
    ways += gettext("to bring the terminal's own description, run this where the terminal runs:");
    ways += "\n    infocmp -x " + std::string(terminal_type) + " | ssh HOST tic -x -";
  }
  if (!package.empty()) {
    ways +=
        "\n  " + Formatted(gettext("or install the Debian package %s"), std::string(package), "");
  }
  return ways;
}

std::string NoDescription(std::string_view terminal_type, std::string_view package) {
  return Formatted(gettext("no terminal description for \"%s\" on this system"),
                   std::string(terminal_type), "") +
         BringingDescription(terminal_type, package);
}
std::string StoodIn(std::string_view terminal_type, std::string_view stand_in,
                    std::string_view package) {
  return Formatted(gettext("no terminal description for \"%s\" on this system:\n"
                           "  the form was drawn with \"%s\" in its place"),
                   std::string(terminal_type), std::string(stand_in)) +
         BringingDescription(terminal_type, package);
}

std::string SizeText(GridSize size) {
  return std::to_string(size.columns) + " x " + std::to_string(size.rows);
}

// What a window too small for the form says, longest first.
std::vector<std::string> TooSmall(GridSize window, GridSize minimum) {
  return {Formatted(gettext("The form needs a window of at least %s; this one is %s. Enlarge the "
                            "window, or press Ctrl+C to leave."),
                    SizeText(minimum), SizeText(window)),
          gettext("Window too small: enlarge it, or press Ctrl+C to leave."),
          gettext("Too small. Ctrl+C: leave.")};
}

const TerminalTexts kFormTexts = {
    .no_terminal = NoTerminal,
    .cannot_draw = CannotDraw,
    .cannot_address = CannotAddress,
    .no_description = NoDescription,
    .stood_in = StoodIn,
    .cannot_leave = CannotLeave,
    .too_small = TooSmall,
    .help_line = {.column = kHelpLineColumn,
                  .row = kHelpLineRow,
                  .usual = kHelpLine.View(),
                  .naming_ctrl_s = kHelpLineNamingCtrlS.View()},
};

// What main itself keeps for the run.
struct MainState {
  // Memory held back from the start, and given up at the first allocation that fails: room to
  // throw, to unwind (which gives the terminal back) and to say why.
  void* memory_reserve = nullptr;
};
MainState Main;

void OnOutOfMemory() {
  std::free(Main.memory_reserve);
  Main.memory_reserve = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

// Translated while there is memory to load the catalogue: the reserve may not hold it.
const char* OutOfMemoryText() {
  static const char* const text = gettext("out of memory");
  return text;
}

int OutOfMemory() {
  std::fprintf(stderr, "vorn: %s\n", OutOfMemoryText());
  return 1;
}

int RunForm() {
  IgnoreWriteSignals();
  std::string error;
  auto terminal = OpenTerminalBackend(kFormTexts, error);
  if (!terminal) {
    std::fprintf(stderr, "vorn: %s\n", error.c_str());
    return 1;
  }
  StartConsole(*terminal);
  RunVorn();
  return 0;
}

// The answers to --help and --version, or none for every other command line.
std::optional<int> Answered(int argc, char** argv) {
  // The program takes no arguments; these two answer and leave every file alone.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") return Answer(Usage());
    if (argument == "--version") return Answer("vorn " VORN_VERSION "\n");
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::size_t kReserveSize = std::size_t{64} * 1024;
  Main.memory_reserve = std::malloc(kReserveSize);
  // Without the reserve even the exception could find no room.
  if (Main.memory_reserve == nullptr) return OutOfMemory();
  std::set_new_handler(OnOutOfMemory);
  try {
    ChooseProgramLocale();
    OpenMessageCatalog();
    OutOfMemoryText();
    if (const std::optional<int> status = Answered(argc, argv)) return *status;
    return RunForm();
  } catch (const std::bad_alloc&) {
    // The terminal was given back as the exception left RunForm.
    return OutOfMemory();
  }
}
