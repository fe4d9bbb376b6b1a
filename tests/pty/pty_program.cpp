// SPDX-License-Identifier: MIT
#include "pty/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "console/utf8.h"
#include "pty/pty_child.h"
#include "pty/vterm_screen.h"

namespace {

// Starts a program on a fresh pty, times what it writes and keeps a libvterm screen of it. Bytes
// pass from ReadSome, which holds to the modem's pace, through Show into libvterm; replies and
// encoded keys collect in outgoing_ through a callback, and Flush sends the replies back. The
// screen moves on only while one of the reading loops runs, so a caller reads first and looks at
// cells or the cursor afterwards. ended_ means that the terminal gave its last byte, reaped_ that
// the child was waited for, and the two are set independently.
[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

[[noreturn]] void Die(const char* what) { DieInChild("pty_program", what); }

// Only what a form program needs, so that no setting of the person running the benchmark
// (a dialogrc, a locale, an ESCDELAY) changes what is measured.
ExecPlan MakeExecPlan(const Launch& launch) {
  // The leading :: reaches the shared three-argument function, which this overload would otherwise
  // hide.
  return ::MakeExecPlan(launch.arguments,
                        {{"TERM", launch.term},
                         {"LANG", "C.UTF-8"},
                         {"LC_ALL", "C.UTF-8"},
                         {"PATH", "/usr/local/bin:/usr/bin:/bin"},
                         {"HOME", launch.directory.string()}},
                        launch.directory);
}

[[noreturn]] void BecomeProgram(const ExecPlan& plan) {
  ResetSignalsAsAShellDoes();
  if (chdir(plan.directory.c_str()) < 0) Die("chdir");
  // execvpe searches the PATH of the calling process, not the one in plan.envp. It returns only on
  // failure, so the next line runs with its errno.
  execvpe(plan.argv[0], plan.argv.data(), plan.envp.data());
  Die(plan.argv[0]);
}

}  // namespace

// libvterm takes plain C function pointers, so these are static and find their PtyProgram through
// the user pointer handed to OpenScreen.
struct ScreenCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<PtyProgram*>(user)->cursor_visible_ = value->boolean != 0;
    }
    return 1;
  }
  static void Output(const char* bytes, std::size_t length, void* user) {
    // Only collected here, because libvterm is in the middle of a call; Flush sends it, or
    // KeyBytes and PasteWhileReading take it out.
    static_cast<PtyProgram*>(user)->outgoing_.append(bytes, length);
  }
  static constexpr VTermScreenCallbacks kScreen = PropertiesOnly(SetTermProp);
};

PtyProgram::PtyProgram(const Launch& launch)
    : rows_(launch.rows), columns_(launch.columns), bits_per_second_(launch.bits_per_second) {
  vterm_ = vterm_new(rows_, columns_);
  screen_ = OpenScreen(vterm_, ScreenCallbacks::Output, ScreenCallbacks::kScreen, this);

  const ExecPlan plan = MakeExecPlan(launch);
  // The size goes in with forkpty, so the program finds the right one at its very first query.
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  started_ = Clock::now();
  child_ = forkpty(&master_, nullptr, nullptr, &size);
  if (child_ < 0) ThrowErrno("forkpty");
  if (child_ == 0) BecomeProgram(plan);
  // Without this flag a program started later would inherit the master and keep this terminal from
  // hanging up.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // ReadSome reads until EAGAIN; on a blocking master its last read would hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
  // Once Stop has reaped the child its pid may be reused, so it must not be signalled again.
  if (!reaped_) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vterm_);
}

// A modem's pace: 10 bits a byte (start, eight data bits, stop). A line that was idle saves up
// no more than the one byte it is sending now.
std::size_t PtyProgram::Allowance() {
  if (bits_per_second_ <= 0) return SIZE_MAX;
  const Clock::time_point now = Clock::now();
  // At 9600 bits a second a byte takes about 1.04 ms. After 50 ms of idling line_free_at_ is
  // pulled up to 1.04 ms ago, so the division below gives 1 byte and not 48.
  line_free_at_ = std::max(line_free_at_, now - ByteTime());
  return static_cast<std::size_t>((now - line_free_at_) / ByteTime());
}

Clock::duration PtyProgram::UntilNextByte() const {
  if (bits_per_second_ <= 0) return Clock::duration::zero();
  // This is the moment when the division in Allowance reaches 1; if it has passed already, the
  // wait is zero.
  return std::max(line_free_at_ + ByteTime() - Clock::now(), Clock::duration::zero());
}

// Divides by the rate, so callers first make sure that there is a limit. 2400 bits a second give
// 10 / 2400 s, about 4.17 ms a byte.
Clock::duration PtyProgram::ByteTime() const {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(10.0 / bits_per_second_));
}

