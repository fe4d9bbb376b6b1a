// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_backend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/input/terminal_input.h"
#include "platform/terminal/description/glyph_table.h"
#include "platform/terminal/description/locale_charset.h"
#include "platform/terminal/description/terminal_colors.h"
#include "platform/terminal/description/terminfo.h"
#include "platform/terminal/frame/final_words.h"
#include "platform/terminal/frame/frame_pacing.h"
#include "platform/terminal/frame/frame_renderer.h"
#include "platform/terminal/frame/size_notice.h"
#include "platform/terminal/session/terminal_session.h"
#include "platform/terminal/session/terminal_signals.h"

namespace {

// The terminal's strings for the keys the decoder knows, and typed text in the character set the
// screen is shown in.
KeyMap TerminalKeyMap(const TerminalNeeds& needs) {
  KeyMap map = KeyMap::Build(TerminfoKeyStrings(KeyMap::TerminfoNames()));
  if (needs.normal_cursor_keys) map.ReadSs3ArrowsAsCtrl();
  if (const auto charset = LocaleSingleByteCharset()) map.UseSingleByteCharset(*charset);
  return map;
}

// A clock of a few milliseconds' grain that is cheap enough to read at every key of a paste.
std::chrono::milliseconds CoarseNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::nanoseconds(now.tv_nsec));
}

// `screen` as a terminal that may keep F10 shows it: the line naming F10 names Ctrl+S too.
Screen WithCtrlSNamed(const Screen& screen, const F10Line& line) {
  const std::size_t start =
      static_cast<std::size_t>((line.row - 1) * kScreenColumns + line.column - 1);
  const auto holds = [&](std::string_view text) {
    return line.row >= 1 && line.row <= kScreenRows && line.column >= 1 &&
           start + text.size() <= static_cast<std::size_t>(line.row * kScreenColumns) &&
           std::equal(text.begin(), text.end(),
                      screen.cells.begin() + static_cast<std::ptrdiff_t>(start),
                      [](char byte, const Cell& cell) {
                        return static_cast<std::uint8_t>(byte) == cell.character;
                      });
  };
  if (line.usual.empty() || line.usual.size() != line.naming_ctrl_s.size() || !holds(line.usual)) {
    return screen;
  }
  Screen shown = screen;
  for (std::size_t at = 0; at < line.naming_ctrl_s.size(); ++at) {
    shown.cells[start + at].character = static_cast<std::uint8_t>(line.naming_ctrl_s[at]);
  }
  return shown;
}

}  // namespace

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(std::unique_ptr<TerminalSession> session, const TerminalTexts& texts,
                  GlyphTable glyphs)
      : session_(std::move(session)),
        texts_(texts),
        depth_(session_->Depth()),
        needs_(session_->Needs()),
        input_(TerminalKeyMap(needs_), EscDelayFrom(std::getenv("ESCDELAY")),
               session_->TypedSignals()),
        renderer_(session_->Caps(), depth_, std::move(glyphs)),
        words_colors_(WordsColorsFor(session_->Caps(), depth_)) {
    if (needs_ != TerminalNeeds{}) renderer_.UseCursorLook(session_->Cursor(), needs_);
    session_->Output().WatchKeys(session_->InputFd(), [this](std::span<const std::uint8_t> bytes) {
      WatchBreaksWhileDraining(bytes);
    });
    answers_asked_ = FramePacing::Clock::now();
    pacing_.Start(session_->RepeatAsked(), answers_asked_);
    input_.AwaitAnswers(session_->AnswersAsked());
  }
  // The session reads keys into input_ while it waits for the terminal to take its last bytes,
  // so it goes first.
  ~TerminalBackend() override { session_.reset(); }
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void Show(const Screen& screen) override;
  InputEvent PollKeys(KeyQueue& keys) override;
  void WaitForInput(std::optional<std::chrono::milliseconds> timeout) override;
  bool ShowingDue() override;
  void SkipPastedLine() override { input_.SkipPastedLine(); }
  TimeOfDay Now() override;
  bool IsMonochrome() override { return depth_ == ColorDepth::kMonochrome; }
  void Bell() override {
    if (session_) session_->Output().Send(session_->Caps().bel);
  }
  int Finish(const Ending& ending, const Screen& screen) override;

 private:
  void Relayout();
  bool PlaceWindow(const Screen& screen);
  void Draw();
  InputEvent HandleSignals();
  InputEvent PopEnding();
  InputEvent NoteEnding(InputEvent event);
  bool ReadTerminal();
  InputEvent RaiseTypedSignal(TypedSignal typed_signal);
  void WatchBreaksWhileDraining(std::span<const std::uint8_t> bytes);
  void ApplyAnswers();
  void GiveUpLateAnswers();
  void UseNeeds();
  void AwaitLastAnswer();

  std::unique_ptr<TerminalSession> session_;  // null once finished
  TerminalTexts texts_;
  ColorDepth depth_;
  TerminalNeeds needs_;  // of the terminal as known so far
  TerminalInput input_;
  FrameRenderer renderer_;
  WordsColors words_colors_;
  FramePacing pacing_;
  FramePacing::Clock::time_point answers_asked_;
  GridSize size_;
  bool layout_stale_ = true;
  ScreenWindow window_;
  bool window_placed_ = false;     // the renderer knows window_ for the present size
  bool notice_shown_ = false;      // drawn for the present size
  bool notice_on_screen_ = false;  // since the notice was drawn, the form has not been
  bool ended_by_signal_ = false;
  Screen latest_{};  // the screen to show once the terminal has taken the last update
  bool latest_drawn_ = true;
  std::string update_;  // one update's bytes, kept to spare an allocation per frame
  std::chrono::milliseconds last_drawn_{};  // on the coarse clock
  time_t local_second_ = -1;                // the second local_ was worked out for
  tm local_{};
};

