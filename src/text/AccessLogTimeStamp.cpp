#include "text/AccessLogTimeStamp.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string>

namespace corvina {

namespace {

// The first row of the date-format table; as the first row it decides alone whether the
// detection answers with its name.
constexpr const char* kPattern =
    R"(^([1|2][0-9]|3[0-1]|0?[0-9])/([^\d\s\-\\]*)/(\d{4}):(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)";

struct TCompiled {
  pcre2_code* Code = nullptr;
  TCompiled() {
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error, &offset,
                         nullptr);
  }
  ~TCompiled() { pcre2_code_free(Code); }
  TCompiled(const TCompiled&) = delete;
  TCompiled& operator=(const TCompiled&) = delete;
};

// As the detection prepares a value: trimmed, upper case, one level of quotes removed.
std::string Prepare(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  std::string value(text.substr(first, last - first));
  for (char& c : value) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const char quote : {'"', '\''}) {
    if (value.size() >= 2 && value.front() == quote && value.back() == quote) {
      std::string inner;
      for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        inner += value[i];
        if (value[i] == quote && i + 2 < value.size() && value[i + 1] == quote) ++i;
      }
      value = std::move(inner);
    }
  }
  return value;
}

}  // namespace

bool IsAccessLogTimeStamp(std::string_view text) {
  static const TCompiled compiled;
  if (compiled.Code == nullptr) return false;
  const std::string value = Prepare(text);
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(compiled.Code, nullptr), &pcre2_match_data_free);
  const int rc = pcre2_match(compiled.Code, reinterpret_cast<PCRE2_SPTR>(value.data()), value.size(), 0,
                             PCRE2_NOTEMPTY, data.get(), nullptr);
  return rc >= 0;
}

}  // namespace corvina
