// The field type map of TTableStruct: inferred field types to MySQL column types of a new table.
#include <array>
#include <string_view>
#include <utility>

#include "base/Log.h"
#include "db/DBHelper.h"
#include "tables/TableStruct.h"

namespace corvina {
namespace {

// Keys are field type names in lower case with "ft" removed. Types not listed here, such as
// smallint, fall back to varchar(255).
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kMysqlTypes{{
    {"integer", "bigint"},
    {"largeint", "bigint"},
    {"bytes", "binary"},
    {"boolean", "boolean"},
    {"string", "varchar(255)"},
    {"datetime", "datetime"},
    {"date", "date"},
    {"time", "time"},
    {"timestamp", "timestamp"},
    {"float", "float"},
    {"blob", "longblob"},
    {"widestring", "varchar(255)"},
    {"memo", "longtext"},
    {"unknown", "varchar(255)"},
}};

// Removes every "ft", not just a leading one, so "ftLargeint" becomes "largeint".
std::string WithoutFt(std::string text) {
  for (std::size_t at = text.find("ft"); at != std::string::npos; at = text.find("ft", at)) text.erase(at, 2);
  return text;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// One setting is shared by all table structs, and an empty value means there is no user default.
std::string& UserDefaultFieldType() {
  static std::string columnType;
  return columnType;
}

}  // namespace

void TTableStruct::SetDefaultFieldType(std::string columnType) { UserDefaultFieldType() = std::move(columnType); }

const std::string& TTableStruct::DefaultFieldTypeSetting() { return UserDefaultFieldType(); }

std::string TTableStruct::MapFieldType(const std::string& fieldTypeName) {
  const std::string key = WithoutFt(LowerAscii(fieldTypeName));
  // Only the plain string type takes the user default; widestring and unknown map to varchar(255)
  // from the table.
  if (key == "string") {
    const std::string& userDefault = UserDefaultFieldType();
    if (!userDefault.empty()) return userDefault;
  }
  for (const auto& [name, columnType] : kMysqlTypes) {
    if (name == key) return std::string(columnType);
  }
  return "varchar(255)";
}

// Each entry is "name=type". The name and the "=" are kept and the type is replaced. An entry
// without "=" is taken as all name and gets the mapping of an empty type, which is varchar(255).
std::vector<std::string> TTableStruct::MapFieldTypes(const std::vector<std::string>& nameTypes) const {
  TLogger& log = TLog::GetGlobal();
  log.Debug("Source DB Type: Query");
  log.Debug(JoinLines(nameTypes));
  std::vector<std::string> mapped;
  mapped.reserve(nameTypes.size());
  for (const std::string& entry : nameTypes) {
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      mapped.push_back(entry + "=" + MapFieldType({}));
    } else {
      mapped.push_back(entry.substr(0, eq + 1) + MapFieldType(entry.substr(eq + 1)));
    }
  }
  // The mapped list is passed by reference to the MySQL helper's AdjustColumnTypes before it is
  // logged and returned.
  TMysqlDBHelper helper;
  helper.AdjustColumnTypes(mapped);
  log.Debug("Dest DB Type: " + FDBType);
  log.Debug(JoinLines(mapped));
  return mapped;
}

}  // namespace corvina
