#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvina {

// An ordered name = value list; names compared without regard to case (ASCII).
class TNameValueList {
 public:
  using TItem = std::pair<std::string, std::string>;

  // Replaces the value of a name already present (keeping its place), else appends.
  void Set(const std::string& name, std::string value);
  const std::string* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  // Empty text when absent.
  std::string Value(std::string_view name) const;
  std::vector<std::string> Names() const;
  std::size_t Count() const { return FItems.size(); }
  bool Empty() const { return FItems.empty(); }
  void Clear() { FItems.clear(); }
  const std::vector<TItem>& Items() const { return FItems; }
  bool operator==(const TNameValueList& other) const = default;

 private:
  std::vector<TItem> FItems;
};

// The description of one table, also the design of a new one. Flags are "-1" (true) or "0".
class TTableInfo {
 public:
  static constexpr const char* kTrue = "-1";
  static constexpr const char* kFalse = "0";
  static constexpr const char* kUnique = "UNIQUE";
  static constexpr const char* kNonUnique = "NON_UNIQUE";

  std::string SchemaName;
  std::string TableName;
  std::vector<std::string> Fields;
  TNameValueList ColumnTypes;  // name -> type text (lower case)
  TNameValueList NotNullFlags;
  TNameValueList PrimaryKeyFlags;
  TNameValueList AutoIncrementFlags;
  TNameValueList DefaultValues;
  TNameValueList IndexColumnLists;  // index name -> column names joined by ","
  TNameValueList IndexKinds;        // index name -> "UNIQUE" / "NON_UNIQUE"

  void Clear();
};

}  // namespace corvina