// After a resize, a resume or a stop, the terminal may show anything: draw it all again.
void TerminalBackend::Relayout() {
  size_ = session_->Size();
  // Leaving moves the cursor to the last row, which the size may have moved.
  session_->RearmRestore();
  layout_stale_ = false;
  window_placed_ = false;
  notice_shown_ = false;
}

// The window step: which part of the screen the terminal shows, and where. A window that moved
// shows other cells in every place, so the renderer draws them all again. False while the
// terminal is too small for the form.
bool TerminalBackend::PlaceWindow(const Screen& screen) {
  const ScreenWindow window = WindowFor(kScreenSize, size_, FocusOf(screen), window_);
  if (window != window_ || !window_placed_) renderer_.Forget(PlacementOf(window, size_));
  window_ = window;
  window_placed_ = true;
  return window.usable;
}

void TerminalBackend::Draw() {
  // The first screen waits for the repeat probe's answer, briefly, and draws with REP only where
  // the answer proved it.
  if (pacing_.HeldBy(FramePacing::Clock::now()) != FramePacing::Hold::kNone) return;
  latest_drawn_ = true;
  if (layout_stale_) Relayout();
  pacing_.Drawn();
  last_drawn_ = CoarseNow();
  update_.clear();
  if (!PlaceWindow(latest_)) {
    if (notice_shown_) return;
    renderer_.RenderNotice(WrapNotice(texts_.too_small(size_, kMinimumWindow), size_), update_);
    notice_shown_ = true;
    notice_on_screen_ = true;
  } else {
    renderer_.RenderWithDrawnCursor(
        needs_.names_ctrl_s ? WithCtrlSNamed(latest_, texts_.help_line) : latest_, update_);
    notice_on_screen_ = false;
  }
  if (!update_.empty()) session_->Output().Send(update_);
}

// A terminal that has not taken the last update gets the newest screen once it has, so that
// updates never pile up.
void TerminalBackend::Show(const Screen& screen) {
  if (!session_) return;
  latest_ = screen;
  latest_drawn_ = false;
  // While a long paste is read no wait lets the queue go out, so it is offered here.
  if (session_->Output().Pending()) session_->Output().Flush();
  if (!session_->Output().Busy()) Draw();
}

// Often enough for a paste to be seen filling the fields, and for the clock to tick meanwhile.
bool TerminalBackend::ShowingDue() {
  constexpr std::chrono::milliseconds kWhileReading{50};
  return session_ && CoarseNow() - last_drawn_ >= kWhileReading;
}

// Signals take effect here, at the key wait, never in the middle of a file write.
InputEvent TerminalBackend::HandleSignals() {
  if (const InputEvent ending = PopEnding(); ending != InputEvent::kNone) return ending;
  if (PopTerminalSignal(TerminalSignal::kSuspend)) {
    // Keys typed before Ctrl-Z belong to the form, not to the shell that gets the terminal.
    ReadTerminal();
    session_->Suspend();
    layout_stale_ = true;
    // A job killed while stopped (`kill %1`) gets its SIGTERM with the SIGCONT that resumes it.
    if (const InputEvent ending = PopEnding(); ending != InputEvent::kNone) return ending;
  }
  if (PopTerminalSignal(TerminalSignal::kContinue)) {
    session_->ResumeAfterStop();
    layout_stale_ = true;
  }
  if (PopTerminalSignal(TerminalSignal::kResize)) {
    layout_stale_ = true;
    pacing_.Resized(FramePacing::Clock::now());
  }
  if (layout_stale_) latest_drawn_ = false;
  return InputEvent::kNone;
}

