#include "db/TableInfo.h"

#include <algorithm>

namespace corvina {

namespace {

bool SameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

void TNameValueList::Set(const std::string& name, std::string value) {
  for (TItem& item : FItems) {
    if (SameText(item.first, name)) {
      item.second = std::move(value);
      return;
    }
  }
  FItems.emplace_back(name, std::move(value));
}

const std::string* TNameValueList::Find(std::string_view name) const {
  for (const TItem& item : FItems) {
    if (SameText(item.first, name)) return &item.second;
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
