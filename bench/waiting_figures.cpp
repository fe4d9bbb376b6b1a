// SPDX-License-Identifier: MIT
#include "waiting_figures.h"

namespace {

void Idle(Run& run, Figures& figures) {
  PtyProgram& program = run.program();
  const Settings& settings = run.settings();
  const std::int64_t cpu_before = program.CpuNanoseconds();
  const Clock::time_point start = Clock::now();
  const std::vector<Answer> answers =
      program.ReadUntil(start + std::chrono::seconds(settings.idle_seconds), settings.settle);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::int64_t cpu_after = program.CpuNanoseconds();
  double bytes = 0;
  std::vector<double> sizes;
  for (const Answer& answer : answers) {
    bytes += static_cast<double>(answer.bytes.size());
    sizes.push_back(static_cast<double>(answer.bytes.size()));
    run.Note(answer);
  }
  Put(figures, "idle_cpu_percent",
      cpu_before < 0 || cpu_after < 0
          ? NAN
          : 100.0 * static_cast<double>(cpu_after - cpu_before) / 1e9 / seconds);
  Put(figures, "idle_bytes_per_second", bytes / seconds);
  Put(figures, "idle_answers_per_second", static_cast<double>(answers.size()) / seconds);
  if (settings.bits_per_second > 0) {
    Put(figures, "clock_share_of_the_line_percent",
        100.0 * bytes / seconds * 10.0 / settings.bits_per_second);
  }
  // A tick of the median size stands for all of them.
  const double typical = Median(sizes);
  for (const Answer& answer : answers) {
    if (static_cast<double>(answer.bytes.size()) == typical) {
      run.NoteSample("tick", answer.bytes);
      break;
    }
  }
}

// The waiting form's memory, as each running copy costs it and as tools show it.
void WaitingMemory(Run& run, Figures& figures) {
  const ProcessMemory memory = run.program().Memory();
  Put(figures, "waiting_private_dirty_kib", memory.private_dirty_kib);
  Put(figures, "waiting_pss_kib", memory.pss_kib);
  Put(figures, "waiting_rss_kib", memory.rss_kib);
}

// What a long session leaves behind: the Private_Dirty that 10,000 keys add, typed in bursts
// that edit the first field and step away from it and back.
void LongSession(Run& run, Figures& figures) {
  constexpr int kKeys = 10000;
  PtyProgram& program = run.program();
  const Settings& settings = run.settings();
  const std::vector<UserKey> cycle = Joined({Typed("abcd"), Named(VTERM_KEY_BACKSPACE, 4),
                                             Named(VTERM_KEY_DOWN, 1), Named(VTERM_KEY_UP, 1)});
  constexpr int kCyclesABurst = 10;
  std::string burst;
  for (int i = 0; i < kCyclesABurst; ++i) {
    for (const UserKey& key : cycle) burst += program.KeyBytes(key);
  }
  const double before = program.Memory().private_dirty_kib;
  const int burst_keys = kCyclesABurst * static_cast<int>(cycle.size());
  // A burst that ends where it began may well be answered with nothing.
  for (int sent = 0; sent < kKeys; sent += burst_keys) {
    program.Send(burst);
    program.ReadAnswer(settings.settle, settings.settle * 5);
  }
  program.ReadAnswer(settings.settle * 10, std::chrono::seconds(1));
  if (program.ended() || !run.Ready()) run.Fail("the form was not waiting after the long session");
  Put(figures, "growth_after_10000_keys_kib", program.Memory().private_dirty_kib - before);
}

}  // namespace

RunNotes MeasureWaiting(const Profile& profile, const Settings& settings, Figures& figures) {
  Run idle(profile, settings);
  idle.WaitForForm();
  Idle(idle, figures);
  WaitingMemory(idle, figures);
  // Over a modem line 10,000 keys would take an hour, and memory does not depend on the line.
  if (settings.bits_per_second == 0) LongSession(idle, figures);
  return idle.Finish();
}
