// SPDX-License-Identifier: MIT
#include "pty/pty_terminal.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>
#include <utility>

#include "console/utf8.h"
#include "pty/pty_child.h"
#include "pty/vterm_screen.h"

namespace {

// Runs a program on a pty of its own and keeps a libvterm screen of its output for tests to query
// and wait on. Start makes the pty and forks; Pump polls for output and for the child's end, Feed
// passes bytes to libvterm, and Reap keeps the exit status and the last modes. The WaitFor family
// repeats Pump until a condition holds, so the screen moves on only during such calls. The parent
// holds the slave open while the child runs, to read its modes and unread input, and Reap closes
// it. Columns and rows count from 1 here and from 0 in libvterm.
struct KeySequence {
  Key key;
  std::string_view bytes;
};

// Fixed bytes, whatever modes the program has set: the arrows keep their ESC [ form even in
// application cursor mode. The size is written out, so a new key needs a higher number too.
constexpr std::array<KeySequence, 18> kKeySequences = {{
    {Key::kEnter, "\r"},
    {Key::kEsc, "\x1b"},
    {Key::kTab, "\t"},
    {Key::kBackspace, "\x7f"},
    {Key::kUp, "\x1b[A"},
    {Key::kDown, "\x1b[B"},
    {Key::kLeft, "\x1b[D"},
    {Key::kRight, "\x1b[C"},
    {Key::kHome, "\x1b[H"},
    {Key::kEnd, "\x1b[F"},
    {Key::kPageUp, "\x1b[5~"},
    {Key::kPageDown, "\x1b[6~"},
    {Key::kInsert, "\x1b[2~"},
    {Key::kDelete, "\x1b[3~"},
    {Key::kF1, "\x1bOP"},
    {Key::kF10, "\x1b[21~"},
    {Key::kCtrlC, "\x03"},
    {Key::kCtrlS, "\x13"},
}};

// A 24-bit colour, which no palette index names.
[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

int PaletteIndex(const VTermColor& color, bool foreground) {
  // Asked first, because a default colour also carries an index or RGB value and would pass for a
  // chosen one.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    return kDefaultColor;
  }
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  // Packed as 0xRRGGBB: red 0x12, green 0x34 and blue 0x56 give 0x123456.
  return RgbColor((static_cast<std::uint32_t>(color.rgb.red) << 16) |
                  (static_cast<std::uint32_t>(color.rgb.green) << 8) | color.rgb.blue);
}

[[noreturn]] void Die(const char* what) { DieInChild("pty_terminal", what); }

// In the child: the pty's slave becomes the controlling terminal and standard streams, the
// signals are as a shell leaves them for a program it starts, then the program runs.
[[noreturn]] void BecomeProgram(int slave, const ExecPlan& plan) {
  // A child that still belonged to the parent's session could not take the slave as its
  // controlling terminal.
  if (setsid() < 0) Die("setsid");
  if (ioctl(slave, TIOCSCTTY, 0) < 0) Die("TIOCSCTTY");
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (dup2(slave, stream) < 0) Die("dup2");
  }
  // If the slave already was one of the three streams, closing it would take that stream away.
  if (slave > STDERR_FILENO) close(slave);
  ResetSignalsAsAShellDoes();
  // Done before the user changes, so the directory is entered with the parent's rights.
  if (chdir(plan.directory.c_str()) < 0) Die("chdir");
  if (plan.user) {
    // Groups, then gid, then uid: once setuid has given up root, the other two would be refused.
    if (setgroups(0, nullptr) < 0) Die("setgroups");
    if (setgid(plan.user->second) < 0) Die("setgid");
    if (setuid(plan.user->first) < 0) Die("setuid");
  }
  // No PATH search here: argv[0] has to be a path, and a relative one counts from plan.directory.
  execve(plan.argv[0], plan.argv.data(), plan.envp.data());
  Die(plan.argv[0]);
}

std::string Hex(unsigned long value) {
  // Enough for "0x", 16 digits and the closing zero, 19 characters in all.
  char text[24];
  std::snprintf(text, sizeof text, "%#lx", value);
  return text;
}

