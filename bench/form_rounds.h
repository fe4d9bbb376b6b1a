// SPDX-License-Identifier: MIT
// A round of a program (each session, the waiting form and the storm, each in a fresh run) and
// the figures over the rounds.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench_options.h"
#include "figures.h"
#include "form_sessions.h"

struct Round {
  Figures figures;
  std::map<std::string, std::string> samples;
  std::map<std::string, std::vector<double>> latencies;  // by session
};

Round MeasureRound(const Profile& profile, const Settings& settings);
// The run that waits alone: its idle seconds, its memory and the long session's growth.
Round MeasureWaitingRound(const Profile& profile, const Settings& settings);

// Each figure's median over the rounds, but the latencies' percentiles over every key of every
// round: a round's few dozen keys make its p99 its slowest key.
Figures Medians(const std::vector<Round>& rounds);
