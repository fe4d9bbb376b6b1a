// SPDX-License-Identifier: MIT
#include "terminal/session/terminal_session.h"

#include <fcntl.h>
#include <libintl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "terminal/description/glyph_table.h"
#include "terminal/description/stand_in_entry.h"
#include "terminal/description/terminfo.h"
#include "terminal/frame/repeat_probe.h"
#include "terminal/session/terminal_signals.h"
#include "unreported_size.h"

namespace {

std::string TerminalTypeName(const char* type) {
  return type != nullptr && *type != '\0' ? type : gettext("(unset)");
}

// Cursor keys in normal mode, for a terminal that sends Ctrl+arrows in the other mode's form.
constexpr std::string_view kNormalCursorKeys = "\x1b[?1l";

// The keyboard protocol's flags pushed and popped: every key told apart (1), and with it each
// key's place on the base layout (4), which makes the chords of a Russian layout the PC's.
constexpr std::string_view kPushKeyboardFlags = "\x1b[>5u";
constexpr std::string_view kPopKeyboardFlags = "\x1b[<u";

std::string Failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A signal may cut tcsetattr short; any other refusal means the terminal cannot take the modes.
bool SetModes(int fd, const termios& modes) {
  while (tcsetattr(fd, TCSANOW, &modes) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Out of descriptors or memory, the terminal is there but cannot be set up.
bool OutOfResources(int error_number) {
  return error_number == EMFILE || error_number == ENFILE || error_number == ENOMEM;
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void FileHandle::Reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::unique_ptr<TerminalSession> TerminalSession::Open(const TerminalTexts& texts,
                                                       const GlyphTable& glyphs,
                                                       std::string& error) {
  auto session = std::make_unique<TerminalSession>();
  const bool started = session->OpenTerminal(texts, error) && session->OpenInput(error) &&
                       session->InstallSignals(error) && session->LoadDescription(texts, error);
  if (started) {
    session->repeat_question_ = RepeatQuestion(session->knowledge_.Caps(), glyphs);
    session->repeat_asked_ = !session->repeat_question_.empty();
  }
  // A terminal whose way back a crash could not write is never taken over.
  if (started && !session->RearmRestore()) {
    DisarmCrashRestore();
    error = texts.cannot_leave(TerminalTypeName(session->knowledge_.Environment().term));
    return nullptr;
  }
  // A step that failed leaves the earlier ones to the destructor's unwind.
  if (!started || !session->TakeOver()) {
    if (error.empty()) error = Failure(gettext("cannot set up the terminal"));
    return nullptr;
  }
  session->Ask();
  return session;
}

// The modes are saved before anything else touches the terminal.
bool TerminalSession::OpenTerminal(const TerminalTexts& texts, std::string& error) {
  tty_ = FileHandle(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!tty_.Valid()) {
    error = OutOfResources(errno)
                ? Failure(gettext("cannot set up the terminal"))
                : texts.no_terminal(std::string("/dev/tty: ") + std::strerror(errno));
    return false;
  }
  if (tcgetattr(tty_.Get(), &saved_modes_) != 0) {
    error = Failure(gettext("cannot read the terminal's modes"));
    return false;
  }
  return true;
}

// Reads never block; neither do writes, on a file of their own, so that the shell's file of
// the same terminal stays as it was.
bool TerminalSession::OpenInput(std::string& error) {
  input_ = FileHandle(open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  const int flags = fcntl(tty_.Get(), F_GETFL);
  if (!input_.Valid() || flags < 0 || fcntl(tty_.Get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    error = Failure(gettext("cannot set up the terminal"));
    return false;
  }
  output_.emplace(tty_.Get());
  return true;
}

bool TerminalSession::InstallSignals(std::string& error) {
  if (!InstallTerminalSignals()) {
    error = Failure(gettext("cannot set up the terminal"));
    return false;
  }
  signals_installed_ = true;
  return true;
}

bool TerminalSession::LoadDescription(const TerminalTexts& texts, std::string& error) {
  if (!LoadEntry(texts, error)) return false;
  terminfo_loaded_ = true;
  TerminalCaps caps = CurrentTerminalCaps();
  caps.newline_returns = (saved_modes_.c_oflag & OPOST) != 0 && (saved_modes_.c_oflag & ONLCR) != 0;
  if (caps.cup.empty()) {
    error = texts.cannot_address(TerminalTypeName(knowledge_.Environment().term));
    return false;
  }
  knowledge_.Describe(caps);
  return true;
}

// TERM's own entry, or where this system has none, the nearest of its family's: the terminal's
// answers refine it as they do any entry.
bool TerminalSession::LoadEntry(const TerminalTexts& texts, std::string& error) {
  const EntryLoad own = LoadTerminfo(tty_.Get(), nullptr, error);
  if (own == EntryLoad::kLoaded) return true;
  if (own == EntryLoad::kFailed) return false;
  const char* const term = knowledge_.Environment().term;
  if (own == EntryLoad::kUnusable || term == nullptr || *term == '\0') {
    error = texts.cannot_draw(TerminalTypeName(term));
    return false;
  }
  const std::optional<std::string_view> stand_in = ChooseStandIn(term, TerminfoEntryExists);
  if (!stand_in) {
    error = texts.no_description(term, DescriptionPackage(term));
    return false;
  }
  if (LoadTerminfo(tty_.Get(), std::string(*stand_in).c_str(), error) != EntryLoad::kLoaded) {
    if (error.empty()) error = texts.no_description(term, DescriptionPackage(term));
    return false;
  }
  stood_in_ = texts.stood_in(term, *stand_in, DescriptionPackage(term));
  return true;
}

// Our modes, the alternate screen and the keypad. The bytes that undo them are worked out and
// armed first, so that a crash at any moment after finds the way back ready.
bool TerminalSession::TakeOver() {
  RearmRestore();
  if (!SetProgramModes()) {
    DisarmCrashRestore();
    return false;
  }
  taken_over_ = true;
  // The repeat probe's question is asked once, at start.
  output_->Send(Entering(std::exchange(repeat_question_, std::string())));
  return true;
}

// Pushed again on a stack that may still hold the program's flags, they are popped first, so
// that leaving's one pop leaves the stack as it was found.
std::string TerminalSession::Entering(std::string_view first_question, bool again) const {
  std::string entering = EnteringSequence(knowledge_.Caps(), first_question);
  if (knowledge_.Needs().normal_cursor_keys) entering += kNormalCursorKeys;
  if (knowledge_.ReportsKeys()) {
    if (again) entering += kPopKeyboardFlags;
    entering += kPushKeyboardFlags;
  }
  return entering + knowledge_.AltKeys().Setting();
}

std::string_view TerminalSession::KeyboardGiveBack() const {
  return knowledge_.ReportsKeys() ? kPopKeyboardFlags : std::string_view();
}

bool TerminalSession::RearmRestore() {
  const TerminalCaps& caps = knowledge_.Caps();
  leaving_ = LeavingSequence(
      caps, Size().rows, CursorGiveBack(WithNeeds(caps, knowledge_.Needs()), knowledge_.Cursor()),
      std::string(KeyboardGiveBack()) + knowledge_.AltKeys().GiveBack());
  return ArmCrashRestore(tty_.Get(), leaving_, saved_modes_);
}

// The questions go out once, without waiting: the form is drawn at once, and the answers are read
// among the keys when they come.
void TerminalSession::Ask() {
  asked_at_ = std::chrono::steady_clock::now();
  const std::string questions = StartQuestions(knowledge_.Caps());
  if (questions.empty()) return;
  output_->Send(questions);
  asked_ = true;
}

AnswerKinds TerminalSession::AnswersAsked() const {
  AnswerKinds kinds;
  if (repeat_asked_) kinds.Add(AnswerKind::kCursorPosition);
  if (asked_) {
    for (const AnswerKind kind :
         {AnswerKind::kCursorStyle, AnswerKind::kCursorBlinking, AnswerKind::kCursorColor,
          AnswerKind::kMetaSendsEscape, AnswerKind::kAltSendsEscape, AnswerKind::kTerminalKind,
          AnswerKind::kTerminalVersion, AnswerKind::kKeyboardFlags,
          AnswerKind::kDeviceAttributes}) {
      kinds.Add(kind);
    }
  }
  return kinds;
}

bool TerminalSession::AnswersLate(std::chrono::steady_clock::time_point now) const {
  return now - asked_at_ >= RepeatProbe::kListening;
}

bool TerminalSession::ApplyAnswer(const TerminalAnswer& answer) {
  const KnowledgeChange change = knowledge_.Apply(answer);
  if (!change.Any() || !taken_over_) return change.shown;
  // The way back is armed first, so that a crash from here on undoes what is set.
  RearmRestore();
  if (change.alt_keys) output_->Send(AltKeySettingFor(answer));
  if (change.reports_keys) output_->Send(kPushKeyboardFlags);
  if (change.normal_cursor_keys) output_->Send(kNormalCursorKeys);
  return change.shown;
}

// Keys arrive byte by byte, unechoed, with Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+\ as keys and CR
// as itself. Ctrl-C and Ctrl-Z come as bytes too, and the program raises their signals itself,
// so that a paste holding them is only text.
bool TerminalSession::SetProgramModes() {
  termios modes = saved_modes_;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN | ISIG);
  // Eight clean bits, for UTF-8 and the terminal's meta form of Alt.
  modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return SetModes(tty_.Get(), modes);
}

// The mirror of TakeOver. TCSANOW: the queue is either written or given up, and TCSADRAIN
// would wait for a terminal that may have stopped reading.
void TerminalSession::GiveBack(Leaving leaving, bool for_good) {
  taken_over_ = false;
  if (leaving == Leaving::kUntouched) {
    DisarmCrashRestore();
    return;
  }
  // A resize not yet seen at the key wait moves the last row.
  RearmRestore();
  output_->Send(leaving_);
  // Orderly, the queue is waited for; at once, only what the terminal takes now goes out.
  const bool all_sent = leaving == Leaving::kOrderly ? output_->Drain() : !output_->Pending();
  if (!all_sent) {
    // A signal cut the wait short, or the terminal has no room: the rest of the form is given
    // up (tcflush) for the bytes that give the terminal back. The queue holds them already, and
    // a terminal that took a second copy would get its move to the last row on the main
    // screen: all that is unsent goes, and they go out once.
    output_->Discard();
    output_->Send(leaving_);
    output_->DropUnsent();
  }
  HoldTypedSignals(for_good);
  // A terminal that refuses its modes now has gone; there is nothing more to give back.
  SetModes(tty_.Get(), saved_modes_);
  DisarmCrashRestore();
}

// An unknown size is not a small one: where the kernel knows none, the form is drawn for the
// size the environment or the entry gives.
GridSize TerminalSession::Size() const {
  winsize size{};
  if (ioctl(tty_.Get(), TIOCGWINSZ, &size) == 0 && (size.ws_col > 0 || size.ws_row > 0)) {
    return {size.ws_col, size.ws_row};
  }
  const TerminalEnvironment& environment = knowledge_.Environment();
  return UnreportedSize(knowledge_.Caps(), environment.lines, environment.columns);
}

// With the terminal's signals off before the program started, its driver would have sent none:
// Ctrl-C is then the PC's break alone, and Ctrl-Z an ordinary key.
SignalCharacters TerminalSession::TypedSignals() const {
  if ((saved_modes_.c_lflag & ISIG) == 0) return {};
  auto character = [](cc_t value) -> std::optional<std::uint8_t> {
    if (value == _POSIX_VDISABLE) return std::nullopt;
    return static_cast<std::uint8_t>(value);
  };
  return {character(saved_modes_.c_cc[VINTR]), character(saved_modes_.c_cc[VSUSP])};
}

void TerminalSession::Suspend() {
  if (!taken_over_) return;
  GiveBack(Leaving::kOrderly, false);
  StopUntilContinued();
  // Continued in the background (`kill %1` sends SIGTERM with its SIGCONT): the terminal stays
  // the shell's until ResumeAfterStop, so that an ending can leave without touching it.
  if (InForeground()) {
    TakeOver();
  } else {
    given_back_ = true;
  }
  ReleaseTypedSignals();
}

void TerminalSession::ResumeAfterStop() {
  if (given_back_) {
    given_back_ = false;
    TakeOver();
    return;
  }
  if (!taken_over_) return;
  // Refused, the terminal has gone: the next read finds the hang-up.
  SetProgramModes();
  output_->SendUnlessQueued(Entering({}, true));
}

bool TerminalSession::ReadKeys(TerminalInput& input, std::chrono::steady_clock::time_point now) {
  while (input.Room() > 0) {
    const auto got = read(input_.Get(), read_buffer_.data(), input.Room());
    if (got > 0) {
      input.Feed(std::span(read_buffer_.data(), static_cast<std::size_t>(got)), now);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

WakeUps TerminalSession::Wait(std::optional<std::chrono::milliseconds> timeout, bool for_output) {
  const bool output = for_output && output_ && output_->Pending();
  return WaitForWakeUp(input_.Get(), output ? output_->Fd() : -1, timeout);
}

bool TerminalSession::InForeground() const {
  return tty_.Valid() && tcgetpgrp(tty_.Get()) == getpgrp();
}

bool TerminalSession::StillThere() const {
  termios modes{};
  return tty_.Valid() && tcgetattr(tty_.Get(), &modes) == 0;
}

void TerminalSession::Restore(Leaving leaving) {
  if (taken_over_) {
    GiveBack(leaving, true);
    // Keys typed after the last one the program read, and any replies, stay out of the shell.
    if (leaving != Leaving::kUntouched) tcflush(tty_.Get(), TCIFLUSH);
  }
  if (terminfo_loaded_) UnloadTerminfo();
  terminfo_loaded_ = false;
  if (signals_installed_) RemoveTerminalSignals();
  signals_installed_ = false;
  output_.reset();
  input_.Reset();
  tty_.Reset();
}