// What the terminal sends back to the program; nothing once the program is gone.
void WriteAnswer(int master, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(master, bytes.data(), bytes.size());
    if (written <= 0) return;  // the program is gone; nobody asks any more
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

// The user pointer given to OpenScreen is the PtyTerminal; libvterm calls these while Feed or a
// paste call is still running.
struct VtermCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto& terminal = *static_cast<PtyTerminal*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        terminal.cursor_visible_ = value->boolean != 0;
        break;
      case VTERM_PROP_ALTSCREEN:
        terminal.alternate_screen_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        // A shape that is neither underline nor bar counts as a block.
        terminal.cursor_shape_ =
            value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::kUnderline
            : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::kBar
                                                               : CursorShape::kBlock;
        break;
      default:
        break;
    }
    return 1;
  }

  // The terminal's answers to the program's queries go back to the program, as a terminal's do.
  static void Output(const char* bytes, std::size_t length, void* user) {
    auto& terminal = *static_cast<PtyTerminal*>(user);
    // Set only while PasteBracketed probes, so that its marks are looked at and do not reach the
    // program.
    if (terminal.captured_output_) {
      terminal.captured_output_->append(bytes, length);
      return;
    }
    // A reply that begins with ESC [ > answers the secondary device attributes query; the test's
    // own answer replaces it whole, so the program takes this for another kind of terminal.
    if (terminal.kind_answer_ && std::string_view(bytes, length).starts_with("\x1b[>")) {
      bytes = terminal.kind_answer_->data();
      length = terminal.kind_answer_->size();
    }
    WriteAnswer(terminal.master_, std::string_view(bytes, length));
  }

  static constexpr VTermScreenCallbacks kScreen = PropertiesOnly(SetTermProp);
};

ExecPlan MakeExecPlan(const ProgramRun& run) {
  ExecPlan plan = MakeExecPlan(run.arguments, run.environment, run.directory);
  if (run.user) {
    // Looked up before the fork, since getpwuid is not safe between fork and exec. A user without
    // a passwd entry gets a gid equal to the uid: 1234 gives 1234.
    const passwd* entry = getpwuid(*run.user);
    plan.user = {*run.user, entry != nullptr ? entry->pw_gid : *run.user};
  }
  return plan;
}

std::ostream& operator<<(std::ostream& out, CursorShape shape) {
  // Indexed by the enum's value, so the names must stay in the order of CursorShape.
  static constexpr std::array<const char*, 3> kNames = {"a block", "an underline", "a bar"};
  return out << kNames[static_cast<std::size_t>(shape)];
}

std::string_view KeyBytes(Key key) {
  // A linear search by key; the view returned points to string literals and stays valid.
  const auto* found = std::find_if(kKeySequences.begin(), kKeySequences.end(),
                                   [key](const KeySequence& entry) { return entry.key == key; });
  return found->bytes;
}

std::map<std::string, std::string> TerminalEnvironment() {
  // A fixed set, so that the locale and terminal type of whoever runs the tests do not reach the
  // program through it.
  return {
      {"TERM", "xterm-256color"},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"},
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
  };
}

std::string DescribeModes(const termios& modes) {
  std::ostringstream text;
  text << "iflag " << Hex(modes.c_iflag) << ", oflag " << Hex(modes.c_oflag) << ", cflag "
       << Hex(modes.c_cflag) << ", lflag " << Hex(modes.c_lflag) << ", line " << int{modes.c_line}
       << ", speeds " << cfgetispeed(&modes) << "/" << cfgetospeed(&modes) << ", cc";
  // Converted to int, because cc_t is a character type and would print as raw control characters.
  for (const cc_t control : modes.c_cc) text << " " << int{control};
  return text.str();
}

std::string Utf8(char32_t character) {
  std::string bytes;
  AppendUtf8(bytes, character);
  return bytes;
}

PtyTerminal::PtyTerminal(const ProgramRun& run) : columns_(run.columns), rows_(run.rows) {
  vterm_ = vterm_new(rows_, columns_);
  // Otherwise bold text in colours 0 to 7 would turn into the bright ones: bold colour 1 would be
  // reported as 9.
  vterm_state_set_bold_highbright(vterm_obtain_state(vterm_), 0);
  screen_ = OpenScreen(vterm_, VtermCallbacks::Output, VtermCallbacks::kScreen, this,
                       run.alternate_screen);
  // Last, because output can arrive as soon as the child runs and needs the screen and its
  // callbacks in place.
  Start(run);
}

