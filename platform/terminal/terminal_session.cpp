#include "platform/terminal/terminal_session.h"

#include <curses.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminfo.h"

namespace {

constexpr int kCursorStyleDefault = 0;
constexpr int kCursorStyleBlock = 2;
constexpr int kCursorStyleUnderline = 4;

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The plain C locale has no characters beyond ASCII; ncursesw could not show the code page.
void ChooseLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* character_type = std::setlocale(LC_CTYPE, nullptr);
  if (character_type == nullptr || std::strcmp(character_type, "C") == 0 ||
      std::strcmp(character_type, "POSIX") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

bool NoColorAsked() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && *no_color != '\0';
}

std::string TerminalTypeName() {
  const char* type = std::getenv("TERM");
  return type != nullptr && *type != '\0' ? type : "(unset)";
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Open(const TerminalTexts& texts,
                                                       std::string& error) {
  auto session = std::make_unique<TerminalSession>();
  if (!session->Start(texts, error)) return nullptr;
  return session;
}

bool TerminalSession::Start(const TerminalTexts& texts, std::string& error) {
  if (!OpenTerminal(texts, error)) return false;
  if (!StartCurses(texts, error)) {
    RemoveTerminalSignals();
    tcsetattr(output_fd_, TCSANOW, &saved_modes_);
    CloseFiles();
    return false;
  }
  active_ = true;
  const bool no_color = NoColorAsked();
  if (!no_color && has_colors()) start_color();
  depth_ = DepthFor(has_colors() && !no_color ? COLORS : 0, no_color);
  SetProgramModes();
  cursor_default_ = CursorStyleSequence(kCursorStyleDefault);
  cursor_block_ = CursorStyleSequence(kCursorStyleBlock);
  cursor_underline_ = CursorStyleSequence(kCursorStyleUnderline);
  ArmCrashRestore(output_fd_, LeavingSequence(), saved_modes_);
  return true;
}

// The modes are saved before anything else touches the terminal.
bool TerminalSession::OpenTerminal(const TerminalTexts& texts, std::string& error) {
  output_fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (output_fd_ < 0) {
    error = texts.no_terminal(std::string("/dev/tty: ") + std::strerror(errno));
    return false;
  }
  if (tcgetattr(output_fd_, &saved_modes_) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    close(output_fd_);
    return false;
  }
  // Reads never block: a separate open file, so that drawing still waits for the terminal.
  input_fd_ = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (input_fd_ < 0 || !InstallTerminalSignals()) {
    error = std::string("cannot set up the terminal: ") + std::strerror(errno);
    if (input_fd_ >= 0) close(input_fd_);
    close(output_fd_);
    return false;
  }
  return true;
}

bool TerminalSession::StartCurses(const TerminalTexts& texts, std::string& error) {
  ChooseLocale();
  output_ = fdopen(output_fd_, "w");
  input_ = fdopen(input_fd_, "r");
  if (output_ == nullptr || input_ == nullptr) {
    error = std::string("cannot set up the terminal: ") + std::strerror(errno);
    return false;
  }
  screen_ = newterm(nullptr, output_, input_);
  if (screen_ == nullptr) {
    error = texts.cannot_draw(TerminalTypeName());
    return false;
  }
  if (!CanAddressCursor()) {
    error = texts.cannot_address(TerminalTypeName());
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    return false;
  }
  return true;
}

// Keys arrive byte by byte, unechoed, with Ctrl+S, Ctrl+Q and Ctrl+V as keys and CR as
// itself; Ctrl-C and Ctrl-Z stay signals.
void TerminalSession::SetProgramModes() {
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  typeahead(-1);
  termios modes{};
  tcgetattr(output_fd_, &modes);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG;
  // Eight clean bits, for UTF-8 and the terminal's meta form of Alt.
  modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(output_fd_, TCSANOW, &modes);
  // ncurses puts these back whenever it takes the terminal again.
  def_prog_mode();
}

void TerminalSession::SetCursorShape(CursorShape shape) {
  if (!active_) return;
  switch (shape) {
    case CursorShape::kHidden:
      break;
    case CursorShape::kUnderline:
      WriteAll(output_fd_, cursor_underline_);
      break;
    case CursorShape::kBlock:
      WriteAll(output_fd_, cursor_block_);
      break;
  }
}

TerminalSize TerminalSession::Resize() {
  winsize size{};
  if (active_ && ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      is_term_resized(size.ws_row, size.ws_col)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  return {COLS, LINES};
}

void TerminalSession::GiveBack() {
  curs_set(1);
  endwin();
  WriteAll(output_fd_, cursor_default_);
  tcsetattr(output_fd_, TCSADRAIN, &saved_modes_);
}

void TerminalSession::Suspend() {
  if (!active_) return;
  GiveBack();
  StopUntilContinued();
  // The first update after endwin puts our modes, the keypad and the alternate screen back.
  clearok(curscr, TRUE);
  doupdate();
}

void TerminalSession::TakeBack() {
  if (!active_) return;
  reset_prog_mode();
  clearok(curscr, TRUE);
}

bool TerminalSession::StillThere() const {
  termios modes{};
  return active_ && tcgetattr(output_fd_, &modes) == 0;
}

void TerminalSession::Restore(bool touch_terminal) {
  if (!active_) return;
  active_ = false;
  DisarmCrashRestore();
  if (!touch_terminal) {
    // The terminal is gone: nothing may be written to it, not even by closing.
    RemoveTerminalSignals();
    return;
  }
  GiveBack();
  // Keys typed after the last one the program read, and any replies, stay out of the shell.
  tcflush(output_fd_, TCIFLUSH);
  RemoveTerminalSignals();
  delscreen(screen_);
  screen_ = nullptr;
  CloseFiles();
}

void TerminalSession::CloseFiles() {
  if (output_ != nullptr) {
    std::fclose(output_);
  } else {
    close(output_fd_);
  }
  if (input_ != nullptr) {
    std::fclose(input_);
  } else {
    close(input_fd_);
  }
  output_ = input_ = nullptr;
  output_fd_ = input_fd_ = -1;
}
