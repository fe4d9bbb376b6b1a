#include "platform/terminal/terminal_backend.h"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/console/cp866.h"
#include "platform/input/terminal_input.h"
#include "platform/terminal/final_words.h"
#include "platform/terminal/terminal_colors.h"
#include "platform/terminal/terminal_layout.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminfo.h"

namespace {

constexpr std::size_t kCellCount = std::size_t{kScreenColumns} * kScreenRows;
constexpr std::size_t kAnsiColors = 16;

// ncurses colour pairs, made the first time a foreground and background are drawn together.
class ColorPairs {
 public:
  short PairFor(int foreground, int background) {
    if (foreground < 0 || background < 0) return 0;
    auto& pair = pairs_[static_cast<std::size_t>(foreground) * kAnsiColors +
                        static_cast<std::size_t>(background)];
    if (pair == 0 && next_ < COLOR_PAIRS && next_ < SHRT_MAX) {
      if (init_pair(next_, static_cast<short>(foreground), static_cast<short>(background)) == OK) {
        pair = next_++;
      }
    }
    return pair;
  }

 private:
  std::array<short, kAnsiColors * kAnsiColors> pairs_{};
  short next_ = 1;
};

attr_t AttributesOf(const TerminalStyle& style) {
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.reverse) attributes |= A_REVERSE;
  if (style.blink) attributes |= A_BLINK;
  return attributes;
}

}  // namespace

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(std::unique_ptr<TerminalSession> session, const TerminalTexts& texts)
      : session_(std::move(session)),
        texts_(texts),
        depth_(session_->Depth()),
        input_(KeyMap::Build(TerminfoKeyStrings()), EscDelayFrom(std::getenv("ESCDELAY"))) {}

  void Show(const Screen& screen) override;
  InputEvent PollKeys(KeyQueue& keys) override;
  void WaitForInput(std::optional<std::chrono::milliseconds> timeout) override;
  TimeOfDay Now() override;
  bool IsMonochrome() override { return depth_ == ColorDepth::kMonochrome; }
  void Bell() override {
    if (session_) beep();
  }
  void Finish(const Ending& ending, const Screen& screen) override;

 private:
  void ForgetShown();
  void Relayout();
  void DrawCell(int index, const Cell& cell);
  void ShowNotice();
  void ShowCursor(const Screen& screen);
  InputEvent HandleSignals();
  bool ReadTerminal();

  std::unique_ptr<TerminalSession> session_;  // null once finished
  TerminalTexts texts_;
  ColorDepth depth_;
  TerminalInput input_;
  ColorPairs pairs_;
  TerminalLayout layout_;
  bool layout_stale_ = true;
  bool shown_valid_ = false;
  bool notice_shown_ = false;
  std::array<Cell, kCellCount> shown_{};
  std::optional<CursorShape> shown_shape_;
};

// After a resize, a resume or a stop, the terminal may show anything: draw it all again.
void TerminalBackend::ForgetShown() {
  layout_stale_ = true;
  shown_valid_ = false;
  shown_shape_.reset();
}

void TerminalBackend::Relayout() {
  const TerminalSize size = session_->Resize();
  layout_ = LayoutFor(size.columns, size.rows, texts_);
  layout_stale_ = false;
  shown_valid_ = false;
  notice_shown_ = false;
  werase(stdscr);
  clearok(curscr, TRUE);
}

void TerminalBackend::DrawCell(int index, const Cell& cell) {
  const TerminalStyle style = StyleFor(cell.attribute, depth_);
  const wchar_t glyph[2] = {static_cast<wchar_t>(kCp866Glyphs[cell.character]), L'\0'};
  cchar_t drawn;
  setcchar(&drawn, glyph, AttributesOf(style), pairs_.PairFor(style.foreground, style.background),
           nullptr);
  mvwadd_wch(stdscr, layout_.top + index / kScreenColumns, layout_.left + index % kScreenColumns,
             &drawn);
}

void TerminalBackend::ShowNotice() {
  curs_set(0);
  shown_shape_ = CursorShape::kHidden;
  if (notice_shown_) return;
  werase(stdscr);
  mvwaddstr(stdscr, 0, 0, layout_.notice.c_str());
  wnoutrefresh(stdscr);
  doupdate();
  notice_shown_ = true;
}

// Visibility goes out with the update; the shape is a sequence of its own after it.
void TerminalBackend::ShowCursor(const Screen& screen) {
  const CursorShape shape = ShapeOf(screen);
  if (shape == CursorShape::kHidden) {
    curs_set(0);
    leaveok(stdscr, TRUE);
  } else {
    curs_set(1);
    leaveok(stdscr, FALSE);
    wmove(stdscr, layout_.top + screen.cursor_y, layout_.left + screen.cursor_x);
  }
  wnoutrefresh(stdscr);
  doupdate();
  if (shape != shown_shape_) session_->SetCursorShape(shape);
  shown_shape_ = shape;
}

