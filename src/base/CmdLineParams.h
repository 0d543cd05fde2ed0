#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/SqlPasswordMask.h"

namespace corvina {

// Command-line arguments of the form name=value. Names are matched without regard to case, the
// value is everything after the first "=", trimmed of blanks and control characters, and the
// first occurrence of a name counts. Arguments without "=" are kept but never match a name.
class TCmdLineParams {
 public:
  TCmdLineParams() = default;
  explicit TCmdLineParams(std::vector<std::string> args) : FArgs(std::move(args)) {}

  const std::vector<std::string>& Args() const { return FArgs; }
  bool Empty() const { return FArgs.empty(); }
  bool Has(std::string_view name) const;
  std::string Value(std::string_view name) const;
  // "mysql_" + name is preferred when both are given.
  std::string ConnectionValue(std::string_view name) const;
  bool HasConnectionValue(std::string_view name) const;
  // True when the lower-cased name of any argument contains "database" or "server".
  bool HasConnectionParams() const;
  // Whether any argument is exactly one of the given flags ("--help", ...).
  bool HasFlag(std::string_view flag) const;

  static std::string TrimValue(std::string_view text);
  static std::string NameOf(std::string_view arg);  // empty when there is no "="

 private:
  std::vector<std::string> FArgs;
};

}  // namespace corvina
