// Reading and tokenizing a delimited text file against `wc -l` on the same file, in the same
// sitting, and the peak resident memory of one full read.
//
//   corvina_bench_text [size-MiB=1024] [rounds=5]   throughput; the file is generated in the
//                                                   temporary folder and removed afterwards
//   corvina_bench_text --generate size-MiB file     write a generated file
//   corvina_bench_text --read file                  one full read; prints rows and peak memory
//
// The file has 12 columns: numbers, words, quoted fields with delimiters and doubled quotes, and
// every 25th record a quoted field holding a line break. Each round times `wc -l`, the block
// reader alone (lines only), and the text reader (records and fields); medians and ratios
// against `wc -l` are printed.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "BenchTiming.h"
#include "text/BlockTextReader.h"
#include "text/TxtReader.h"

namespace {

using Clock = std::chrono::steady_clock;

void Generate(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  static constexpr std::string_view kWords[] = {"north", "south", "east", "west", "harbour", "station", "market", "mill"};
  std::uint64_t state = 7;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  };
  std::string chunk = "id,code,name,amount,date,city,street,note,qty,flag,comment,tail\n";
  std::size_t written = 0;
  for (std::uint64_t row = 1; written < bytes; ++row) {
    const std::uint32_t r = next();
    chunk += std::to_string(row);
    chunk += ",C" + std::to_string(r % 100000);
    chunk += ",\"" + std::string(kWords[r % 8]) + ", " + std::string(kWords[(r >> 3) % 8]) + "\"";
    chunk += "," + std::to_string((r >> 5) % 100000) + "." + std::to_string(r % 100);
    chunk += ",2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 10);
    chunk += "," + std::string(kWords[(r >> 7) % 8]);
    chunk += ",\"" + std::to_string(r % 999) + " " + std::string(kWords[(r >> 9) % 8]) + " road\"";
    chunk += (r % 4 == 0) ? ",\"said \"\"yes\"\"\"" : ",plain";
    chunk += "," + std::to_string(r % 50);
    chunk += (r & 1) != 0 ? ",Y" : ",N";
    chunk += (row % 25 == 0) ? ",\"first line\nsecond line\"" : ",\"" + std::string(kWords[(r >> 11) % 8]) + "\"";
    chunk += ",end\n";
    if (chunk.size() >= (1U << 22)) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      written += chunk.size();
      chunk.clear();
    }
  }
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

using corvina::bench::Median;
using corvina::bench::Seconds;
using corvina::bench::WcLines;

struct TReadResult {
  std::int64_t Rows = 0;
  std::uint64_t Checksum = 0;  // keeps the fields from being optimised away
};

// What an import does with the reader, without the copies of ColumnValue: every field of every
// record is looked at.
TReadResult ReadAll(const std::string& path) {
  corvina::TTxtReader reader;
  reader.SetFileName(path);
  reader.SetDelimiter(u',');
  reader.SetQuoteChar(u'"');
  reader.SetHasHeader(true);
  reader.SetMultiLine(true);
  reader.Open();
  TReadResult result;
  while (reader.HasNext()) {
    for (const std::string_view value : reader.Values()) result.Checksum += value.size();
    ++result.Rows;
    reader.Next();
  }
  reader.Close();
  return result;
}

std::int64_t ReadLines(const std::string& path) {
  corvina::TBlockTextReader reader;
  reader.OpenFile(path);
  std::string_view line;
  std::size_t bytes = 0;
  while (reader.ReadLine(line)) bytes += line.size();
  if (bytes == 0) std::puts("");
  return reader.LinesRead();
}

long PeakResidentKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Throughput(std::size_t sizeMiB, int rounds) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("corvina-text-" + std::to_string(::getpid()) + ".csv")).string();
  std::printf("generating %zu MiB in %s\n", sizeMiB, path.c_str());
  Generate(path, sizeMiB << 20);
  const auto fileBytes = static_cast<double>(std::filesystem::file_size(path));

  long long wc = WcLines(path);  // also brings the file into the page cache
  TReadResult read;
  std::int64_t lines = 0;
  std::vector<double> wcTimes, lineTimes, readTimes;
  for (int r = 0; r < rounds; ++r) {
    wcTimes.push_back(Seconds([&] { wc = WcLines(path); }));
    lineTimes.push_back(Seconds([&] { lines = ReadLines(path); }));
    readTimes.push_back(Seconds([&] { read = ReadAll(path); }));
  }
  std::filesystem::remove(path);

  const double wcMedian = Median(wcTimes);
  const double lineMedian = Median(lineTimes);
  const double readMedian = Median(readTimes);
  const double mib = fileBytes / (1 << 20);
  std::printf("file: %.0f MiB, %lld lines (wc -l), %lld lines read, %lld records\n", mib, wc,
              static_cast<long long>(lines), static_cast<long long>(read.Rows));
  std::printf("median of %d rounds      seconds    MiB/s  ratio to wc -l\n", rounds);
  std::printf("  wc -l                  %7.3f  %7.0f  1.00\n", wcMedian, mib / wcMedian);
  std::printf("  lines (block reader)   %7.3f  %7.0f  %.2f\n", lineMedian, mib / lineMedian, lineMedian / wcMedian);
  std::printf("  records (text reader)  %7.3f  %7.0f  %.2f\n", readMedian, mib / readMedian, readMedian / wcMedian);
  std::printf("peak resident memory: %ld MiB\n", PeakResidentKiB() / 1024);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
      Generate(argv[3], std::strtoull(argv[2], nullptr, 10) << 20);
      return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
      const TReadResult result = ReadAll(argv[2]);
      std::printf("records %lld checksum %llu peak_rss_kib %ld\n", static_cast<long long>(result.Rows),
                  static_cast<unsigned long long>(result.Checksum), PeakResidentKiB());
      return 0;
    }
    const std::size_t sizeMiB = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    return Throughput(sizeMiB, rounds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
