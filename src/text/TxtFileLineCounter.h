#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvina {

// Counts the lines of a text file from its raw bytes, without decoding: line feeds (the code
// unit 000A in a UTF-16 file), plus a last line without a line break unless it is a single
// space. Carriage returns alone do not count, so the result is an estimate for progress.
class TTxtFileLineCounter {
 public:
  static constexpr std::size_t kChunkSize = 0x100000;  // 1 MiB: stays in cache while it is counted

  explicit TTxtFileLineCounter(std::string path) : FPath(std::move(path)) {}
  // The count of a run that was stopped while counting: not known.
  static constexpr std::int32_t kNotKnown = -1;

  // 0 when the file cannot be opened; at most INT32_MAX. The event pump runs after each chunk; a
  // run's stop ends the count with kNotKnown.
  std::int32_t CountLines() const;
  static std::int32_t CountLines(const std::string& path) { return TTxtFileLineCounter(path).CountLines(); }
  // The full count, for files of more than 2^31 lines.
  std::int64_t CountLines64() const;

 private:
  std::string FPath;
};

// Line counts of the files seen by this process, so that an unchanged file is counted once. A
// file counts as unchanged while its modification time (to the nanosecond) and its size are.
// Used from the main thread only.
class TFileLineCountCache {
 public:
  static std::int32_t GetLineCount(const std::string& path);
  static void Clear();
  // The number of files counted (tests check that a preview counted nothing).
  static std::size_t Size();
};

}  // namespace corvina
