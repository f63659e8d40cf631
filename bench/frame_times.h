#pragma once
// The per-frame times of a detection benchmark as its counters.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quorel {

// "mean_ms" and "p95_ms": the mean and the 95th percentile of the frames'
// times (milliseconds; at least one).
inline void reportTimes(benchmark::State& state, std::vector<double> milliseconds) {
  std::sort(milliseconds.begin(), milliseconds.end());
  double sum = 0;
  for (const double ms : milliseconds) sum += ms;
  const std::size_t n = milliseconds.size();
  state.counters["mean_ms"] = sum / static_cast<double>(n);
  state.counters["p95_ms"] = milliseconds[std::min(n - 1, static_cast<std::size_t>(0.95 * static_cast<double>(n)))];
}

}  // namespace quorel
