/*
 * Generates SQL text per database type. TDBHelper holds neutral defaults: unquoted names, doubled
 * quotes in literals, no upsert, no limit and ":" parameters. TMysqlDBHelper overrides these with
 * back-quoted names, connection-aware escaping, INSERT ... ON DUPLICATE KEY UPDATE, a LIMIT clause
 * and a row-size rule for column types. The shared builders QualifiedName, ExactQualifiedName and
 * QuoteNameList call the virtual QuoteName, so one override changes every name built through them.
 * Both list forms of AdjustColumnTypes share one template that reads and writes types through
 * callbacks.
 */
#include "db/DBHelper.h"

#include <algorithm>
#include <charconv>

#include "base/Errors.h"
#include "base/TextUtil.h"
#include "db/TableInfo.h"
#include "db/UniConnection.h"

namespace corvina {

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement containing the searched text,
  // such as "'" to "''", is not scanned again and the loop ends.
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// n of "varchar(n)" in a type text; nullopt-like -1 when the type is no varchar with a length.
long VarcharLength(const std::string& type) {
  // Returns -1 when "varchar" is absent, and 0 when the "(" or ")" is missing or the length is not
  // a whole number. Otherwise it returns n: "VARCHAR( 40 )" gives 40, since the digits are trimmed
  // before parsing.
  const std::string lower = LowerAscii(type);
  const std::size_t at = lower.find("varchar");
  if (at == std::string::npos) return -1;
  const std::size_t open = lower.find("varchar(", at);
  if (open == std::string::npos) return 0;
  const std::size_t begin = open + 8;
  const std::size_t close = lower.find(')', begin);
  if (close == std::string::npos) return 0;
  long n = 0;
  const std::string digits = TrimCopy(lower.substr(begin, close - begin));
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // from_chars must consume all the trimmed text: "40a" parses 40 but leaves a character behind,
  // so the result is 0.
  return (ec == std::errc() && end == digits.data() + digits.size()) ? n : 0;
}

// Applies the row-size rule to a list of types: when the varchar lengths add up to more than
// the limit, the long ones become "text".
template <class GetType, class SetType>
void AdjustVarchars(std::size_t count, GetType getType, SetType setType) {
  long sum = 0;
  // The -1 for non-varchar types is clamped, so only real lengths add to the sum.
  for (std::size_t i = 0; i < count; ++i) sum += std::max(VarcharLength(getType(i)), 0L);
  // Example: 100 columns of varchar(255) sum to 25500, which is above 20000. Had they been
  // varchar(200), the sum of exactly 20000 would not exceed the limit and nothing would change.
  if (sum <= TMysqlDBHelper::kVarcharSumLimit) return;
  for (std::size_t i = 0; i < count; ++i) {
    // Only lengths above 250 become text, so in the example every varchar(255) changes. A
    // varchar(200) keeps its type even when the sum stays over the limit.
    if (VarcharLength(getType(i)) > TMysqlDBHelper::kVarcharTextThreshold) setType(i, "text");
  }
}

}  // namespace

// ---- TDBHelper ----

std::string TDBHelper::QuoteName(const std::string& name) const { return name; }

// O'Brien becomes O''Brien.
std::string TDBHelper::EscapeLiteral(const std::string& text) const { return ReplaceAll(text, "'", "''"); }

std::string TDBHelper::UpsertSql(const std::string&, const std::string&, const std::vector<std::string>&,
                                 const std::vector<std::string>&, const std::string&) const {
  return {};
}

std::string TDBHelper::ParamPlaceholder(const std::string& paramName, TFieldType) const { return ":" + paramName; }

std::string TDBHelper::LobParamPlaceholder(const std::string& paramName, TFieldType) const { return ":" + paramName; }

std::string TDBHelper::GetStringToDateFunction(TFieldType) const {
  // A subclass that declares it needs a conversion function but keeps this default fails with an
  // Error instead of producing SQL without one.
  if (NeedsStringToDateFunction()) throw Error("Class: " + ClassName() + " Should implement GetStringToDateFunction");
  return {};
}

// The default ignores the row count and returns the statement untouched.
std::string TDBHelper::LimitQuery(const std::string& statement, std::int64_t) const { return statement; }

bool TDBHelper::IsSingleSelect(const std::string&) const { return true; }

void TDBHelper::AdjustColumnTypes(std::vector<std::string>&) const {}

void TDBHelper::AdjustColumnTypes(TNameValueList&) const {}

// Example with the MySQL helper: (" s ", "t ") gives "`s`.`t`", and a schema of only blanks gives
// "`t`".
std::string TDBHelper::QualifiedName(const std::string& schema, const std::string& table) const {
  const std::string trimmedSchema = TrimCopy(schema);
  const std::string quotedTable = QuoteName(TrimCopy(table));
  if (trimmedSchema.empty()) return quotedTable;
  return QuoteName(trimmedSchema) + "." + quotedTable;
}

