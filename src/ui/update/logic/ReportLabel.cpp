/*
 * Names the headline of an error report and holds its name/value fields. TReportFields is a vector
 * of pairs searched in order with ASCII case-insensitive name matching, so Set, Value and Has
 * agree on which name is the same. ErrorReportFields fills one with the program's description and
 * the failure message.
 */
#include "ui/update/logic/ReportLabel.h"

#include <algorithm>

#include "base/TextUtil.h"
#include "ui/update/logic/VersionText.h"

namespace corvina {

std::string ReportMessageLabel(const std::string& message, bool fromDatabase) {
  // The prefix tests come before fromDatabase, so an access violation in database code is still
  // labelled "Memory Error".
  if (StartsWith(message, "Assertion failure")) return "Assertion failure";
  if (StartsWith(message, "Access violation")) return "Memory Error";
  if (fromDatabase) return "Database Error";
  return message;
}

void TReportFields::Set(const std::string& name, const std::string& value) {
  const auto found =
      std::find_if(FItems.begin(), FItems.end(), [&](const TItem& item) { return SameTextAscii(item.first, name); });
  // An empty value erases the match, and an absent name with an empty value adds nothing, so an
  // empty osVersion leaves out "os_version".
  if (value.empty()) {
    if (found != FItems.end()) FItems.erase(found);
  } else if (found != FItems.end()) {
    found->second = value;
  } else {
    FItems.emplace_back(name, value);
  }
}

std::string TReportFields::Value(const std::string& name) const {
  for (const TItem& item : FItems) {
    if (SameTextAscii(item.first, name)) return item.second;
  }
  return {};
}

bool TReportFields::Has(const std::string& name) const {
  return std::any_of(FItems.begin(), FItems.end(), [&](const TItem& item) { return SameTextAscii(item.first, name); });
}

TReportFields ErrorReportFields(const std::string& message, const std::string& osVersion,
                                const std::string& systemInfo) {
  TReportFields fields;
  fields.Set("app_name", "Corvina");
  fields.Set("os_version", osVersion);
  fields.Set("app_version", TVersionText::Full() + " (" + TVersionText::Architecture() + ")");
  fields.Set("info", "Exception: " + message + "\r\n\r\n" + "System Info: " + systemInfo);
  fields.Set("msg", message);
  return fields;
}

}  // namespace corvina
