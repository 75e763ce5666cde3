// A benchmark's goals and the figures held against them. Each goal is reported as three
// counters, "goal <what>", "limit <what>" and "at_most <what>" (1 when the figure must not
// exceed the limit, 0 when it must reach it); `./build.sh bench` gathers them from every
// benchmark's JSON output into one closing table (GoalTable.cpp).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

enum class Goal { kAtMost, kAtLeast };

// `what` names the figure as a person reads it in the table, e.g. "pan: 65,536 / 4,096
// samples"; it must be unique within the benchmark.
inline void ReportGoal(benchmark::State& state, const std::string& what, double figure, Goal goal,
                       double limit) {
  state.counters["goal " + what] = figure;
  state.counters["limit " + what] = limit;
  state.counters["at_most " + what] = goal == Goal::kAtMost ? 1 : 0;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median of the ratios of times taken side by side, pair by pair, which a machine
// busy with other work slows alike.
inline double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (b[i] > 0) r.push_back(a[i] / b[i]);
  }
  return Median(std::move(r));
}

// Runs `f` and returns its wall time in milliseconds.
template <typename F>
double TimedMs(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