bool PtyProgram::ReadSome(std::string& into) {
  std::array<char, 65536> buffer{};
  for (;;) {
    const std::size_t allowed = std::min(Allowance(), buffer.size());
    // True means only that the terminal is still open; `into` may have gained nothing, because of
    // the pace or because nothing had arrived.
    if (allowed == 0) return true;
    const ssize_t count = read(master_, buffer.data(), allowed);
    if (count > 0) {
      into.append(buffer.data(), static_cast<std::size_t>(count));
      // Each byte read uses up its time on the line: 10 bytes at 9600 bits a second move this on
      // by about 10.4 ms. As count is at most the allowance, it does not pass the present.
      if (bits_per_second_ > 0) line_free_at_ += count * ByteTime();
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return true;
    ended_ = true;  // EIO: no process holds the terminal any more
    return false;
  }
}

Answer PtyProgram::ReadAnswer(Clock::duration settle, Clock::duration patience) {
  Answer answer;
  const Clock::time_point asked = Clock::now();
  while (!ended_) {
    // Patience counts from the question, settle from the latest read. With 1 s and 20 ms, a first
    // byte after 300 ms moves the deadline from 1000 ms to 320 ms.
    const Clock::time_point deadline = answer.empty() ? asked + patience : answer.last + settle;
    const auto wait =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    // A wait of exactly zero still polls once, so bytes that are already there are picked up.
    if (wait.count() < 0) break;
    if (Allowance() == 0) {  // the line is busy: nothing more can arrive before its next byte
      std::this_thread::sleep_for(std::min<Clock::duration>(UntilNextByte(), wait));
      continue;
    }
    pollfd watched{master_, POLLIN, 0};
    // ppoll keeps the microseconds that poll would round away: 1500250 µs become 1 s and 500250000
    // ns.
    const timespec timeout{.tv_sec = static_cast<time_t>(wait.count() / 1000000),
                           .tv_nsec = static_cast<long>(wait.count() % 1000000) * 1000};
    const int ready = ppoll(&watched, 1, &timeout, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) ThrowErrno("poll");
    if (ready == 0) break;
    const std::size_t before = answer.bytes.size();
    ReadSome(answer.bytes);
    // Nothing was added when the read met the end; ended_ then stops the loop.
    if (answer.bytes.size() == before) continue;
    // Shown as it comes, so that the terminal answers a question at once, as a real one does.
    Show(std::string_view(answer.bytes).substr(before));
    const Clock::time_point now = Clock::now();
    // The first read has no earlier one to measure a gap from.
    if (before == 0) {
      answer.first = now;
    } else if (now - answer.last > answer.largest_gap) {
      answer.largest_gap = now - answer.last;
    }
    answer.last = now;
  }
  return answer;
}

std::string PtyProgram::ReadFor(Clock::time_point end) {
  std::string bytes;
  for (Clock::time_point now = Clock::now(); now < end && !ended_; now = Clock::now()) {
    if (Allowance() == 0) {
      std::this_thread::sleep_for(std::min<Clock::duration>(UntilNextByte(), end - now));
      continue;
    }
    pollfd watched{master_, POLLIN, 0};
    // Rounded up, because 0.4 ms cut to 0 would make poll return at once and the loop spin until
    // `end`.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
    const std::size_t before = bytes.size();
    ReadSome(bytes);
    Show(std::string_view(bytes).substr(before));
  }
  return bytes;
}

std::vector<Answer> PtyProgram::ReadUntil(Clock::time_point end, Clock::duration settle) {
  std::vector<Answer> answers;
  while (!ended_ && Clock::now() < end) {
    // The time left serves as patience only. An answer that has begun is read until it goes quiet,
    // even past `end`.
    Answer answer = ReadAnswer(settle, end - Clock::now());
    if (!answer.empty()) answers.push_back(std::move(answer));
  }
  return answers;
}

void PtyProgram::Show(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vterm_, bytes.data(), bytes.size());
  Flush();
}

void PtyProgram::Flush() {
  if (!outgoing_.empty()) Send(outgoing_);
  // Cleared after Send has returned, since Send reads through a view of this very string.
  outgoing_.clear();
}

std::string PtyProgram::KeyBytes(const UserKey& key) {
  // Replies still waiting go out first, so that outgoing_ then holds this key's bytes and nothing
  // else.
  Flush();
  if (!key.pasted.empty()) {
    vterm_keyboard_start_paste(vterm_);
    // The callback appends the opening mark before this text and the closing mark after it, if the
    // program asked for marks at all.
    outgoing_ += key.pasted;
    vterm_keyboard_end_paste(vterm_);
  } else if (key.character != 0) {
    vterm_keyboard_unichar(vterm_, static_cast<std::uint32_t>(key.character), VTERM_MOD_NONE);
  } else {
    vterm_keyboard_key(vterm_, static_cast<VTermKey>(key.named_key), VTERM_MOD_NONE);
  }
  std::string bytes;
  // Taken out rather than copied, or the next Flush would type the key; sending it is left to the
  // caller.
  bytes.swap(outgoing_);
  return bytes;
}

Clock::time_point PtyProgram::Send(std::string_view bytes) {
  const Clock::time_point now = Clock::now();
  while (!bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    // EAGAIN means that the pty takes no more input at the moment; the same bytes are tried again.
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) ThrowErrno("write to the terminal");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return now;
}