InputEvent TerminalBackend::PopEnding() {
  if (PopTerminalSignal(TerminalSignal::kHangup)) return NoteEnding(InputEvent::kHangup);
  if (PopTerminalSignal(TerminalSignal::kTerminate)) return NoteEnding(InputEvent::kTerminate);
  if (PopTerminalSignal(TerminalSignal::kInterrupt)) return NoteEnding(InputEvent::kBreak);
  return InputEvent::kNone;
}

InputEvent TerminalBackend::NoteEnding(InputEvent event) {
  ended_by_signal_ = true;
  return event;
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
  // Keys enough for now (a paste): reading and decoding wait until the program has taken them,
  // so that a key costs no system call.
  if (keys.Size() >= KeyQueue::kCapacity / 2) return InputEvent::kNone;
  if (!ReadTerminal()) return InputEvent::kHangup;
  if (layout_stale_) Relayout();
  // Nothing is typed or recorded blind: keys typed while the notice stood in for the form, or
  // while the window is too small for it, are dropped; only Ctrl-C counts.
  KeyQueue unseen;
  KeyQueue& decoded = notice_on_screen_ || !WindowUsable(size_) ? unseen : keys;
  GiveUpLateAnswers();
  const TypedSignal typed_signal = input_.Decode(decoded, TerminalInput::Clock::now());
  ApplyAnswers();
  return RaiseTypedSignal(typed_signal);
}

// What the terminal says of its cursor and of itself changes how the cursor may be shown and
// given back, how its keys are read, and the help line.
void TerminalBackend::ApplyAnswers() {
  bool told = false;
  while (const auto answer = input_.PopAnswer()) {
    if (answer->kind == AnswerKind::kCursorPosition) {
      renderer_.UseRepeat(pacing_.RepeatAnswered(*answer));
    } else {
      told |= session_->ApplyAnswer(*answer);
    }
  }
  if (!told) return;
  UseNeeds();
  latest_drawn_ = false;
}

void TerminalBackend::UseNeeds() {
  const TerminalNeeds needs = session_->Needs();
  renderer_.UseCursorLook(session_->Cursor(), needs);
  if (needs.normal_cursor_keys != needs_.normal_cursor_keys) {
    input_.UseKeyMap(TerminalKeyMap(needs));
  }
  needs_ = needs;
}

// Answers that have not come by now will not: from here on their bytes are what they would be
// typed.
void TerminalBackend::GiveUpLateAnswers() {
  if (FramePacing::Clock::now() - answers_asked_ >= RepeatProbe::kListening) {
    input_.AwaitAnswers({});
  }
}

// An ending that comes before the last answer waits for it, as long as a slow line may take, so
// that no answer reaches the shell after the program, and the cursor is given back as the
// terminal says it was. Keys read meanwhile are dropped, as every key after the ending is; a
// signal cuts the wait short.
void TerminalBackend::AwaitLastAnswer() {
  const auto deadline = TerminalInput::Clock::now() + TerminalInput::kAnswerPatience;
  while (input_.AwaitingAnswers()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - TerminalInput::Clock::now());
    if (left.count() <= 0) return;
    std::array<pollfd, 2> waited = {pollfd{session_->InputFd(), POLLIN, 0},
                                    pollfd{WakeUpFd(), POLLIN, 0}};
    if (poll(waited.data(), waited.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
      return;
    }
    if (waited[1].revents != 0 || EndingSignalNoted() || !ReadTerminal()) return;
    KeyQueue dropped;
    const std::size_t held = input_.Held();
    input_.Decode(dropped, TerminalInput::Clock::now());
    ApplyAnswers();
    if (input_.Held() == held && held > 0 && input_.Room() == 0) return;
  }
}

InputEvent TerminalBackend::RaiseTypedSignal(TypedSignal typed_signal) {
  switch (typed_signal) {
    case TypedSignal::kNone:
      return InputEvent::kNone;
    case TypedSignal::kBreak:
      return InputEvent::kBreak;
    case TypedSignal::kInterrupt:
      SignalOwnJob(SIGINT);
      return HandleSignals();
    case TypedSignal::kSuspend:
      SignalOwnJob(SIGTSTP);
      return HandleSignals();
  }
  return InputEvent::kNone;
}

