// SPDX-License-Identifier: MIT
// Measures vorn from outside, as a user at a terminal meets it: the real program in a pseudo-
// terminal read by libvterm, started from a fresh directory for every run. Startup, the latency
// and bytes of every key of three scripted sessions, ten seconds of waiting, the waiting form's
// memory (Private_Dirty, PSS, RSS) and its growth over 10,000 keys, and peak memory;
// with --vs, the same against another form program, round by round, with the ratio.
//   form_bench [--vs dialog|COMMAND] [--rounds N] [--idle SECONDS] [--settle MS]
//              [--term NAME] [--size COLUMNSxROWS] [--json] [--trace] [--vorn PATH] [--bps N]
//   form_bench --paste MIB [--kind lines|line_ends|bytes] [--old PATH] [--rounds N] [--vorn PATH]
// --bps reads the pty at a modem's pace (10 bits a byte); --paste measures only pastes of that
// many MiB (text lines, bare line ends, every byte value) beside their floor, `cat` through the
// same pty, and beside an older binary with --old.
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/pty_program.h"

namespace {

using std::chrono::milliseconds;

// ---------------------------------------------------------------------------------------------
// The sessions

struct Session {
  std::string name;
  std::vector<UserKey> setup;      // brings the form to where the session starts; not measured
  std::vector<UserKey> keys;       // measured, one by one
  std::vector<std::string> shows;  // texts the screen must show afterwards
};

struct Profile {
  std::string name;
  std::vector<std::string> arguments;
  std::vector<std::string> ready;  // texts the screen shows once the form is up
  std::vector<Session> sessions;
  std::string first_label;  // the label of the field the cursor starts in, empty at start
};

// Fills the BBS software field of vorn (55 cells) exactly; dialog's field is as wide.
constexpr std::string_view kTypedText = "Synchronet 3.19 on Debian 12, two nodes, 24h since 1994";
static_assert(kTypedText.size() == 55);
// Both telephone numbers and their working times, in the order the form asks for them.
constexpr std::string_view kModemPhone = "8123456";
constexpr std::string_view kModemHours = "0900180010002200";
constexpr std::string_view kVoicePhone = "8765432";
constexpr std::string_view kVoiceHours = "0800200011001900";

std::vector<UserKey> Named(VTermKey key, int times) {
  return std::vector<UserKey>(static_cast<std::size_t>(times), UserKey{0, key});
}

std::vector<UserKey> Typed(std::string_view text) {
  std::vector<UserKey> keys;
  for (const char character : text) keys.push_back(UserKey{static_cast<char32_t>(character), 0});
  return keys;
}

std::vector<UserKey> Joined(std::initializer_list<std::vector<UserKey>> parts) {
  std::vector<UserKey> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// Down and Up between the first two fields once both hold text: the next field then costs
// its text twice over (the field left redrawn idle, the field entered in the edit colours).
Session WalkBetweenTexts() {
  constexpr int kMoves = 10;
  std::vector<UserKey> keys;
  keys.reserve(kMoves);
  for (int move = 0; move < kMoves; ++move) {
    keys.push_back(UserKey{0, move % 2 == 0 ? VTERM_KEY_DOWN : VTERM_KEY_UP});
  }
  return {.name = "walk_text",
          .setup = Joined({Typed("Station of the North"), Named(VTERM_KEY_DOWN, 1),
                           Typed("Ivan Petrov"), Named(VTERM_KEY_UP, 1)}),
          .keys = keys,
          .shows = {"Station of the North", "Ivan Petrov"}};
}

// vorn's form: 26 Downs reach field 27 (BBS software); the digit groups start at field 3 and
// move on by themselves when full, so the 46 digits walk all 22 groups.
Profile VornProfile(const std::string& binary, int rows) {
  Profile profile;
  profile.name = "vorn";
  profile.arguments = {binary};
  profile.ready = {"Название станции:"};
  profile.first_label = "Название станции:";
  if (rows >= 25) profile.ready.emplace_back("Нажмите F10 для записи анкеты. Esc - отбой");
  profile.sessions = {
      {.name = "text",
       .setup = Named(VTERM_KEY_DOWN, 26),
       .keys = Typed(kTypedText),
       .shows = {std::string(kTypedText)}},
      {.name = "walk", .setup = {}, .keys = Named(VTERM_KEY_DOWN, 34), .shows = {}},
      WalkBetweenTexts(),
      {.name = "digits",
       .setup = Named(VTERM_KEY_DOWN, 2),
       .keys = Typed(std::string(kModemPhone) + std::string(kModemHours) +
                     std::string(kVoicePhone) + std::string(kVoiceHours)),
       .shows = {"812-34-56", "09:00-18:00", "10:00-22:00", "876-54-32", "08:00-20:00",
                 "11:00-19:00"}},
  };
  return profile;
}

// The 16 answers of vorn's record as a dialog form, one field per line. A field one cell wider
// than its text keeps a full text in view, as vorn's fields do, up to what the box holds.
std::vector<std::string> DialogForm() {
  constexpr int kWidest = 56;
  struct Line {
    const char* label;
    int length;
  };
  static constexpr std::array<Line, 16> kLines = {{
      {"Station name:", 21},
      {"SysOp:", 27},
      {"Modem phone:", 7},
      {"Modem hours:", 16},
      {"Voice phone:", 7},
      {"Voice hours:", 16},
      {"Modem model:", 40},
      {"Modem speed:", 5},
      {"FTN addresses:", 63},
      {"BBS software:", 55},
      {"http:", 55},
      {"ftp:", 55},
      {"e-mail:", 55},
      {"About 1:", 58},
      {"About 2:", 58},
      {"About 3:", 58},
  }};
  std::vector<std::string> arguments = {"dialog", "--form", "BBS registration", "0", "0", "0"};
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    const std::string y = std::to_string(i + 1);
    for (const std::string& argument :
         {std::string(kLines[i].label), y, std::string("1"), std::string(), y, std::string("16"),
          std::to_string(std::min(kLines[i].length + 1, kWidest)),
          std::to_string(kLines[i].length)}) {
      arguments.push_back(argument);
    }
  }
  return arguments;
}

// The same sessions with as many keys for a form of one field per line (dialog's): 9 Downs
// reach the BBS software field; the digits session moves to the next field with Down where
// vorn moves by itself, and so types three digits fewer.
Profile OtherProfile(const std::string& command) {
  Profile profile;
  profile.name = command == "dialog" ? "dialog" : "other";
  profile.arguments =
      command == "dialog" ? DialogForm() : std::vector<std::string>{"/bin/sh", "-c", command};
  profile.first_label = "Station name:";
  const std::string voice_hours(kVoiceHours.substr(0, 13));
  profile.sessions = {
      {.name = "text",
       .setup = Named(VTERM_KEY_DOWN, 9),
       .keys = Typed(kTypedText),
       .shows = {std::string(kTypedText)}},
      {.name = "walk", .setup = {}, .keys = Named(VTERM_KEY_DOWN, 34), .shows = {}},
      WalkBetweenTexts(),
      {.name = "digits",
       .setup = Named(VTERM_KEY_DOWN, 2),
       .keys = Joined({Typed(kModemPhone), Named(VTERM_KEY_DOWN, 1), Typed(kModemHours),
                       Named(VTERM_KEY_DOWN, 1), Typed(kVoicePhone), Named(VTERM_KEY_DOWN, 1),
                       Typed(voice_hours)}),
       .shows = {std::string(kModemPhone), std::string(kModemHours), std::string(kVoicePhone),
                 voice_hours}},
  };
  return profile;
}

// ---------------------------------------------------------------------------------------------
// Figures

// Named figures in the order they are reported.
using Figures = std::vector<std::pair<std::string, double>>;

void Put(Figures& figures, const std::string& name, double value) {
  figures.emplace_back(name, value);
}

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Nearest rank: the smallest value that at least `share` of the values do not exceed.
double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double Mean(const std::vector<double>& values) {
  if (values.empty()) return NAN;
  double sum = 0;
  for (double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

double Max(const std::vector<double>& values) {
  return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Sets the session's latency figures from `latencies`.
void PutLatencies(Figures& figures, const std::string& session,
                  const std::vector<double>& latencies) {
  for (auto& [name, value] : figures) {
    if (name == session + "_latency_median_ms") value = Median(latencies);
    if (name == session + "_latency_p90_ms") value = Percentile(latencies, 0.90);
    if (name == session + "_latency_p99_ms") value = Percentile(latencies, 0.99);
    if (name == session + "_latency_max_ms") value = Max(latencies);
  }
}

struct Settings {
  std::optional<std::string> versus;
  int rounds = 3;
  int idle_seconds = 10;
  milliseconds settle{20};
  std::string term = "xterm-256color";
  int columns = 80;
  int rows = 25;
  bool json = false;
  bool trace = false;  // every key's latency and bytes on standard error
  std::string vorn = VORN_BINARY;
  int bits_per_second = 0;                // the terminal reads at a modem's pace; 0 for no limit
  int paste_mib = 0;                      // with --paste: only the paste, of this many MiB
  std::optional<std::string> old_vorn;    // the paste beside this binary
  std::optional<std::string> paste_kind;  // only this kind of paste
};

// What one run of a program gave, beside its figures.
struct RunNotes {
  double startup_ms = NAN;
  double startup_bytes = NAN;
  double peak_kib = NAN;
  double largest_gap_ms = 0;
  int near_a_tick = 0;
  int unanswered = 0;
  std::map<std::string, std::string> samples;  // the bytes of typical answers
};

// ---------------------------------------------------------------------------------------------
// One run

class Run {
 public:
  Run(const Profile& profile, const Settings& settings)
      : profile_(profile), settings_(settings), directory_(MakeDirectory()) {
    program_.emplace(Launch{.arguments = profile.arguments,
                            .directory = directory_,
                            .term = settings.term,
                            .columns = settings.columns,
                            .rows = settings.rows,
                            .bits_per_second = settings.bits_per_second});
  }
  ~Run() {
    program_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Startup: from just before the program starts to the last byte of the screen that shows the
  // whole form with the cursor in its first field.
  void WaitForForm() {
    Answer all;
    // A modem line takes its time: dialog's first screen is half a minute at 2400 bit/s.
    const Clock::time_point give_up =
        Clock::now() + std::chrono::seconds(settings_.bits_per_second > 0 ? 120 : 10);
    while (!Ready()) {
      if (program_->ended() || Clock::now() > give_up) Fail("the form never came up");
      const Answer answer = program_->ReadAnswer(settings_.settle, give_up - Clock::now());
      if (answer.empty()) continue;
      all.bytes += answer.bytes;
      all.last = answer.last;
      Note(answer);
    }
    notes_.startup_ms = Ms(all.last - program_->started());
    notes_.startup_bytes = static_cast<double>(all.bytes.size());
  }

  void Type(const std::vector<UserKey>& keys) {
    for (const UserKey& key : keys) {
      program_->Send(program_->KeyBytes(key));
      program_->ReadAnswer(settings_.settle, std::chrono::seconds(2));
    }
  }

  // Appends the session's figures, and gives its latencies, so that rounds can pool them.
  void Measure(const Session& session, Figures& figures, std::vector<double>& latencies) {
    std::vector<double> sizes;
    const std::int64_t cpu_before = program_->CpuNanoseconds();
    for (std::size_t i = 0; i < session.keys.size(); ++i) {
      AwayFromTheSecond();
      const std::string bytes = program_->KeyBytes(session.keys[i]);
      const auto wall = std::chrono::system_clock::now();
      const Clock::time_point sent = program_->Send(bytes);
      const Answer answer = program_->ReadAnswer(settings_.settle, std::chrono::seconds(2));
      sizes.push_back(static_cast<double>(answer.bytes.size()));
      if (answer.empty()) {
        ++notes_.unanswered;
        continue;
      }
      latencies.push_back(Ms(answer.last - sent));
      Note(answer);
      if (CrossesASecond(wall, answer.last + settings_.settle - sent)) ++notes_.near_a_tick;
      if (i == 9) notes_.samples[session.name] = answer.bytes;
      Trace(session, i, latencies.back(), answer);
    }
    const std::int64_t cpu_after = program_->CpuNanoseconds();
    Check(session);
    PutSession(session, figures, latencies, sizes,
               cpu_before < 0 || cpu_after < 0 ? NAN
                                               : static_cast<double>(cpu_after - cpu_before) / 1e3 /
                                                     static_cast<double>(session.keys.size()));
  }

  // Forty resizes in two seconds, ending in the size the run began with, then a character typed
  // into the first field: how long until the screen shows it.
  void Storm(Figures& figures) {
    constexpr int kResizes = 40;
    constexpr milliseconds kBetween{50};
    for (int resize = 1; resize <= kResizes; ++resize) {
      const bool last = resize == kResizes;
      program_->Resize(last ? settings_.columns : settings_.columns + 20 * (resize % 2),
                       last ? settings_.rows : settings_.rows + 5 * (resize % 2));
      program_->ReadFor(Clock::now() + kBetween);
    }
    const Clock::time_point sent = program_->Send("Z");
    const Clock::time_point give_up = sent + std::chrono::seconds(300);
    while (!FirstFieldShows('Z')) {
      if (program_->ended() || Clock::now() > give_up) Fail("the echo never came after the storm");
      program_->ReadAnswer(milliseconds(1), give_up - Clock::now());
    }
    Put(figures, "storm_echo_ms", Ms(Clock::now() - sent));
  }
  // A paste of `text`, then Esc: how long until the program has taken it all and left, and how
  // often it drew meanwhile.
  void Paste(const std::string& kind, const std::string& text, Figures& figures) {
    const Clock::time_point start = Clock::now();
    const std::vector<Clock::time_point> drawn = program_->PasteWhileReading(text);
    const Clock::time_point written = Clock::now();
    program_->Send("\x1b");
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(600);
    while (!program_->ended() && Clock::now() < give_up) {
      program_->ReadAnswer(milliseconds(5), milliseconds(100));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Clock::duration largest_gap = drawn.empty() ? written - start : drawn.front() - start;
    for (std::size_t i = 1; i < drawn.size(); ++i) {
      largest_gap = std::max(largest_gap, drawn[i] - drawn[i - 1]);
    }
    Put(figures, kind + "_paste_seconds", seconds);
    Put(figures, kind + "_screens_while_pasting", static_cast<double>(drawn.size()));
    Put(figures, kind + "_largest_gap_between_screens_ms", Ms(largest_gap));
  }

  void Idle(Figures& figures) {
    const std::int64_t cpu_before = program_->CpuNanoseconds();
    const Clock::time_point start = Clock::now();
    const std::vector<Answer> answers =
        program_->ReadUntil(start + std::chrono::seconds(settings_.idle_seconds), settings_.settle);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::int64_t cpu_after = program_->CpuNanoseconds();
    double bytes = 0;
    std::vector<double> sizes;
    for (const Answer& answer : answers) {
      bytes += static_cast<double>(answer.bytes.size());
      sizes.push_back(static_cast<double>(answer.bytes.size()));
      Note(answer);
    }
    Put(figures, "idle_cpu_percent",
        cpu_before < 0 || cpu_after < 0
            ? NAN
            : 100.0 * static_cast<double>(cpu_after - cpu_before) / 1e9 / seconds);
    Put(figures, "idle_bytes_per_second", bytes / seconds);
    Put(figures, "idle_answers_per_second", static_cast<double>(answers.size()) / seconds);
    if (settings_.bits_per_second > 0) {
      Put(figures, "clock_share_of_the_line_percent",
          100.0 * bytes / seconds * 10.0 / settings_.bits_per_second);
    }
    // A tick of the median size stands for all of them.
    const double typical = Median(sizes);
    for (const Answer& answer : answers) {
      if (static_cast<double>(answer.bytes.size()) == typical) {
        notes_.samples["tick"] = answer.bytes;
        break;
      }
    }
  }

  // The waiting form's memory, as each running copy costs it and as tools show it.
  void WaitingMemory(Figures& figures) const {
    const ProcessMemory memory = program_->Memory();
    Put(figures, "waiting_private_dirty_kib", memory.private_dirty_kib);
    Put(figures, "waiting_pss_kib", memory.pss_kib);
    Put(figures, "waiting_rss_kib", memory.rss_kib);
  }

  // What a long session leaves behind: the Private_Dirty that 10,000 keys add, typed in bursts
  // that edit the first field and step away from it and back.
  void LongSession(Figures& figures) {
    constexpr int kKeys = 10000;
    const std::vector<UserKey> cycle = Joined({Typed("abcd"), Named(VTERM_KEY_BACKSPACE, 4),
                                               Named(VTERM_KEY_DOWN, 1), Named(VTERM_KEY_UP, 1)});
    constexpr int kCyclesABurst = 10;
    std::string burst;
    for (int i = 0; i < kCyclesABurst; ++i) {
      for (const UserKey& key : cycle) burst += program_->KeyBytes(key);
    }
    const double before = program_->Memory().private_dirty_kib;
    const int burst_keys = kCyclesABurst * static_cast<int>(cycle.size());
    // A burst that ends where it began may well be answered with nothing.
    for (int sent = 0; sent < kKeys; sent += burst_keys) {
      program_->Send(burst);
      program_->ReadAnswer(settings_.settle, settings_.settle * 5);
    }
    program_->ReadAnswer(settings_.settle * 10, std::chrono::seconds(1));
    if (program_->ended() || !Ready()) Fail("the form was not waiting after the long session");
    Put(figures, "growth_after_10000_keys_kib", program_->Memory().private_dirty_kib - before);
  }

  RunNotes Finish() {
    const long peak = program_->PeakKib();
    notes_.peak_kib = peak < 0 ? NAN : static_cast<double>(peak);
    program_->Stop();
    return notes_;
  }

 private:
  static std::filesystem::path MakeDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }

  bool Ready() const {
    if (!program_->cursor_visible()) return false;
    const std::string screen = program_->ScreenText();
    if (profile_.ready.empty()) return screen.find_first_not_of(" \n") != std::string::npos;
    return std::all_of(profile_.ready.begin(), profile_.ready.end(), [&](const std::string& text) {
      return screen.find(text) != std::string::npos;
    });
  }

  void Check(const Session& session) const {
    const std::string screen = program_->ScreenText();
    for (const std::string& text : session.shows) {
      if (screen.find(text) == std::string::npos) {
        Fail("after the " + session.name + " session the screen lacks \"" + text + "\"");
      }
    }
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(profile_.name + ": " + what + "; the screen:\n" +
                             program_->ScreenText());
  }

  bool FirstFieldShows(char character) const {
    const std::string screen = program_->ScreenText();
    const auto label = screen.find(profile_.first_label);
    if (label == std::string::npos) return false;
    const auto row_end = screen.find('\n', label);
    return screen.find(character, label) < row_end;
  }

  void Trace(const Session& session, std::size_t key, double latency, const Answer& answer) const {
    if (!settings_.trace) return;
    std::fprintf(stderr, "%s %s key %zu: %.3f ms, %zu bytes: %s\n", profile_.name.c_str(),
                 session.name.c_str(), key + 1, latency, answer.bytes.size(),
                 Printable(answer.bytes).c_str());
  }

  static void PutSession(const Session& session, Figures& figures,
                         const std::vector<double>& latencies, const std::vector<double>& sizes,
                         double cpu_us_per_key) {
    const std::string& name = session.name;
    Put(figures, name + "_latency_median_ms", Median(latencies));
    Put(figures, name + "_latency_p90_ms", Percentile(latencies, 0.90));
    Put(figures, name + "_latency_p99_ms", Percentile(latencies, 0.99));
    Put(figures, name + "_latency_max_ms", Max(latencies));
    Put(figures, name + "_bytes_median", Median(sizes));
    Put(figures, name + "_bytes_mean", Mean(sizes));
    Put(figures, name + "_bytes_max", Max(sizes));
    double total = 0;
    for (double size : sizes) total += size;
    Put(figures, name + "_bytes_total", total);
    Put(figures, name + "_cpu_us_per_key", cpu_us_per_key);
  }

  void Note(const Answer& answer) {
    notes_.largest_gap_ms = std::max(notes_.largest_gap_ms, Ms(answer.largest_gap));
  }

  // The clock ticks as each second begins. A key is sent only where its answer and the quiet
  // after it end before the next second, so that no tick is counted as part of an answer.
  void AwayFromTheSecond() {
    const auto now = std::chrono::system_clock::now();
    const auto into = now - std::chrono::floor<std::chrono::seconds>(now);
    const auto left = std::chrono::seconds(1) - into;
    if (left > settings_.settle + kLatencyAllowance) return;
    program_->ReadUntil(Clock::now() + left + kTickAllowance, settings_.settle);
    program_->ReadAnswer(settings_.settle, Clock::duration::zero());
  }

  static bool CrossesASecond(std::chrono::system_clock::time_point from, Clock::duration span) {
    return std::chrono::floor<std::chrono::seconds>(from) !=
           std::chrono::floor<std::chrono::seconds>(from + span);
  }

  static constexpr milliseconds kLatencyAllowance{60};
  static constexpr milliseconds kTickAllowance{40};

  const Profile& profile_;
  const Settings& settings_;
  std::filesystem::path directory_;
  std::optional<PtyProgram> program_;
  RunNotes notes_;
};

// ---------------------------------------------------------------------------------------------
// Rounds

struct Round {
  Figures figures;
  std::map<std::string, std::string> samples;
  std::map<std::string, std::vector<double>> latencies;  // by session
};

// The run that waits: idle, its memory, and the long session.
RunNotes MeasureWaiting(const Profile& profile, const Settings& settings, Figures& figures) {
  Run idle(profile, settings);
  idle.WaitForForm();
  idle.Idle(figures);
  idle.WaitingMemory(figures);
  // Over a modem line 10,000 keys would take an hour, and memory does not depend on the line.
  if (settings.bits_per_second == 0) idle.LongSession(figures);
  return idle.Finish();
}

RunNotes MeasureStorm(const Profile& profile, const Settings& settings, Figures& figures) {
  Run storm(profile, settings);
  storm.WaitForForm();
  storm.Storm(figures);
  return storm.Finish();
}

// One round of a program: each session in a fresh run, one run that waits, and a resize storm.
Round MeasureRound(const Profile& profile, const Settings& settings) {
  Round round;
  std::vector<double> startups;
  std::vector<double> startup_bytes;
  double peak = 0;
  double largest_gap = 0;
  int near_a_tick = 0;
  int unanswered = 0;
  Figures sessions;
  auto account = [&](const RunNotes& notes) {
    startups.push_back(notes.startup_ms);
    startup_bytes.push_back(notes.startup_bytes);
    peak = std::max(peak, notes.peak_kib);
    largest_gap = std::max(largest_gap, notes.largest_gap_ms);
    near_a_tick += notes.near_a_tick;
    unanswered += notes.unanswered;
    round.samples.insert(notes.samples.begin(), notes.samples.end());
  };
  for (const Session& session : profile.sessions) {
    Run run(profile, settings);
    run.WaitForForm();
    run.Type(session.setup);
    run.Measure(session, sessions, round.latencies[session.name]);
    account(run.Finish());
  }
  account(MeasureWaiting(profile, settings, sessions));
  account(MeasureStorm(profile, settings, sessions));

  Put(round.figures, "startup_ms", Median(startups));
  Put(round.figures, "startup_bytes", Median(startup_bytes));
  round.figures.insert(round.figures.end(), sessions.begin(), sessions.end());
  Put(round.figures, "peak_kib", peak);
  Put(round.figures, "largest_gap_in_an_answer_ms", largest_gap);
  Put(round.figures, "answers_near_a_tick", near_a_tick);
  Put(round.figures, "keys_unanswered", unanswered);
  return round;
}

// Each figure's median over the rounds, but the latencies' percentiles over every key of every
// round: a round's few dozen keys make its p99 its slowest key.
Figures Medians(const std::vector<Round>& rounds) {
  Figures medians;
  for (std::size_t i = 0; i < rounds.front().figures.size(); ++i) {
    std::vector<double> values;
    values.reserve(rounds.size());
    for (const Round& round : rounds) values.push_back(round.figures[i].second);
    Put(medians, rounds.front().figures[i].first, Median(values));
  }
  for (const auto& [session, ignored] : rounds.front().latencies) {
    std::vector<double> pooled;
    for (const Round& round : rounds) {
      const std::vector<double>& latencies = round.latencies.at(session);
      pooled.insert(pooled.end(), latencies.begin(), latencies.end());
    }
    PutLatencies(medians, session, pooled);
  }
  return medians;
}

// ---------------------------------------------------------------------------------------------
// Report

std::string Machine() {
  std::string model = "unknown CPU";
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  utsname system{};
  uname(&system);
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " +
         system.sysname + " " + system.release;
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char character : text) {
    const auto code = static_cast<unsigned char>(character);
    if (character == '"' || character == '\\') {
      json += '\\';
      json += character;
    } else if (code < 0x20) {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\u%04x", code);
      json += escaped.data();
    } else {
      json += character;
    }
  }
  return json + "\"";
}

std::string Number(double value, int decimals) {
  if (std::isnan(value)) return "null";
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  return text.data();
}

// vorn's figure over the other's; none where the other's is zero or missing.
double Ratio(double ours, double theirs) {
  return theirs == 0 || std::isnan(theirs) ? NAN : ours / theirs;
}

struct Measured {
  std::string name;
  std::string command;
  Figures medians;
  std::map<std::string, std::string> samples;
};

std::string Settled(const Settings& settings, int versus_rounds) {
  std::ostringstream text;
  text << "TERM=" << settings.term << ", " << settings.columns << " x " << settings.rows << ", "
       << versus_rounds << " round(s), settle " << settings.settle.count() << " ms, idle "
       << settings.idle_seconds << " s";
  return text.str();
}

void PrintJson(const Settings& settings, const std::vector<Measured>& measured) {
  std::cout << "{\n  \"machine\": " << JsonString(Machine())
            << ",\n  \"settings\": {\"term\": " << JsonString(settings.term)
            << ", \"columns\": " << settings.columns << ", \"rows\": " << settings.rows
            << ", \"rounds\": " << settings.rounds << ", \"settle_ms\": " << settings.settle.count()
            << ", \"idle_seconds\": " << settings.idle_seconds << "},\n  \"programs\": {";
  for (std::size_t p = 0; p < measured.size(); ++p) {
    std::cout << (p == 0 ? "\n" : ",\n") << "    " << JsonString(measured[p].name)
              << ": {\n      \"command\": " << JsonString(measured[p].command);
    for (const auto& [name, value] : measured[p].medians) {
      std::cout << ",\n      " << JsonString(name) << ": " << Number(value, 3);
    }
    std::cout << ",\n      \"samples\": {";
    const char* separator = "";
    for (const auto& [name, bytes] : measured[p].samples) {
      std::cout << separator << JsonString(name) << ": " << JsonString(Printable(bytes));
      separator = ", ";
    }
    std::cout << "}\n    }";
  }
  std::cout << "\n  }";
  if (measured.size() == 2) {
    std::cout << ",\n  \"ratio\": {";
    for (std::size_t i = 0; i < measured[0].medians.size(); ++i) {
      std::cout << (i == 0 ? "\n" : ",\n") << "    " << JsonString(measured[0].medians[i].first)
                << ": "
                << Number(Ratio(measured[0].medians[i].second, measured[1].medians[i].second), 3);
    }
    std::cout << "\n  }";
  }
  std::cout << "\n}\n";
}

void PrintText(const Settings& settings, const std::vector<Measured>& measured) {
  std::printf("%s\n%s\n", Machine().c_str(), Settled(settings, settings.rounds).c_str());
  for (const Measured& program : measured) {
    std::printf("%s: %s\n", program.name.c_str(), program.command.c_str());
  }
  std::printf("\n%-34s", "median over the rounds");
  for (const Measured& program : measured) std::printf("%12s", program.name.c_str());
  if (measured.size() == 2) std::printf("%10s", "ratio");
  std::printf("\n");
  for (std::size_t i = 0; i < measured[0].medians.size(); ++i) {
    std::printf("%-34s", measured[0].medians[i].first.c_str());
    for (const Measured& program : measured) {
      std::printf("%12s", Number(program.medians[i].second, 2).c_str());
    }
    if (measured.size() == 2) {
      const double ratio = Ratio(measured[0].medians[i].second, measured[1].medians[i].second);
      std::printf("%10s", std::isnan(ratio) ? "-" : Number(ratio, 2).c_str());
    }
    std::printf("\n");
  }
  std::printf("(latencies: percentiles over every key of every round)\n");
  for (const Measured& program : measured) {
    if (program.samples.empty()) continue;  // a paste's run has no keys of its own
    std::printf("\n%s's bytes (the 10th key of a session, a clock tick of the median size):\n",
                program.name.c_str());
    for (const auto& [name, bytes] : program.samples) {
      std::printf("  %-7s %3zu  %s\n", name.c_str(), bytes.size(), Printable(bytes).c_str());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The paste, beside an older binary

// What a paste may hold: lines of text longer than most fields, bare line ends (each a move to
// the next field), and every byte value in turn.
struct PasteKind {
  const char* name;
  std::string (*make)(std::size_t bytes);
};

std::string Cycled(std::string_view unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() + unit.size() <= bytes) text += unit;
  return text;
}

std::string EveryByte() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

const PasteKind kPasteKinds[] = {
    {"lines",
     [](std::size_t bytes) {
       return Cycled("A line of a file pasted by mistake, longer than most of the fields\n", bytes);
     }},
    {"line_ends", [](std::size_t bytes) { return std::string(bytes, '\n'); }},
    {"bytes", [](std::size_t bytes) { return Cycled(EveryByte(), bytes); }},
};

// The floors: the same bytes through the same pty into `cat` in raw mode, which writes them back
// for the terminal to show, and into a reader that drops them (`head -c` ends each once it has
// them all).
struct Floor {
  const char* name;
  const char* output;
  const char* about;
};

const Floor kFloors[] = {
    {"cat", "", "cat in raw mode through the same pty, writing the paste back to the terminal"},
    {"reader", " >/dev/null", "the same, but dropping the paste: what the pty alone costs"},
};

double FloorSeconds(const Floor& floor, const std::string& text, const Settings& settings) {
  PtyProgram cat(Launch{.arguments = {"/bin/sh", "-c",
                                      "stty raw -echo && printf ready && exec head -c " +
                                          std::to_string(text.size()) + floor.output},
                        .directory = std::filesystem::temp_directory_path(),
                        .term = settings.term,
                        .columns = settings.columns,
                        .rows = settings.rows});
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
  while (cat.ScreenText().find("ready") == std::string::npos) {
    if (cat.ended() || Clock::now() > give_up) throw std::runtime_error("cat never came up");
    cat.ReadAnswer(milliseconds(1), milliseconds(100));
  }
  const Clock::time_point start = Clock::now();
  cat.PasteWhileReading(text);
  while (!cat.ended()) cat.ReadAnswer(milliseconds(1), milliseconds(100));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each kind of paste through the floor and then each binary, round after round, each run a
// fresh one; the medians side by side, with each binary's time over the floor's of its round.
int ComparePastes(const Settings& settings) {
  std::vector<std::pair<std::string, std::string>> binaries = {{"vorn", settings.vorn}};
  if (settings.old_vorn) binaries.emplace_back("old", *settings.old_vorn);
  const std::size_t programs = binaries.size();
  std::vector<std::vector<Round>> rounds(programs + std::size(kFloors));
  const std::size_t bytes = static_cast<std::size_t>(settings.paste_mib) << 20;
  for (int round = 0; round < settings.rounds; ++round) {
    std::vector<Round> measured(rounds.size());
    for (const PasteKind& kind : kPasteKinds) {
      if (settings.paste_kind && *settings.paste_kind != kind.name) continue;
      const std::string text = kind.make(bytes);
      const std::string name = kind.name;
      std::fprintf(stderr, "round %d of %d: %d MiB of %s\n", round + 1, settings.rounds,
                   settings.paste_mib, kind.name);
      for (std::size_t f = 0; f < std::size(kFloors); ++f) {
        Figures& figures = measured[programs + f].figures;
        Put(figures, name + "_paste_seconds", FloorSeconds(kFloors[f], text, settings));
        for (const char* figure :
             {"_screens_while_pasting", "_largest_gap_between_screens_ms", "_paste_over_cat"}) {
          Put(figures, name + figure, NAN);
        }
      }
      const double cat_seconds =
          measured[programs].figures[measured[programs].figures.size() - 4].second;
      for (std::size_t b = 0; b < programs; ++b) {
        const Profile profile = VornProfile(binaries[b].second, settings.rows);
        Run run(profile, settings);
        run.WaitForForm();
        Figures& figures = measured[b].figures;
        run.Paste(name, text, figures);
        run.Finish();
        Put(figures, name + "_paste_over_cat", figures[figures.size() - 3].second / cat_seconds);
      }
    }
    for (std::size_t b = 0; b < rounds.size(); ++b) rounds[b].push_back(measured[b]);
  }
  for (const Floor& floor : kFloors) binaries.emplace_back(floor.name, floor.about);
  std::vector<Measured> measured;
  for (std::size_t b = 0; b < binaries.size(); ++b) {
    measured.push_back({binaries[b].first, binaries[b].second, Medians(rounds[b]), {}});
  }
  if (settings.json) {
    PrintJson(settings, measured);
  } else {
    PrintText(settings, measured);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Options

[[noreturn]] void Usage(const char* problem) {
  std::fprintf(stderr,
               "form_bench: %s\n"
               "usage: form_bench [--vs dialog|COMMAND] [--rounds N] [--idle SECONDS]\n"
               "                  [--settle MS] [--term NAME] [--size COLUMNSxROWS] [--json]\n"
               "                  [--trace] [--vorn PATH] [--bps N]\n"
               "       form_bench --paste MIB [--kind lines|line_ends|bytes] [--old PATH]\n"
               "                  [--rounds N] [--vorn PATH]\n",
               problem);
  std::exit(2);
}

int Positive(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value <= 0 || value > 100000) Usage("not a positive number");
  return static_cast<int>(value);
}

Settings ParseOptions(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--json" || option == "--trace") {
      (option == "--json" ? settings.json : settings.trace) = true;
      continue;
    }
    if (i + 1 >= argc) Usage("an option lacks its value");
    const char* value = argv[++i];
    if (option == "--vs") {
      settings.versus = value;
    } else if (option == "--rounds") {
      settings.rounds = Positive(value);
    } else if (option == "--idle") {
      settings.idle_seconds = Positive(value);
    } else if (option == "--settle") {
      settings.settle = milliseconds(Positive(value));
    } else if (option == "--term") {
      settings.term = value;
    } else if (option == "--vorn") {
      settings.vorn = value;
    } else if (option == "--bps") {
      settings.bits_per_second = Positive(value);
    } else if (option == "--paste") {
      settings.paste_mib = Positive(value);
    } else if (option == "--kind") {
      settings.paste_kind = value;
    } else if (option == "--old") {
      settings.old_vorn = value;
    } else if (option == "--size") {
      if (std::sscanf(value, "%dx%d", &settings.columns, &settings.rows) != 2 ||
          settings.columns < 20 || settings.rows < 10) {
        Usage("--size takes COLUMNSxROWS, such as 80x24");
      }
    } else {
      Usage(("unknown option " + option).c_str());
    }
  }
  return settings;
}

std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    const bool plain = !argument.empty() && argument.find_first_of(" \"'$\\") == std::string::npos;
    line += plain ? argument : "'" + argument + "'";
  }
  return line;
}

// A program file written moments ago (a fresh build) still has dirty pages in the page cache,
// which the kernel counts in its Private_Dirty until they are written back; they are written
// now, so that the figure is what the program itself dirties.
void WriteBackProgramFile(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
  fsync(file);
  close(file);
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = ParseOptions(argc, argv);
  WriteBackProgramFile(settings.vorn);
  if (settings.paste_mib > 0) {
    try {
      return ComparePastes(settings);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "form_bench: %s\n", error.what());
      return 1;
    }
  }
  std::vector<Profile> profiles = {VornProfile(settings.vorn, settings.rows)};
  if (settings.versus) profiles.push_back(OtherProfile(*settings.versus));
  try {
    std::vector<std::vector<Round>> rounds(profiles.size());
    for (int round = 0; round < settings.rounds; ++round) {
      for (std::size_t p = 0; p < profiles.size(); ++p) {
        if (!settings.json) {
          std::fprintf(stderr, "round %d of %d: %s\n", round + 1, settings.rounds,
                       profiles[p].name.c_str());
        }
        rounds[p].push_back(MeasureRound(profiles[p], settings));
      }
    }
    std::vector<Measured> measured;
    for (std::size_t p = 0; p < profiles.size(); ++p) {
      measured.push_back({profiles[p].name, CommandLine(profiles[p].arguments), Medians(rounds[p]),
                          rounds[p].front().samples});
    }
    if (settings.json) {
      PrintJson(settings, measured);
    } else {
      PrintText(settings, measured);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "form_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
