#include "formats/Pcre.h"

#include <array>

#include "base/Errors.h"

namespace corvina {

TPcrePattern::TPcrePattern(const std::string& pattern, std::uint32_t extraOptions) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  FCode.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                            PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | extraOptions, &errorCode, &errorOffset, nullptr));
  if (!FCode) {
    std::array<PCRE2_UCHAR, 256> message{};
    pcre2_get_error_message(errorCode, message.data(), message.size());
    throw Error("Cannot compile the pattern \"" + pattern + "\" at offset " + std::to_string(errorOffset) + ": " +
                reinterpret_cast<const char*>(message.data()));
  }
  // Without JIT (unsupported platform, or memory that may not be executable) the interpreter
  // gives the same results, only slower.
  FJit = pcre2_jit_compile(FCode.get(), PCRE2_JIT_COMPLETE) == 0;
}

bool TPcrePattern::Match(std::string_view subject, pcre2_match_data* data) const {
  static constexpr char kEmpty[] = "";
  const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data() != nullptr ? subject.data() : kEmpty);
  const int rc = FJit ? pcre2_jit_match(FCode.get(), text, subject.size(), 0, PCRE2_NOTEMPTY, data, nullptr)
                      : pcre2_match(FCode.get(), text, subject.size(), 0, PCRE2_NOTEMPTY, data, nullptr);
  return rc >= 0;  // 0: matched, with more groups than this match data holds
}

TPcreMatchData TPcrePattern::NewMatchData() const {
  TPcreMatchData data(pcre2_match_data_create_from_pattern(FCode.get(), nullptr));
  if (!data) throw std::bad_alloc();
  return data;
}

}  // namespace corvina