// While the program leaves or stops, the keys are given up, but a typed break still ends the
// wait, read as every key is read, so that a paste holding one does not. The break is this
// program's alone; the interrupt character goes to the whole job, as the driver sends it.
void TerminalBackend::WatchBreaksWhileDraining(std::span<const std::uint8_t> bytes) {
  const auto now = TerminalInput::Clock::now();
  bool more = true;
  while (more) {
    bytes = bytes.subspan(input_.Feed(bytes, now));
    KeyQueue given_up;
    const TypedSignal typed_signal = input_.Decode(given_up, now);
    if (typed_signal == TypedSignal::kBreak) raise(SIGINT);
    if (typed_signal == TypedSignal::kInterrupt) SignalOwnJob(SIGINT);
    if (typed_signal == TypedSignal::kBreak || typed_signal == TypedSignal::kInterrupt) return;
    // Decode stops at the suspend character and at a full queue; the rest is read on.
    more = !bytes.empty() || typed_signal == TypedSignal::kSuspend || !given_up.Empty();
  }
}

// One poll for the keys, the signals and the output the terminal has not taken yet.
void TerminalBackend::WaitForInput(std::optional<std::chrono::milliseconds> timeout) {
  if (!session_) return;
  // The Esc timer may need a wake-up sooner than the caller asked for.
  const auto now = TerminalInput::Clock::now();
  TerminalOutput& output = session_->Output();
  for (const auto wake :
       {input_.TimeToDecide(now), pacing_.TimeToRelease(now), output.TimeToLook()}) {
    if (wake) timeout = timeout ? std::min(*timeout, *wake) : *wake;
  }
  const int poll_timeout = timeout ? static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
                                         timeout->count(), 0, INT_MAX))
                                   : -1;
  if (!output.Busy() && !latest_drawn_) Draw();
  std::array<pollfd, 3> waited = {pollfd{session_->InputFd(), POLLIN, 0},
                                  pollfd{WakeUpFd(), POLLIN, 0}, pollfd{output.Fd(), POLLOUT, 0}};
  poll(waited.data(), output.Pending() ? 3 : 2, poll_timeout);
  // Only here: the flags are read at every key, the pipe only when it woke the wait.
  if (waited[1].revents != 0) DrainWakeUps();
  if (output.Pending() && waited[2].revents != 0) output.Flush();
  if (!output.Busy() && !latest_drawn_) Draw();
}

// The local time is worked out once a second: the clock asks at every key.
TimeOfDay TerminalBackend::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != local_second_) {
    localtime_r(&now.tv_sec, &local_);
    local_second_ = now.tv_sec;
  }
  return {static_cast<std::uint16_t>(local_.tm_hour), static_cast<std::uint16_t>(local_.tm_min),
          static_cast<std::uint16_t>(local_.tm_sec),
          static_cast<std::uint16_t>(now.tv_nsec / 10'000'000)};
}

int TerminalBackend::Finish(const Ending& asked, const Screen& screen) {
  Ending ending = asked;
  if (session_) {
    // A hangup signal need not mean the terminal is gone (kill -HUP): then it is restored too.
    // From the background it is not ours to touch: Ctrl-Z gave it back already.
    const bool touch_terminal =
        (ending.touch_terminal || session_->StillThere()) && session_->InForeground();
    if (!touch_terminal) {
      session_->Restore(Leaving::kUntouched);
    } else if (ended_by_signal_) {
      // Nobody may be reading: the signal is obeyed now, not once the terminal takes the rest.
      session_->Restore(Leaving::kAtOnce);
    } else {
      AwaitLastAnswer();
      input_.AwaitAnswers({});
      pacing_.Release();
      Show(screen);
      session_->Output().Drain();
      if (!latest_drawn_) Draw();
      session_->Restore(Leaving::kOrderly);
      // A signal that cut the wait short ended the program: the leaving went at once, and the
      // signal's code and words win over the ending's. Its files were written before.
      if (const InputEvent signal = PopEnding(); signal != InputEvent::kNone) {
        ending = SignalEnding(signal);
        ending.diagnostic = asked.diagnostic;  // an error report stays true
      }
    }
    session_.reset();
  }
  // The terminal's colours stand for standard output's only when that is a terminal too.
  const WordsColor color =
      isatty(STDOUT_FILENO) ? WordsColor{words_colors_.For(ending.attribute), words_colors_.reset}
                            : WordsColor{};
  const std::string text = FinalWordsText(ending.words, renderer_.Glyphs(), color);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  // Only after the report, which stays alone on standard output.
  std::fputs(ending.diagnostic.c_str(), stderr);
  return ending.exit_code;
}

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::unique_ptr<Backend> OpenTerminalBackend(const TerminalTexts& texts, std::string& error) {
  // Built once: the screen, the repeat probe's frame character and the final words share it.
  GlyphTable glyphs = LocaleGlyphs();
  auto session = TerminalSession::Open(texts, glyphs, error);
  if (!session) return nullptr;
  return std::make_unique<TerminalBackend>(std::move(session), texts, std::move(glyphs));
}