PtyTerminal::~PtyTerminal() {
  if (running()) {
    kill(child_, SIGKILL);
    // After SIGKILL the blocking wait is short. Reap also closes the slave and sets it to -1, so
    // the loop below does not close it twice.
    Reap(true);
  }
  for (int descriptor : {master_, slave_, child_fd_}) {
    if (descriptor >= 0) close(descriptor);
  }
  vterm_free(vterm_);
}

void PtyTerminal::Start(const ProgramRun& run) {
  kind_answer_ = run.kind_answer;
  keyboard_flags_answer_ = run.keyboard_flags_answer;
  winsize size{};
  // Without a reported size the pty says 0 by 0, while libvterm still has the real rows and
  // columns.
  if (run.size_reported) {
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
  }
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) < 0) ThrowErrno("openpty");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // The child's standard streams survive exec all the same, because dup2 does not copy this flag.
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Before the fork, so that these are the modes the program finds and not ones it has set.
  if (tcgetattr(slave_, &modes_before_start_) < 0) ThrowErrno("tcgetattr");
  // Built here because it allocates memory, which the child must not do after the fork.
  const ExecPlan plan = MakeExecPlan(run);
  child_ = fork();
  if (child_ < 0) ThrowErrno("fork");
  if (child_ == 0) BecomeProgram(slave_, plan);
  // -1 on kernels without pidfds; Pump then looks for the end now and then.
  child_fd_ = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
}

void PtyTerminal::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // Unlike WriteAnswer this throws: a test that types at a program expects its keys to arrive.
    if (written <= 0) ThrowErrno("write to the terminal");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PtyTerminal::Press(Key key, int times) {
  for (int i = 0; i < times; ++i) Send(KeyBytes(key));
}

void PtyTerminal::Paste(std::string_view text) {
  // The marks go through libvterm and the text straight to the pty. The order holds because the
  // Output callback writes at once.
  StartPaste();
  Send(text);
  EndPaste();
}

void PtyTerminal::StartPaste() { vterm_keyboard_start_paste(vterm_); }

void PtyTerminal::EndPaste() { vterm_keyboard_end_paste(vterm_); }

// The marks go out only in bracketed-paste mode: an empty paste shows whether they do.
bool PtyTerminal::PasteBracketed() {
  // From here to the reset the Output callback stores the bytes instead of sending them.
  captured_output_.emplace();
  vterm_keyboard_start_paste(vterm_);
  vterm_keyboard_end_paste(vterm_);
  const bool marked = !captured_output_->empty();
  captured_output_.reset();
  return marked;
}

void PtyTerminal::Signal(int signal_number) {
  // The pid of a reaped child may already belong to another process.
  if (running()) kill(child_, signal_number);
}

void PtyTerminal::Resize(int columns, int rows) {
  // Cell checks its bounds against these, and Row takes its width from them.
  columns_ = columns;
  rows_ = rows;
  if (!ResizeScreen(vterm_, master_, columns, rows)) ThrowErrno("TIOCSWINSZ");
}

bool PtyTerminal::Pump(std::chrono::milliseconds timeout) {
  std::array<pollfd, 2> watched = {{{master_, POLLIN, 0}, {child_fd_, POLLIN, 0}}};
  const bool watch_child = running() && child_fd_ >= 0;
  // poll takes a negative timeout as forever, so one that has run out becomes 0.
  int wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0));
  // Without a pidfd nothing wakes poll when the child ends, so a wait of 1000 ms is cut to 20 and
  // the caller comes round again.
  if (running() && !watch_child) wait = std::min(wait, 20);
  const int ready = poll(watched.data(), watch_child ? 2 : 1, wait);
  if (ready < 0 && errno != EINTR) ThrowErrno("poll");
  bool read_any = false;
  // A hang-up is read as well, since the last bytes may still be waiting behind it.
  if (ready > 0 && (watched[0].revents & (POLLIN | POLLHUP)) != 0) {
    std::array<char, 4096> buffer;
    const ssize_t count = read(master_, buffer.data(), buffer.size());
    if (count > 0) {
      Feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
      read_any = true;
    }
  }
  // A readable pidfd means that the child has ended, so a blocking wait returns at once. Without
  // one this only asks, and a child still running changes nothing.
  if (running() && (!watch_child || (watched[1].revents & POLLIN) != 0)) Reap(watch_child);
  return read_any;
}

