#pragma once

#include <string>
#include <utility>
#include <vector>

namespace corvina {

// The headline of the error report dialog: a known kind of failure gets a short name, anything
// else is shown as it is. The prefix tests are case-sensitive.
std::string ReportMessageLabel(const std::string& message, bool fromDatabase);

// The name=value fields of an error report, in the order they were first set. Names are matched
// without regard to case; setting an empty value removes the field.
class TReportFields {
 public:
  using TItem = std::pair<std::string, std::string>;

  void Set(const std::string& name, const std::string& value);
  std::string Value(const std::string& name) const;  // empty when absent
  bool Has(const std::string& name) const;
  const std::vector<TItem>& Items() const { return FItems; }

 private:
  std::vector<TItem> FItems;
};

// What the running program says about itself and the failure: "app_name", "os_version",
// "app_version" (full version and architecture), "info" (message and system information), "msg".
TReportFields ErrorReportFields(const std::string& message, const std::string& osVersion,
                                const std::string& systemInfo);

}  // namespace corvina
