/*
 * Keeps name/value pairs in insertion order in a vector searched linearly, with names compared
 * without regard to ASCII case; Find and Value return the first match. TTableInfo::Clear resets
 * every field by assigning a default-built object.
 */
#include "db/TableInfo.h"

#include <algorithm>

#include "base/TextUtil.h"

namespace corvina {

// Set("ID", "1") then Set("id", "2") leaves one item, still named "ID", with value "2".
void TNameValueList::Set(const std::string& name, std::string value) {
  for (TItem& item : FItems) {
    if (SameTextAscii(item.first, name)) {
      item.second = std::move(value);
      return;
    }
  }
  FItems.emplace_back(name, std::move(value));
}

const std::string* TNameValueList::Find(std::string_view name) const {
  for (const TItem& item : FItems) {
    if (SameTextAscii(item.first, name)) return &item.second;
  }
  return nullptr;
}

std::string TNameValueList::Value(std::string_view name) const {
  const std::string* value = Find(name);
  return value != nullptr ? *value : std::string();
}

std::vector<std::string> TNameValueList::Names() const {
  std::vector<std::string> names;
  names.reserve(FItems.size());
  for (const TItem& item : FItems) names.push_back(item.first);
  return names;
}

void TTableInfo::Clear() { *this = TTableInfo(); }

}  // namespace corvina