void TerminalBackend::Show(const Screen& screen) {
  if (!session_) return;
  if (layout_stale_) Relayout();
  if (!layout_.fits) {
    ShowNotice();
    return;
  }
  for (std::size_t index = 0; index < kCellCount; ++index) {
    if (shown_valid_ && shown_[index] == screen.cells[index]) continue;
    DrawCell(static_cast<int>(index), screen.cells[index]);
  }
  shown_ = screen.cells;
  shown_valid_ = true;
  ShowCursor(screen);
}

// Signals take effect here, at the key wait, never in the middle of a file write.
InputEvent TerminalBackend::HandleSignals() {
  DrainWakeUps();
  if (TakeTerminalSignal(TerminalSignal::kHangup)) return InputEvent::kHangup;
  if (TakeTerminalSignal(TerminalSignal::kTerminate)) return InputEvent::kTerminate;
  if (TakeTerminalSignal(TerminalSignal::kInterrupt)) return InputEvent::kBreak;
  if (TakeTerminalSignal(TerminalSignal::kSuspend)) {
    // Keys typed before Ctrl-Z belong to the form, not to the shell that gets the terminal.
    ReadTerminal();
    session_->Suspend();
    ForgetShown();
  }
  if (TakeTerminalSignal(TerminalSignal::kContinue)) {
    session_->TakeBack();
    ForgetShown();
  }
  if (TakeTerminalSignal(TerminalSignal::kResize)) ForgetShown();
  return InputEvent::kNone;
}

// False when the terminal has gone away.
bool TerminalBackend::ReadTerminal() {
  std::array<std::uint8_t, TerminalInput::kCapacity> bytes;
  while (input_.Room() > 0) {
    const auto got = read(session_->InputFd(), bytes.data(), input_.Room());
    if (got > 0) {
      input_.Feed(std::span(bytes.data(), static_cast<std::size_t>(got)),
                  TerminalInput::Clock::now());
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

InputEvent TerminalBackend::PollKeys(KeyQueue& keys) {
  if (!session_) return InputEvent::kNone;
  if (const InputEvent event = HandleSignals(); event != InputEvent::kNone) return event;
  if (!ReadTerminal()) return InputEvent::kHangup;
  if (input_.Decode(keys, TerminalInput::Clock::now())) return InputEvent::kBreak;
  return InputEvent::kNone;
}

void TerminalBackend::WaitForInput(std::optional<std::chrono::milliseconds> timeout) {
  if (!session_) return;
  // The Esc timer may need a wake-up sooner than the caller asked for.
  if (const auto decide = input_.TimeToDecide(TerminalInput::Clock::now())) {
    timeout = timeout ? std::min(*timeout, *decide) : *decide;
  }
  const int poll_timeout = timeout ? static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
                                         timeout->count(), 0, INT_MAX))
                                   : -1;
  std::array<pollfd, 2> waited = {pollfd{session_->InputFd(), POLLIN, 0},
                                  pollfd{WakeUpFd(), POLLIN, 0}};
  poll(waited.data(), waited.size(), poll_timeout);
}

TimeOfDay TerminalBackend::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return {static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
          static_cast<std::uint16_t>(local.tm_sec),
          static_cast<std::uint16_t>(now.tv_nsec / 10'000'000)};
}

void TerminalBackend::Finish(const Ending& ending, const Screen& screen) {
  if (session_) {
    // A hangup signal need not mean the terminal is gone (kill -HUP): then it is restored too.
    const bool touch_terminal = ending.touch_terminal || session_->StillThere();
    if (touch_terminal) Show(screen);
    session_->Restore(touch_terminal);
    session_.reset();
  }
  // The terminal's colours stand for standard output's only when that is a terminal too.
  const ColorDepth words_depth = isatty(STDOUT_FILENO) ? depth_ : ColorDepth::kMonochrome;
  const std::string text = FinalWordsText(
      ending.words, ForegroundSgr(ending.attribute, words_depth), WordsCharset::kLocale);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  // Only after the report, which stays alone on standard output.
  std::fputs(ending.diagnostic.c_str(), stderr);
}

std::unique_ptr<Backend> OpenTerminalBackend(const TerminalTexts& texts, std::string& error) {
  auto session = TerminalSession::Open(texts, error);
  if (!session) return nullptr;
  return std::make_unique<TerminalBackend>(std::move(session), texts);
}
