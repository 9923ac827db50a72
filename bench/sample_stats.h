// Wall-clock timing and the summaries the benchmarks print.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace norvane::bench {

using Seconds = std::chrono::duration<double>;

// Counts from the steady clock's arbitrary epoch, so only the difference between two calls means
// anything.
inline double Now() {
  return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Sorts its own copy, so the caller's order stays; 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

inline double Minimum(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

}  // namespace norvane::bench
