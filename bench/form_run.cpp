// SPDX-License-Identifier: MIT
#include "form_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

using std::chrono::milliseconds;

// Added to the settle time, this is how much of the current second must be left before a key is
// sent: with a settle of 50 ms, more than 110 ms.
constexpr milliseconds kLatencyAllowance{60};
constexpr milliseconds kTickAllowance{40};

// Compares the whole seconds at both ends of the span: from 12.95 s, 80 ms end at 13.03 s, so 12
// against 13 gives true.
bool CrossesASecond(std::chrono::system_clock::time_point from, Clock::duration span) {
  return std::chrono::floor<std::chrono::seconds>(from) !=
         std::chrono::floor<std::chrono::seconds>(from + span);
}

// The two vectors may differ in length: an unanswered key adds a size of 0 but no latency, so it
// lowers the byte figures and leaves the latency ones alone.
void PutSession(const Session& session, Figures& figures, const std::vector<double>& latencies,
                const std::vector<double>& sizes, double cpu_us_per_key) {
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

}  // namespace

Run::Run(const Profile& profile, const Settings& settings)
    : profile_(profile), settings_(settings), directory_(MakeDirectory()) {
  // Started in the body, once the directory exists, because the program is launched in it.
  program_.emplace(Launch{.arguments = profile.arguments,
                          .directory = directory_,
                          .term = settings.term,
                          .columns = settings.columns,
                          .rows = settings.rows,
                          .bits_per_second = settings.bits_per_second});
}

Run::~Run() {
  // The program goes first, so that its directory is not removed under it while it runs. The error
  // code keeps a failed removal from throwing out of the destructor.
  program_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void Run::WaitForForm() {
  Answer all;
  // A modem line takes its time: dialog's first screen is half a minute at 2400 bit/s.
  const Clock::time_point give_up =
      Clock::now() + std::chrono::seconds(settings_.bits_per_second > 0 ? 120 : 10);
  while (!Ready()) {
    if (program_->ended() || Clock::now() > give_up) Fail("the form never came up");
    // Each read gets only what is left until the deadline, so many small answers cannot stretch
    // the wait. Startup ends at the last byte received before Ready holds, not at the moment it is
    // noticed, so the settle time is not counted.
    const Answer answer = program_->ReadAnswer(settings_.settle, give_up - Clock::now());
    if (answer.empty()) continue;
    all.bytes += answer.bytes;
    all.last = answer.last;
    Note(answer);
  }
  notes_.startup_ms = Ms(all.last - program_->started());
  notes_.startup_bytes = static_cast<double>(all.bytes.size());
}

// Keys sent without being measured. Each answer is still read to its end and dropped, or its bytes
// would be counted in the answer to the next key.
void Run::Type(const std::vector<UserKey>& keys) {
  for (const UserKey& key : keys) {
    program_->Send(program_->KeyBytes(key));
    program_->ReadAnswer(settings_.settle, std::chrono::seconds(2));
  }
}

void Run::Measure(const Session& session, Figures& figures, std::vector<double>& latencies) {
  std::vector<double> sizes;
  // CPU time is taken once around the whole session, so it also holds the ticks drawn between
  // keys. It is shared over all keys, answered or not: 6,800,000 ns over 34 keys give 200 us a
  // key.
  const std::int64_t cpu_before = program_->CpuNanoseconds();
  for (std::size_t i = 0; i < session.keys.size(); ++i) {
    AwayFromTheSecond();
    const std::string bytes = program_->KeyBytes(session.keys[i]);
    // The wall clock is read beside the send because only it tells where a second begins; the
    // latency itself comes from Clock.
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
    // The span includes the quiet after the answer, since a tick there would have been read as
    // part of it. Such an answer is counted but its latency stays in.
    if (CrossesASecond(wall, answer.last + settings_.settle - sent)) ++notes_.near_a_tick;
    // The tenth key's answer serves as the session's sample; a session with fewer keys, or one
    // whose tenth goes unanswered, leaves none.
    if (i == 9) notes_.samples[session.name] = answer.bytes;
    Trace(session, i, latencies.back(), answer);
  }
  const std::int64_t cpu_after = program_->CpuNanoseconds();
  // Comes before the figures are put, so a session that did not reach its expected screen throws
  // and reports nothing.
  Check(session);
  PutSession(session, figures, latencies, sizes,
             cpu_before < 0 || cpu_after < 0 ? NAN
                                             : static_cast<double>(cpu_after - cpu_before) / 1e3 /
                                                   static_cast<double>(session.keys.size()));
}

RunNotes Run::Finish() {
  // Read before Stop, while the program is still there to ask; a negative result becomes NAN.
  const long peak = program_->PeakKib();
  notes_.peak_kib = peak < 0 ? NAN : static_cast<double>(peak);
  program_->Stop();
  return notes_;
}

void Run::Note(const Answer& answer) {
  notes_.largest_gap_ms = std::max(notes_.largest_gap_ms, Ms(answer.largest_gap));
}

void Run::NoteSample(const std::string& name, const std::string& bytes) {
  notes_.samples[name] = bytes;
}

bool Run::Ready() const {
  if (!program_->cursor_visible()) return false;
  const std::string screen = program_->ScreenText();
  // A profile that names no texts counts as ready at the first character that is neither a space
  // nor a line end.
  if (profile_.ready.empty()) return screen.find_first_not_of(" \n") != std::string::npos;
  return std::all_of(profile_.ready.begin(), profile_.ready.end(), [&](const std::string& text) {
    return screen.find(text) != std::string::npos;
  });
}

bool Run::FirstFieldShows(char character) const {
  const std::string screen = program_->ScreenText();
  const auto label = screen.find(profile_.first_label);
  if (label == std::string::npos) return false;
  const auto row_end = screen.find('\n', label);
  // The search starts at the label and must hit before its row ends, so the label's own characters
  // count as well. A character that is not found gives npos, which is never below row_end.
  return screen.find(character, label) < row_end;
}

void Run::Fail(const std::string& what) const {
  throw std::runtime_error(profile_.name + ": " + what + "; the screen:\n" +
                           program_->ScreenText());
}

std::filesystem::path Run::MakeDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorn-bench-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so the pattern holds the real path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void Run::Check(const Session& session) const {
  const std::string screen = program_->ScreenText();
  for (const std::string& text : session.shows) {
    if (screen.find(text) == std::string::npos) {
      Fail("after the " + session.name + " session the screen lacks \"" + text + "\"");
    }
  }
}

void Run::Trace(const Session& session, std::size_t key, double latency,
                const Answer& answer) const {
  if (!settings_.trace) return;
  std::fprintf(stderr, "%s %s key %zu: %.3f ms, %zu bytes: %s\n", profile_.name.c_str(),
               session.name.c_str(), key + 1, latency, answer.bytes.size(),
               Printable(answer.bytes).c_str());
}

// The clock ticks as each second begins. A key is sent only where its answer and the quiet
// after it end before the next second, so that no tick is counted as part of an answer.
void Run::AwayFromTheSecond() {
  const auto now = std::chrono::system_clock::now();
  const auto into = now - std::chrono::floor<std::chrono::seconds>(now);
  const auto left = std::chrono::seconds(1) - into;
  if (left > settings_.settle + kLatencyAllowance) return;
  // With a settle of 50 ms and 70 ms left in the second, this reads on for 110 ms, until 40 ms
  // into the next one, so that the tick is taken in here and not in the next key's answer.
  program_->ReadUntil(Clock::now() + left + kTickAllowance, settings_.settle);
  program_->ReadAnswer(settings_.settle, Clock::duration::zero());
}
