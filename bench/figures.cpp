// SPDX-License-Identifier: MIT
#include "figures.h"

#include <algorithm>
#include <cmath>

// Collects named figures and works out the statistics behind them. A statistic of no values is
// NaN, which marks a missing figure instead of passing for a measured zero. Put appends without
// looking for the name, so the order of calls becomes the order of the report.
void Put(Figures& figures, const std::string& name, double value) {
  figures.emplace_back(name, value);
}

// Takes a copy because it sorts; the caller's order stays. For 1, 2, 4, 9 it gives (2 + 4) / 2 =
// 3.
double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  // With 25 values and a share of 0.90, 22.5 rounds up to rank 23, index 22. The clamp keeps a
  // share of 0 at the first value.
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

void PutLatencies(Figures& figures, const std::string& session,
                  const std::vector<double>& latencies) {
  // Fills entries already Put under these names, keeping their places; a name not in the list is
  // not added.
  for (auto& [name, value] : figures) {
    if (name == session + "_latency_median_ms") value = Median(latencies);
    if (name == session + "_latency_p90_ms") value = Percentile(latencies, 0.90);
    if (name == session + "_latency_p99_ms") value = Percentile(latencies, 0.99);
    if (name == session + "_latency_max_ms") value = Max(latencies);
  }
}
