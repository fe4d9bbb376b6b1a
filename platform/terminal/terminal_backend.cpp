// SPDX-License-Identifier: MIT
#include "terminal/terminal_backend.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "input/terminal_input.h"
#include "terminal/description/glyph_table.h"
#include "terminal/description/locale_charset.h"
#include "terminal/description/terminal_colors.h"
#include "terminal/description/terminfo.h"
#include "terminal/frame/final_words.h"
#include "terminal/frame/screen_show.h"
#include "terminal/session/terminal_session.h"
#include "terminal/session/terminal_signals.h"

namespace {

// The terminal's strings for the keys the decoder knows, and typed text in the character set the
// screen is shown in.
KeyMap TerminalKeyMap(const TerminalNeeds& needs) {
  KeyMap map = KeyMap::Build(TerminfoKeyStrings(KeyMap::TerminfoNames()));
  if (needs.normal_cursor_keys) map.ReadSs3ArrowsAsCtrl();
  if (const auto charset = LocaleSingleByteCharset()) map.UseSingleByteCharset(*charset);
  return map;
}

using Clock = std::chrono::steady_clock;

// The moment of one poll, read from the clock when it is first needed and then kept: a poll
// that finds keys enough waiting reads no clock, and a long paste reads it once per read.
class PollMoment {
 public:
  Clock::time_point Get() {
    if (!at_) at_ = Clock::now();
    return *at_;
  }

 private:
  std::optional<Clock::time_point> at_;
};

}  // namespace

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(std::unique_ptr<TerminalSession> session, const TerminalTexts& texts,
                  const GlyphTable& glyphs)
      : session_(std::move(session)),
        depth_(session_->Knowledge().Depth()),
        needs_(session_->Knowledge().Needs()),
        input_(TerminalKeyMap(needs_), EscDelayFrom(session_->Knowledge().Environment().esc_delay),
               session_->TypedSignals()),
        show_(session_->Knowledge().Caps(), depth_, glyphs, texts),
        words_colors_(WordsColorsFor(session_->Knowledge().Caps(), depth_)),
        stood_in_(session_->StoodIn()) {
    UseNeeds();
    session_->Output().WatchKeys(session_->InputFd(), [this](std::span<const std::uint8_t> bytes) {
      WatchBreaksWhileDraining(bytes);
    });
    show_.StartPacing(session_->RepeatAsked(), session_->AskedAt());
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
  // Judged at the last read: the keys waiting came then.
  bool ShowingDue() override { return session_ && show_.ShowingDue(last_read_); }
  void SkipPastedLine() override { input_.SkipPastedLine(); }
  TimeOfDay Now() override;
  bool IsMonochrome() override { return depth_ == ColorDepth::kMonochrome; }
  void Bell() override {
    if (session_) session_->Output().Send(session_->Knowledge().Caps().bel);
  }
  int Finish(const Ending& ending, const Screen& screen) override;

 private:
  void Relayout();
  void Draw(Clock::time_point now);
  InputEvent HandleSignals(PollMoment& moment);
  InputEvent PopEnding();
  InputEvent NoteEnding(InputEvent event);
  InputEvent RaiseTypedSignal(TypedSignal typed_signal, PollMoment& moment);
  void WatchBreaksWhileDraining(std::span<const std::uint8_t> bytes);
  void ApplyAnswers();
  void UseNeeds();
  void AwaitLastAnswer();

  std::unique_ptr<TerminalSession> session_;  // null once finished
  ColorDepth depth_;
  TerminalNeeds needs_;  // of the terminal as known so far
  TerminalInput input_;
  ScreenShow show_;
  WordsColors words_colors_;
  std::string stood_in_;      // said after the last words
  bool layout_stale_ = true;  // until the size and the leaving are worked out again
  bool ended_by_signal_ = false;
  Clock::time_point last_read_{};  // of the terminal, by PollKeys
  std::uint64_t reads_ = 0;        // of the terminal, by PollKeys
  const KeyQueue* polled_ = nullptr;
  // The time of day, and the read it was looked at in; UINT64_MAX before the first look.
  timespec time_of_day_{};
  std::uint64_t time_of_day_read_ = UINT64_MAX;
  time_t local_second_ = -1;  // the second local_ was worked out for
  tm local_{};
};