std::string TDBHelper::ExactQualifiedName(const std::string& schema, const std::string& table) const {
  if (schema.empty()) return QuoteName(table);
  return QuoteName(schema) + "." + QuoteName(table);
}

std::string TDBHelper::CountWrapperSql(const std::string& statement) {
  std::string_view body(statement);
  while (!body.empty() && (IsBlank(body.back()) || body.back() == ';')) body.remove_suffix(1);
  // Example: "select a from t; " becomes "select count(*) from (select a from t", a line break,
  // then ") t".
  return "select count(*) from (" + std::string(body) + "\n) t";
}

std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const {
  std::string list;
  for (const std::string& name : names) {
    // A comma goes before every name but the first; an empty list gives "".
    if (!list.empty()) list += ',';
    list += QuoteName(name);
  }
  return list;
}

// ---- TMysqlDBHelper ----

std::string TMysqlDBHelper::QuoteName(const std::string& name) const { return "`" + ReplaceAll(name, "`", "``") + "`"; }

std::string TMysqlDBHelper::EscapeLiteral(const std::string& text) const {
  if (FConnection != nullptr && FConnection->Connected()) return FConnection->EscapeString(text);
  return ReplaceAll(ReplaceAll(text, "\\", "\\\\"), "'", "\\'");
}

std::string TMysqlDBHelper::UpsertSql(const std::string& schema, const std::string& table,
                                      const std::vector<std::string>& valueExpressions,
                                      const std::vector<std::string>& fieldNames, const std::string& keyField) const {
  std::string names;
  std::string values;
  std::string updates;
  for (std::size_t i = 0; i < fieldNames.size(); ++i) {
    const std::string quoted = QuoteName(fieldNames[i]);
    // A field with no matching value expression gets empty text in both lists.
    const std::string& value = i < valueExpressions.size() ? valueExpressions[i] : std::string();
    if (i > 0) {
      names += ',';
      values += ',';
    }
    names += quoted;
    values += value;
    // The key field, matched with SameTextAscii, is inserted but left out of the update list.
    if (SameTextAscii(fieldNames[i], keyField)) continue;
    if (!updates.empty()) updates += ',';
    updates += quoted + "=" + value;
  }
  // Example: fields (id, name), values (:id, :name), key "id", schema "s" and table "t". The
  // result is INSERT INTO `s`.`t` (`id`,`name`), then VALUES (:id,:name), then ON DUPLICATE KEY
  // UPDATE `name`=:name, with the three parts on lines split by CR LF.
  return "INSERT INTO " + QualifiedName(schema, table) + " (" + names + ")\r\nVALUES (" + values +
         ")\r\nON DUPLICATE KEY UPDATE " + updates;
}

std::string TMysqlDBHelper::GetStringToDateFunction(TFieldType) const { return "str_to_date"; }

std::string TMysqlDBHelper::LimitQuery(const std::string& statement, std::int64_t n) const {
  // Example: "select * from t" with 100 gives "select * from t limit 100".
  return statement + " limit " + std::to_string(n);
}

bool TMysqlDBHelper::IsSingleSelect(const std::string& statement) const {
  // Lower-casing makes the check case-insensitive, and the result is true when "select" occurs at
  // most once. "SELECT a FROM (select b FROM t) x" has two and gives false; any text containing
  // "select" counts.
  const std::string lower = LowerAscii(statement);
  const std::size_t first = lower.find("select");
  return first == std::string::npos || lower.find("select", first + 1) == std::string::npos;
}

void TMysqlDBHelper::AdjustColumnTypes(std::vector<std::string>& nameTypes) const {
  // The type follows the last "=": a type never holds one, a name may.
  const auto typeOf = [&](std::size_t i) {
    const std::size_t eq = nameTypes[i].rfind('=');
    return eq == std::string::npos ? std::string() : nameTypes[i].substr(eq + 1);
  };
  const auto setType = [&](std::size_t i, const char* type) {
    // Only entries whose type read as a varchar reach this point, so each has an "=". The part up
    // to and including the last "=" is kept and the new type appended.
    nameTypes[i] = nameTypes[i].substr(0, nameTypes[i].rfind('=') + 1) + type;
  };
  AdjustVarchars(nameTypes.size(), typeOf, setType);
}

void TMysqlDBHelper::AdjustColumnTypes(TNameValueList& nameTypes) const {
  // Changes go to a copy while the original's items are read by index, so the list being iterated
  // never changes; the copy then replaces the original.
  TNameValueList adjusted = nameTypes;
  const auto& items = nameTypes.Items();
  AdjustVarchars(
      items.size(), [&](std::size_t i) { return items[i].second; },
      [&](std::size_t i, const char* type) { adjusted.Set(items[i].first, type); });
  nameTypes = std::move(adjusted);
}

}  // namespace corvina
