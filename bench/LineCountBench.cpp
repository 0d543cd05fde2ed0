// Line counting against `wc -l` on the same generated file, in the same sitting.
//
//   corvina_bench_linecount [size-MiB=1024] [rounds=5] [file]
//
// The file (a 12-column CSV with quoted fields and embedded line breaks) is generated in the
// system's temporary folder and removed afterwards; a named file is generated when missing and
// kept. Each round times
// `wc -l`, TTxtFileLineCounter and a full pass of TBlockTextReader over the lines; medians and
// ratios against `wc -l` are printed.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "BenchTiming.h"
#include "text/BlockTextReader.h"
#include "text/TxtFileLineCounter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Deterministic rows: numbers, words, a quoted field with a comma, now and then a quoted field
// holding a line break.
void Generate(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string chunk;
  std::uint64_t state = 42;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  };
  static constexpr std::string_view kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
  std::size_t written = 0;
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < (1U << 22)) {
      const std::uint32_t r = next();
      chunk += std::to_string(r % 1000000);
      chunk += ",\"" + std::string(kWords[r % 8]) + ", " + std::string(kWords[(r >> 3) % 8]) + "\"";
      chunk += "," + std::to_string((r >> 6) % 10000) + "." + std::to_string(r % 100);
      chunk += ",2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 10);
      for (int c = 0; c < 6; ++c) chunk += "," + std::string(kWords[(r >> c) % 8]);
      chunk += (r % 50 == 0) ? ",\"first line\nsecond line\"" : ",\"plain\"";
      chunk += ",end\n";
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    written += chunk.size();
  }
}

using corvina::bench::Median;
using corvina::bench::Seconds;
using corvina::bench::WcLines;

}  // namespace

int main(int argc, char** argv) {
  const std::size_t sizeMiB = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const bool own = argc <= 3;
  const std::string path = own ? (std::filesystem::temp_directory_path() /
                                  ("corvina-linecount-" + std::to_string(::getpid()) + ".csv"))
                                     .string()
                               : argv[3];
  if (own || !std::filesystem::exists(path)) {
    std::printf("generating %zu MiB in %s\n", sizeMiB, path.c_str());
    Generate(path, sizeMiB << 20);
  }
  const auto fileBytes = static_cast<double>(std::filesystem::file_size(path));

  long long wc = WcLines(path);  // also brings the file into the page cache
  std::int64_t counted = 0;
  std::int64_t readLines = 0;
  std::vector<double> wcTimes, countTimes, readTimes;
  for (int r = 0; r < rounds; ++r) {
    wcTimes.push_back(Seconds([&] { wc = WcLines(path); }));
    countTimes.push_back(Seconds([&] { counted = corvina::TTxtFileLineCounter(path).CountLines64(); }));
    readTimes.push_back(Seconds([&] {
      corvina::TBlockTextReader reader;
      reader.OpenFile(path);
      std::string_view line;
      std::size_t bytes = 0;
      while (reader.ReadLine(line)) bytes += line.size();
      readLines = reader.LinesRead();
      if (bytes == 0) std::puts("");
    }));
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);

  const double wcMedian = Median(wcTimes);
  const double countMedian = Median(countTimes);
  const double readMedian = Median(readTimes);
  const double gib = fileBytes / (1 << 30);
  std::printf("file: %.0f MiB, wc -l: %lld lines, TTxtFileLineCounter: %lld lines, TBlockTextReader: %lld lines\n",
              fileBytes / (1 << 20), wc, static_cast<long long>(counted), static_cast<long long>(readLines));
  std::printf("median of %d rounds (seconds, GiB/s, ratio to wc -l):\n", rounds);
  std::printf("  wc -l                %8.3f  %6.2f  1.00\n", wcMedian, gib / wcMedian);
  std::printf("  TTxtFileLineCounter  %8.3f  %6.2f  %.2f\n", countMedian, gib / countMedian, countMedian / wcMedian);
  std::printf("  TBlockTextReader     %8.3f  %6.2f  %.2f\n", readMedian, gib / readMedian, readMedian / wcMedian);
  std::printf("peak resident memory: %ld MiB\n", usage.ru_maxrss / 1024);
  if (own) std::filesystem::remove(path);
  return counted == wc ? 0 : 1;
}
