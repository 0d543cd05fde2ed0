#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace corvina::bench {

// Wall-clock seconds of one run of the work.
inline double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `wc -l` on the file, the baseline of the reading benchmarks; -1 when it cannot run.
inline long long WcLines(const std::string& path) {
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  FILE* pipe = ::popen(("wc -l < " + quoted).c_str(), "r");
  if (pipe == nullptr) return -1;
  long long lines = -1;
  if (std::fscanf(pipe, "%lld", &lines) != 1) lines = -1;
  ::pclose(pipe);
  return lines;
}

}  // namespace corvina::bench
