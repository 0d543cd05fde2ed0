#pragma once

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvina {

struct TPcreCodeDeleter {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct TPcreMatchDataDeleter {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};
using TPcreCode = std::unique_ptr<pcre2_code, TPcreCodeDeleter>;
using TPcreMatchData = std::unique_ptr<pcre2_match_data, TPcreMatchDataDeleter>;

// One compiled regular expression: UTF-8 without Unicode properties (so \d, \s and \w stay
// ASCII), JIT-compiled where the platform allows. Invalid UTF-8 in a subject never matches a
// character, so any byte string may be passed.
class TPcrePattern {
 public:
  // Throws Error naming the pattern when it does not compile. Extra options such as
  // PCRE2_ANCHORED are added to the standard ones.
  explicit TPcrePattern(const std::string& pattern, std::uint32_t extraOptions = 0);

  // Leftmost match with empty matches refused; the match data must come from NewMatchData.
  // Returns false on no match and on any engine error.
  bool Match(std::string_view subject, pcre2_match_data* data) const;

  TPcreMatchData NewMatchData() const;
  bool IsJit() const { return FJit; }
  const pcre2_code* Code() const { return FCode.get(); }

 private:
  TPcreCode FCode;
  bool FJit = false;
};

}  // namespace corvina
