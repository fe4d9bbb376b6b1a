// SPDX-License-Identifier: MIT
#include "resize_storm.h"

namespace {

// Forty resizes in two seconds, ending in the size the run began with, then a character typed
// into the first field: how long until the screen shows it.
void Storm(Run& run, Figures& figures) {
  constexpr int kResizes = 40;
  constexpr std::chrono::milliseconds kBetween{50};
  PtyProgram& program = run.program();
  const Settings& settings = run.settings();
  for (int resize = 1; resize <= kResizes; ++resize) {
    const bool last = resize == kResizes;
    program.Resize(last ? settings.columns : settings.columns + 20 * (resize % 2),
                   last ? settings.rows : settings.rows + 5 * (resize % 2));
    program.ReadFor(Clock::now() + kBetween);
  }
  const Clock::time_point sent = program.Send("Z");
  const Clock::time_point give_up = sent + std::chrono::seconds(300);
  while (!run.FirstFieldShows('Z')) {
    if (program.ended() || Clock::now() > give_up) run.Fail("the echo never came after the storm");
    program.ReadAnswer(std::chrono::milliseconds(1), give_up - Clock::now());
  }
  Put(figures, "storm_echo_ms", Ms(Clock::now() - sent));
}

}  // namespace

RunNotes MeasureStorm(const Profile& profile, const Settings& settings, Figures& figures) {
  Run storm(profile, settings);
  storm.WaitForForm();
  Storm(storm, figures);
  return storm.Finish();
}
