// SPDX-License-Identifier: MIT
#include "form_rounds.h"

#include <algorithm>

#include "form_run.h"
#include "resize_storm.h"
#include "waiting_figures.h"

// Turns fresh runs of one program into a round's figures, and several rounds into their medians.
// Each session gets a Run of its own, then the waiting form and the storm add theirs; the notes of
// them all are folded together, startups into a median, peak and gap at their largest, counts as
// sums. Medians pairs figures by position, not by name, so the rounds of a program must put the
// same figures in the same order.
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
    // The running peak stands first on purpose: std::max keeps its first argument when the
    // comparison is false, so a run whose peak is NAN is passed over instead of spoiling the
    // round's peak.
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

Round MeasureWaitingRound(const Profile& profile, const Settings& settings) {
  Round round;
  const RunNotes notes = MeasureWaiting(profile, settings, round.figures);
  round.samples = notes.samples;
  Put(round.figures, "peak_kib", notes.peak_kib);
  return round;
}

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
      // at() throws if a round lacks a session that the first one has. Unanswered keys left no
      // latency, so the vectors may differ in length.
      const std::vector<double>& latencies = round.latencies.at(session);
      pooled.insert(pooled.end(), latencies.begin(), latencies.end());
    }
    PutLatencies(medians, session, pooled);
  }
  return medians;
}