// For text longer than the pty takes at once: a program that echoes while it reads could otherwise
// block on its own output and stop reading.
std::vector<Clock::time_point> PtyProgram::PasteWhileReading(std::string_view text) {
  Flush();
  vterm_keyboard_start_paste(vterm_);
  std::string bytes;
  bytes.swap(outgoing_);
  bytes += text;
  vterm_keyboard_end_paste(vterm_);
  bytes += outgoing_;
  outgoing_.clear();
  std::vector<Clock::time_point> outputs;
  std::string_view rest = bytes;
  while (!rest.empty() && !ended_) {
    std::array<pollfd, 1> watched = {pollfd{master_, POLLIN | POLLOUT, 0}};
    // The timeout fails nothing; it only brings the loop round to look at ended_ again.
    if (poll(watched.data(), watched.size(), 1000) < 0 && errno != EINTR) ThrowErrno("poll");
    if ((watched[0].revents & POLLIN) != 0) {
      std::string shown;
      ReadSome(shown);
      if (!shown.empty()) outputs.push_back(Clock::now());
      Show(shown);
    }
    if ((watched[0].revents & POLLOUT) == 0) continue;
    // At most 4096 bytes a round, so that reading gets its turn between writes. A write that fails
    // leaves `rest` as it is for the next round.
    const ssize_t written = write(master_, rest.data(), std::min<std::size_t>(rest.size(), 4096));
    if (written > 0) rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return outputs;
}

void PtyProgram::Resize(int columns, int rows) {
  // ScreenText walks the screen by these two, so they must follow the size given to libvterm.
  rows_ = rows;
  columns_ = columns;
  if (!ResizeScreen(vterm_, master_, columns, rows)) ThrowErrno("TIOCSWINSZ");
}

VTermScreenCell PtyProgram::CellAt(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  return cell;
}

VTermValue PtyProgram::PenAttribute(VTermAttr attribute) const {
  VTermValue value{};
  vterm_state_get_penattr(vterm_obtain_state(vterm_), attribute, &value);
  return value;
}

VTermPos PtyProgram::CursorPosition() const {
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
  return cursor;
}

std::string PtyProgram::ScreenText() const {
  std::string text;
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      if (cell.width == 0) continue;  // the right half of a wide character
      // An untouched cell holds 0 and becomes a space, which keeps later text in its column.
      // Combining marks after the first code point are left out.
      AppendUtf8(text, cell.chars[0] != 0 ? cell.chars[0] : U' ');
    }
    text += '\n';
  }
  return text;
}

std::int64_t PtyProgram::CpuNanoseconds() const {
  std::ifstream schedstat("/proc/" + std::to_string(child_) + "/schedstat");
  std::int64_t on_cpu = -1;
  // The first field is the time spent on a CPU, in nanoseconds. After the child is reaped the file
  // is gone and the result is -1.
  if (!(schedstat >> on_cpu)) return -1;
  return on_cpu;
}

long PtyProgram::PeakKib() const {
  std::ifstream status("/proc/" + std::to_string(child_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The 6 skips "VmHWM:"; strtol passes over the blanks and stops before the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

ProcessMemory PtyProgram::Memory() const {
  ProcessMemory memory{.rss_kib = NAN, .pss_kib = NAN, .private_dirty_kib = NAN};
  std::ifstream rollup("/proc/" + std::to_string(child_) + "/smaps_rollup");
  const std::pair<std::string_view, double*> fields[] = {
      {"Rss:", &memory.rss_kib},
      {"Pss:", &memory.pss_kib},
      {"Private_Dirty:", &memory.private_dirty_kib}};
  std::string line;
  while (std::getline(rollup, line)) {
    for (const auto& [name, value] : fields) {
      // The colon in each name matters: "Pss:" does not match a line such as "Pss_Dirty:". A field
      // that is not found stays NAN.
      if (line.starts_with(name)) *value = std::strtod(line.c_str() + name.size(), nullptr);
    }
  }
  return memory;
}

void PtyProgram::Stop() {
  if (reaped_) return;
  kill(child_, SIGTERM);
  // Whatever it writes on the way out is read, so that it never waits on a full terminal.
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    // Reaping is tried before each read, so a program that ends promptly costs no more than a
    // short round.
    if (waitpid(child_, nullptr, WNOHANG) == child_) break;
    if (Clock::now() > give_up) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
      break;
    }
    ReadAnswer(std::chrono::milliseconds(5), std::chrono::milliseconds(5));
  }
  // Tells the destructor, and a second Stop, to leave this pid alone.
  reaped_ = true;
}

std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    // Where char is signed, byte 0xC3 would be negative, pass for a control and print as more than
    // two digits.
    const auto code = static_cast<unsigned char>(byte);
    if (code == 0x1B) {
      text += "\\e";
    } else if (code < 0x20 || code > 0x7E || code == '\\') {
      std::array<char, 8> hex{};
      std::snprintf(hex.data(), hex.size(), "\\x%02X", code);
      text += hex.data();
    } else {
      text += byte;
    }
  }
  return text;
}
