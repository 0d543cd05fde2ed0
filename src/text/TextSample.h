#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvina {

// The lines that proposals are made from: from the start row on, at most kSampleLines lines or
// kSampleBytes bytes of the file, whichever comes first, so a proposal costs the same on a file of
// many gigabytes as on a small one.
struct TTextSample {
  static constexpr std::size_t kSampleLines = 1000;
  static constexpr std::int64_t kSampleBytes = 1 << 20;

  std::string EncodingName;         // as resolved by the block reader
  std::vector<std::string> Lines;   // decoded to UTF-8, without their line breaks
  std::vector<std::string> Breaks;  // the break after each line ("" for a last line without one)
  bool ReachedEnd = false;          // the sample holds every line of the file from the start row
};

// Reads the sample of a file under a character-set name of the block reader. A
// first line longer than the sample ends it (a file without line breaks gives no lines). Raises
// the reader's open and read errors.
TTextSample ReadTextSample(const std::string& path, const std::string& encodingName, std::int32_t startRow);

// The character set to propose: the byte-order mark's, UTF-16 by its zero bytes, "UTF-8" when the
// first kSampleBytes are valid UTF-8, else "Ansi" (the configured legacy code page).
std::string ProposeCharset(const std::string& path);

// Empty when the first kSampleBytes read cleanly as UTF-8 or through the configured legacy code
// page; otherwise a warning that names the code page tried and tells how to set another.
std::string CharsetWarning(const std::string& path);

}  // namespace corvina