void PtyTerminal::Feed(std::string_view bytes) {
  constexpr std::string_view kKeyboardFlagsQuestion = "\x1b[?u";
  // A question cut between two reads is found too.
  const std::size_t look_from = received_.size() - std::min(received_.size(), std::size_t{3});
  received_.append(bytes);
  // Answered before libvterm reads on to the device attributes' question after it.
  if (keyboard_flags_answer_ &&
      received_.find(kKeyboardFlagsQuestion, look_from) != std::string::npos) {
    WriteAnswer(master_, *keyboard_flags_answer_);
  }
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

bool PtyTerminal::Drain() {
  // Pump with no timeout takes up to 4096 bytes a call, so this repeats until a call reads
  // nothing.
  bool read_any = false;
  while (Pump(std::chrono::milliseconds{0})) read_any = true;
  return read_any;
}

void PtyTerminal::Reap(bool wait) {
  int status = 0;
  // Without `wait`, a child that is still running gives 0 here, and the slave and the status stay
  // as they are.
  if (waitpid(child_, &status, wait ? 0 : WNOHANG) != child_) return;
  status_ = status;
  // The modes the program left, then the slave is closed: the kernel hands over every byte the
  // program wrote before reads of the master fail, so nothing of its last words is lost.
  termios modes{};
  tcgetattr(slave_, &modes);
  modes_at_exit_ = modes;
  close(slave_);
  slave_ = -1;
  std::array<char, 4096> buffer;
  ssize_t count = 0;
  // An interrupted read is tried again, so that a signal does not cut the last output short. Any
  // other failure is the end.
  while ((count = read(master_, buffer.data(), buffer.size())) > 0 ||
         (count < 0 && errno == EINTR)) {
    if (count > 0) Feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
  }
}

// Waits on the pidfd alone and reads nothing, to show whether the program can end while its output
// lies unread.
testing::AssertionResult PtyTerminal::WaitForExitUnread(std::chrono::milliseconds timeout) {
  if (running()) {
    pollfd ended{child_fd_, POLLIN, 0};
    if (poll(&ended, 1, static_cast<int>(timeout.count())) <= 0) {
      return testing::AssertionFailure() << "still running after " << timeout.count()
                                         << " ms, with " << UnreadBytes() << " bytes unread";
    }
    // The child has ended, so this does not block; it also brings the unread bytes to the screen.
    Reap(true);
  }
  return testing::AssertionSuccess();
}

int PtyTerminal::UnreadBytes() const {
  int unread = 0;
  // Counts what the program has written and the master has not read yet.
  ioctl(master_, FIONREAD, &unread);
  return unread;
}

int PtyTerminal::UnreadInput() const {
  int unread = 0;
  // Asked on the slave's side: keys sent that the program has not taken. After Reap there is no
  // slave and the answer is 0.
  if (slave_ >= 0) ioctl(slave_, FIONREAD, &unread);
  return unread;
}

testing::AssertionResult PtyTerminal::WaitFor(
    std::string_view what, const std::function<bool(const PtyTerminal&)>& condition,
    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // A screen is often written in several pieces back to back: the condition must still hold
    // once what has already arrived is read.
    if (condition(*this) && (!Drain() || condition(*this))) return testing::AssertionSuccess();
    // An ended program can add nothing once Drain comes back empty. If Drain did read something,
    // the loop goes on and tests the condition again.
    if (!running() && !Drain()) {
      return testing::AssertionFailure()
             << "the program ended (status " << exit_status() << ") without " << what << "\n"
             << Dump();
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Looked at after the condition, so a timeout of 0 still succeeds when the screen is right
    // already. Less than a whole millisecond left counts as none.
    if (left.count() <= 0) {
      return testing::AssertionFailure() << "timed out waiting for " << what << "\n" << Dump();
    }
    // Returns as soon as something arrives, so the time left is a ceiling and not a pause.
    Pump(left);
  }
}

testing::AssertionResult PtyTerminal::WaitForText(int row, std::string_view text,
                                                  std::chrono::milliseconds timeout) {
  std::ostringstream what;
  what << "\"" << text << "\" in row " << row;
  // The lambda may hold references to the arguments, because WaitFor calls it only before it
  // returns.
  return WaitFor(
      what.str(),
      [&](const PtyTerminal& terminal) {
        return terminal.Row(row).find(text) != std::string::npos;
      },
      timeout);
}

testing::AssertionResult PtyTerminal::WaitForCursor(int column, int row,
                                                    std::optional<CursorShape> shape,
                                                    std::chrono::milliseconds timeout) {
  std::ostringstream what;
  what << "the cursor visible at column " << column << ", row " << row;
  if (shape) what << " as " << *shape;
  return WaitFor(
      what.str(),
      [&](const PtyTerminal& terminal) {
        // All must hold at the same moment; without a shape, any shape will do.
        return terminal.cursor_visible() && terminal.cursor_column() == column &&
               terminal.cursor_row() == row && (!shape || terminal.cursor_shape() == *shape);
      },
      timeout);
}

testing::AssertionResult PtyTerminal::WaitForExit(std::chrono::milliseconds timeout) {
  return WaitFor(
      "the end of the program", [](const PtyTerminal& terminal) { return !terminal.running(); },
      timeout);
}

TerminalCell PtyTerminal::Cell(int column, int row) const {
  TerminalCell cell;
  // A place off the screen gives a default cell instead of asking libvterm for it.
  if (column < 1 || column > columns_ || row < 1 || row > rows_) return cell;
  VTermScreenCell shown{};
  // Column 80 of row 25 is position {24, 79} in libvterm.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &shown);
  const char32_t character = shown.chars[0];
  // libvterm marks the right half of a wide character with a value above the last code point. It
  // becomes a space, as an empty cell does, so each column yields one character.
  cell.character = character == 0 || character > 0x10FFFF ? U' ' : character;
  cell.foreground = PaletteIndex(shown.fg, true);
  cell.background = PaletteIndex(shown.bg, false);
  cell.bold = shown.attrs.bold != 0;
  cell.reverse = shown.attrs.reverse != 0;
  cell.blink = shown.attrs.blink != 0;
  return cell;
}

std::string PtyTerminal::Text(int column, int row, int width) const {
  std::string text;
  // The width counts columns; the UTF-8 result can be longer in bytes.
  for (int at = column; at < column + width; ++at) text += Utf8(Cell(at, row).character);
  return text;
}

std::string PtyTerminal::Row(int row) const { return Text(1, row, columns_); }

std::string PtyTerminal::TrimmedRow(int row) const {
  std::string text = Row(row);
  // In a row of blanks nothing is found, and npos + 1 wraps to 0, so the whole row is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int PtyTerminal::cursor_column() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  // libvterm counts from 0: its column 0 is column 1 here.
  return position.col + 1;
}

int PtyTerminal::cursor_row() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

std::string PtyTerminal::Dump() const {
  std::ostringstream text;
  text << "screen " << columns_ << "x" << rows_ << ", cursor at column " << cursor_column()
       << ", row " << cursor_row() << (cursor_visible_ ? ", visible, " : ", hidden, ")
       << cursor_shape_ << (alternate_screen_ ? ", alternate screen" : ", main screen")
       << (running() ? ", program running" : ", program ended with status ");
  if (!running()) text << exit_status();
  text << "\n";
  for (int row = 1; row <= rows_; ++row) {
    char number[16];
    // Padded to two places, so that rows 1 and 25 line up in a failure message.
    std::snprintf(number, sizeof number, "%2d|", row);
    text << number << Row(row) << "|\n";
  }
  return text.str();
}

int PtyTerminal::exit_status() const {
  if (!status_) return -1;
  if (WIFEXITED(*status_)) return WEXITSTATUS(*status_);
  // Counted as a shell does: SIGKILL, 9, gives 137 and SIGTERM, 15, gives 143. -1 means that no
  // status has been collected yet.
  if (WIFSIGNALED(*status_)) return 128 + WTERMSIG(*status_);
  return -1;
}

termios PtyTerminal::ModesNow() const {
  // Reap has closed the slave by then, so the modes it saved just before are the answer.
  if (!running()) return modes_at_exit_;
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}
