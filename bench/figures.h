// SPDX-License-Identifier: MIT
// Named figures and the statistics that make them: medians, nearest-rank percentiles, means.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pty/pty_program.h"

// Named figures in the order they are reported.
using Figures = std::vector<std::pair<std::string, double>>;

void Put(Figures& figures, const std::string& name, double value);

double Median(std::vector<double> values);
// Nearest rank: the smallest value that at least `share` of the values do not exceed.
double Percentile(std::vector<double> values, double share);
double Mean(const std::vector<double>& values);
double Max(const std::vector<double>& values);
double Ms(Clock::duration duration);

// Sets the session's latency figures from `latencies`.
void PutLatencies(Figures& figures, const std::string& session,
                  const std::vector<double>& latencies);