// After a resize, a resume or a stop, the terminal may show anything: draw it all again.
void TerminalBackend::Relayout() {
  show_.Relayout(session_->Size());
  // Leaving moves the cursor to the last row, which the size may have moved.
  session_->RearmRestore();
  layout_stale_ = false;
}

void TerminalBackend::Draw(Clock::time_point now) {
  // The first screen waits for the repeat probe's answer, briefly, and draws with REP only where
  // the answer proved it.
  if (show_.HeldAt(now)) return;
  if (layout_stale_) Relayout();
  if (const std::string_view update = show_.Draw(needs_.names_ctrl_s, now); !update.empty()) {
    session_->Output().Send(update);
  }
}

// A terminal that has not taken the last update gets the newest screen once it has, so that
// updates never pile up.
void TerminalBackend::Show(const Screen& screen) {
  if (!session_) return;
  show_.Offer(screen);
  // While a long paste is read no wait lets the queue go out, so it is offered here.
  if (session_->Output().Pending()) session_->Output().Flush();
  if (!session_->Output().Busy()) Draw(Clock::now());
}

// Signals take effect here, at the key wait, never in the middle of a file write.
InputEvent TerminalBackend::HandleSignals(PollMoment& moment) {
  if (const InputEvent ending = PopEnding(); ending != InputEvent::kNone) return ending;
  if (PopTerminalSignal(TerminalSignal::kSuspend)) {
    // Keys typed before Ctrl-Z belong to the form, not to the shell that gets the terminal.
    session_->ReadKeys(input_, moment.Get());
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
    show_.Resized(moment.Get());
  }
  if (layout_stale_) show_.Redraw();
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

InputEvent TerminalBackend::PollKeys(KeyQueue& keys) {
  if (!session_) return InputEvent::kNone;
  // One moment for the whole poll: the signals, the bytes read and their decoding.
  PollMoment moment;
  if (const InputEvent event = HandleSignals(moment); event != InputEvent::kNone) return event;
  // Keys enough for now (a paste): reading and decoding wait until the program has taken them,
  // so that a key costs no system call and no look at the clock.
  if (keys.Size() >= KeyQueue::kCapacity / 2) return InputEvent::kNone;
  const Clock::time_point now = moment.Get();
  last_read_ = now;
  ++reads_;
  polled_ = &keys;
  if (!session_->ReadKeys(input_, now)) return InputEvent::kHangup;
  if (layout_stale_) Relayout();
  // Nothing is typed or recorded blind: keys typed while the notice stood in for the form, or
  // while the window is too small for it, are dropped; only Ctrl-C counts.
  const std::size_t queued = keys.Size();
  if (session_->AnswersLate(now)) input_.AwaitAnswers({});
  const TypedSignal typed_signal = input_.Decode(keys, now);
  if (!show_.FormSeen()) keys.KeepOldest(queued);
  ApplyAnswers();
  return RaiseTypedSignal(typed_signal, moment);
}

// What the terminal says of its cursor and of itself changes how the cursor may be shown and
// given back, how its keys are read, and the help line.
void TerminalBackend::ApplyAnswers() {
  bool told = false;
  while (const auto answer = input_.PopAnswer()) {
    if (answer->kind == AnswerKind::kCursorPosition) {
      show_.RepeatAnswered(*answer);
    } else {
      told |= session_->ApplyAnswer(*answer);
    }
  }
  if (!told) return;
  UseNeeds();
  show_.Redraw();
}

void TerminalBackend::UseNeeds() {
  const TerminalKnowledge& knowledge = session_->Knowledge();
  const TerminalNeeds needs = knowledge.Needs();
  show_.UseCursorLook(knowledge.Cursor(), needs);
  if (needs.normal_cursor_keys != needs_.normal_cursor_keys) {
    input_.UseKeyMap(TerminalKeyMap(needs));
  }
  needs_ = needs;
}

// An ending that comes before the last answer waits for it, as long as a slow line may take, so
// that no answer reaches the shell after the program, and the cursor is given back as the
// terminal says it was. Keys read meanwhile are dropped, as every key after the ending is; a
// signal cuts the wait short.
void TerminalBackend::AwaitLastAnswer() {
  const auto deadline = Clock::now() + TerminalInput::kAnswerPatience;
  while (input_.AwaitingAnswers()) {
    const Clock::time_point now = Clock::now();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (left.count() <= 0) return;
    if (const WakeUps woken = session_->Wait(left, false); woken.failed || woken.signal) return;
    const Clock::time_point woken = Clock::now();
    if (EndingSignalNoted() || !session_->ReadKeys(input_, woken)) return;
    KeyQueue dropped;
    const std::size_t held = input_.Held();
    input_.Decode(dropped, woken);
    ApplyAnswers();
    if (input_.Held() == held && held > 0 && input_.Room() == 0) return;
  }
}

InputEvent TerminalBackend::RaiseTypedSignal(TypedSignal typed_signal, PollMoment& moment) {
  switch (typed_signal) {
    case TypedSignal::kNone:
      return InputEvent::kNone;
    case TypedSignal::kBreak:
      return InputEvent::kBreak;
    case TypedSignal::kInterrupt:
      SignalOwnJob(SIGINT);
      return HandleSignals(moment);
    case TypedSignal::kSuspend:
      SignalOwnJob(SIGTSTP);
      return HandleSignals(moment);
  }
  return InputEvent::kNone;
}

// While the program leaves or stops, the keys are given up, but a typed break still ends the
// wait, read as every key is read, so that a paste holding one does not. The break is this
// program's alone; the interrupt character goes to the whole job, as the driver sends it.
void TerminalBackend::WatchBreaksWhileDraining(std::span<const std::uint8_t> bytes) {
  const Clock::time_point now = Clock::now();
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
  const Clock::time_point now = Clock::now();
  TerminalOutput& output = session_->Output();
  for (const auto wake :
       {input_.TimeToDecide(now), show_.TimeToRelease(now), output.TimeToLook()}) {
    if (wake) timeout = timeout ? std::min(*timeout, *wake) : *wake;
  }
  if (!output.Busy() && show_.Due()) Draw(now);
  const WakeUps woken = session_->Wait(timeout, true);
  // Only here: the flags are read at every key, the pipe only when it woke the wait.
  if (woken.signal) DrainWakeUps();
  if (output.Pending() && woken.output) output.Flush();
  if (!output.Busy() && show_.Due()) Draw(Clock::now());
}

// The clock asks at every key. While keys that one read brought wait (a paste), the time is
// looked at once for them all; the local time is worked out once a second.
TimeOfDay TerminalBackend::Now() {
  if (polled_ == nullptr || polled_->Empty() || time_of_day_read_ != reads_) {
    clock_gettime(CLOCK_REALTIME, &time_of_day_);
    time_of_day_read_ = reads_;
  }
  const timespec& now = time_of_day_;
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
      show_.Release();
      Show(screen);
      session_->Output().Drain();
      if (show_.Due()) Draw(Clock::now());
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
  const std::string text = FinalWordsText(ending.words, show_.Glyphs(), color);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  // Only after the report, which stays alone on standard output.
  std::fputs(ending.diagnostic.c_str(), stderr);
  if (!stood_in_.empty()) std::fprintf(stderr, "vorn: %s\n", stood_in_.c_str());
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
  return std::make_unique<TerminalBackend>(std::move(session), texts, glyphs);
}
