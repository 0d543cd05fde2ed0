/*
 * Turns a borrowed table design into one CREATE TABLE statement and a list of CREATE INDEX
 * statements, and runs them through a borrowed executor. A derived class's constructor must call
 * Initialize, which builds the helper and the type lists from that class's overrides; the helper
 * is needed by SetExecutor, BuildSql and the quoting methods. BuildSql fills FCreateTableText and
 * FIndexStatements, which FullSqlText and CreateTable then read. The virtual hooks (default
 * clause, auto-increment, options, name limits) let a dialect such as MySQL shape the same
 * statements. The same class also cleans and checks table, field and index names.
 */
#include "tables/TableCreator.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "base/TextUtil.h"
#include "db/DBHelper.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "tables/TableStruct.h"

namespace corvina {

namespace {

// Lines within a statement and the statements in FullSqlText are separated by CR LF.
constexpr const char* kCrLf = "\r\n";

constexpr std::array<std::string_view, 3> kQuoteChars = {"\"", "[", "]"};
// CleanName strips these and CheckName reports them.
constexpr std::array<std::string_view, 5> kSpecialChars = {"(", ")", "'", "#", "$"};
// The tags come before "/" so that they are replaced whole.
constexpr std::array<std::string_view, 12> kSeparators = {"<br/>", "<br>", " ", "\t", "|", "/", ".",
                                                           ",",     ";",    ":", "-",  "+"};
constexpr std::array<std::string_view, 2> kFullWidthParens = {"\xEF\xBC\x88", "\xEF\xBC\x89"};  // "（" "）"

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a replacement that itself contains `what` is
  // not scanned again, and the loop always ends.
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
    text.replace(pos, what.size(), with);
}

void Remove(std::string& text, std::string_view what) { ReplaceAll(text, what, {}); }

// a.b gives b, items.item.name gives name: the last part of a dotted path names the field.
std::string DottedPathName(std::string name) {
  const std::vector<std::string> parts = SplitText(name, '.');
  // Each adjacent pair of parts is looked at. When the pair is not plural then singular, the name
  // is cut to the text after the first "p." found. For "items.item.name", the pair (items, item)
  // is skipped and (item, name) cuts the name to "name".
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& p = parts[i];
    const std::string& q = parts[i + 1];
    if (p != q + "s") {
      const std::size_t pos = name.find(p + ".");
      if (pos != std::string::npos) name = name.substr(pos + p.size() + 1);
      continue;
    }
    const std::size_t dash = p.find('-');
    if (dash == std::string::npos || !StartsWith(q, std::string_view(p).substr(dash + 1))) continue;
    const std::size_t pos = name.find(p);
    if (pos != std::string::npos) name.erase(pos + dash, p.size() - dash);
  }
  return name;
}

// A flag missing from the list reads as the list's default value.
bool IsTrueFlag(const TNameValueList& flags, const std::string& name) { return flags.Value(name) == TTableInfo::kTrue; }

bool ContainsName(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameTextAscii(n, name); });
}

// The type without a bracketed length, lower case: "VARBINARY(50)" gives "varbinary".
std::string BareType(const std::string& type) {
  const std::string trimmed = TrimCopy(type);
  return LowerAscii(TrimView(std::string_view(trimmed).substr(0, trimmed.find('('))));
}

// Fields that must be not null: the primary key and the only column of a unique index.
std::vector<std::string> NotNullFields(const TTableInfo& design) {
  std::vector<std::string> names;
  for (const std::string& field : design.Fields)
    if (IsTrueFlag(design.PrimaryKeyFlags, field)) names.push_back(field);
  for (const auto& [index, columns] : design.IndexColumnLists.Items()) {
    if (design.IndexKinds.Value(index) != TTableInfo::kUnique) continue;
    const std::vector<std::string> parts = SplitText(columns, ',');
    if (parts.size() == 1) names.push_back(TrimCopy(parts.front()));
  }
  return names;
}

}  // namespace

TTableCreator::TTableCreator() = default;
TTableCreator::~TTableCreator() = default;

void TTableCreator::Initialize() {
  FHelper = CreateHelper();
  FillDataTypes(FDataTypes);
  FillLobTypes(FLobTypes);
  // The mode list always starts with the built-in "varchar(255)", lower-cased; the helper's CLOB
  // type is added only when it differs, so there are one or two entries.
  FFieldTypeModes = {LowerAscii(FBuiltDefaultType)};
  const std::string lob = LowerAscii(FHelper->ClobTypeName());
  if (lob != FFieldTypeModes.front()) FFieldTypeModes.push_back(lob);
}

std::unique_ptr<TDBHelper> TTableCreator::CreateHelper() const { return std::make_unique<TDBHelper>(); }

// The base dialect knows no types, so IsLobType is false for every type until a derived class
// fills the lists.
void TTableCreator::FillDataTypes(std::vector<std::string>& types) const { types.clear(); }

void TTableCreator::FillLobTypes(std::vector<std::string>& types) const { types.clear(); }

// Empty without a design; BuildSql raises before using this in that case.
std::string TTableCreator::QualifiedTableName() const {
  return FDesign ? Helper().QualifiedName(FDesign->SchemaName, FDesign->TableName) : std::string();
}

// The value goes inside single quotes after the helper escapes it; a non-empty CheckDefaultValue
// message is raised instead.
std::string TTableCreator::DefaultClause(const std::string& type, const std::string& value) const {
  const std::string message = CheckDefaultValue(type, value);
  if (!message.empty()) throw Error(message);
  return " DEFAULT '" + Helper().EscapeLiteral(value) + "' ";
}

std::string TTableCreator::CheckDefaultValue(const std::string&, const std::string&) const { return {}; }

// FHelper must already exist, so Initialize has to run before an executor is set.
void TTableCreator::SetExecutor(TSqlExecutor* executor) {
  FExecutor = executor;
  // Literals are escaped on the connection the statements run on (its SQL mode decides).
  if (auto* uni = dynamic_cast<TUniSqlExecutor*>(executor)) FHelper->SetConnection(uni->Connection());
}

bool TTableCreator::IsLobType(const std::string& type) const {
  const std::string bare = BareType(type);
  return std::any_of(FLobTypes.begin(), FLobTypes.end(), [&](const std::string& lob) { return lob == bare; });
}

// The order of steps matters: quotes and special characters go first, then the dotted path is cut
// while the dots are still there, then separators become "_". For example, "[Order Date (UTC)]"
// becomes "Order Date UTC", then "Order_Date_UTC", and MySQL's NormalizeName gives
// "order_date_utc".
std::string TTableCreator::CleanName(const std::string& name, std::int32_t maxLength, bool dottedPath) const {
  std::string text = TrimCopy(name);
  for (const std::string_view c : kQuoteChars) Remove(text, c);
  for (const std::string_view c : kSpecialChars) Remove(text, c);
  if (dottedPath) text = DottedPathName(text);
  for (const std::string_view c : kSeparators) ReplaceAll(text, c, "_");
  for (const std::string_view c : kFullWidthParens) ReplaceAll(text, c, "_");
  return NormalizeName(CutCharacters(text, static_cast<std::size_t>(maxLength)));
}

std::string TTableCreator::CleanTableName(const std::string& name) const {
  return CleanName(name, MaxTableNameLength(), false);
}

std::string TTableCreator::CleanFieldName(const std::string& name) const {
  return CleanName(name, MaxFieldNameLength(), true);
}

// A name that is too long returns only the length message. Otherwise, each special character or
// separator found is listed once, in table order, followed by a blank.
std::string TTableCreator::CheckName(const std::string& name, const std::string& what, std::int32_t maxLength) const {
  if (CodePointCount(name) > static_cast<std::size_t>(maxLength))
    return what + " length can not > " + std::to_string(maxLength) + ".";
  std::string found;
  const auto collect = [&](std::string_view c) {
    if (Contains(name, c)) found += std::string(c) + " ";
  };
  for (const std::string_view c : kSpecialChars) collect(c);
  for (const std::string_view c : kSeparators) collect(c);
  if (found.empty()) return {};
  return what + " can not contain char \" " + found + "\".";
}

std::string TTableCreator::CheckTableName(const std::string& name) const {
  return CheckName(name, "Table Name", MaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(const std::string& name) const {
  return CheckName(name, "Field Name", MaxFieldNameLength());
}

std::string TTableCreator::CheckIndexName(const std::string& name) const {
  return CheckName(name, "Index Name", MaxFieldNameLength());
}

void TTableCreator::BuildSql() {
  FCreateTableText.clear();
  FIndexStatements.clear();
  // Both outputs are cleared first, so a build that raises leaves them empty rather than stale.
  if (FDesign == nullptr) throw Error("No table design to build");
  const TTableInfo& design = *FDesign;
  const auto maxName = static_cast<std::size_t>(MaxFieldNameLength());
  const std::vector<std::string> notNull = NotNullFields(design);

  std::vector<std::string> usedNames;
  std::vector<std::string> keys;
  bool typesDeclareKey = false;
  const std::string table = QualifiedTableName();
  std::string text = "create table " + table + " (" + kCrLf;
  for (const std::string& field : design.Fields) {
    // A repeated name, compared without case, gets "_2", "_3" and so on. The head is cut so the
    // name plus its suffix stays within the limit: with a limit of 64, a second 64-character name
    // is cut to 62 characters and then gets "_2". Not-null and key flags are still looked up by
    // the original field name.
    std::string name = CutCharacters(field, maxName);
    if (ContainsName(usedNames, name)) {
      if (CodePointCount(name) == maxName) name = CutCharacters(name, maxName - 2);
      const std::string head = name;
      for (int n = 2; n == 2 || ContainsName(usedNames, name); ++n) {
        const std::string suffix = "_" + std::to_string(n);
        name = CutCharacters(head, maxName - std::min(maxName, suffix.size())) + suffix;
      }
    }
    usedNames.push_back(name);

    std::string type = TrimCopy(design.ColumnTypes.Value(field));
    if (type.empty()) type = DefaultType();
    // Set when any column type contains "PRIMARY KEY"; that suppresses the CONSTRAINT clause
    // below.
    typesDeclareKey = typesDeclareKey || Contains(UpperAscii(type), "PRIMARY KEY");
    text += Helper().QuoteName(name) + " " + ColumnType(type);
    const std::string defaultValue = design.DefaultValues.Value(field);
    if (!defaultValue.empty()) text += DefaultClause(type, defaultValue);
    if (ContainsName(notNull, field)) text += " not null ";
    // The auto-increment flag is ignored by dialects that do not support it.
    if (IsTrueFlag(design.AutoIncrementFlags, field) && SupportsAutoIncrement()) text += AutoIncrementClause();
    text += std::string(",") + kCrLf;
    if (IsTrueFlag(design.PrimaryKeyFlags, field)) keys.push_back(Helper().QuoteName(name));
  }
  // A key typed into a column's type already makes the primary key; only the types are looked at,
  // since a quoted name may well read "primary key".
  if (!keys.empty() && !typesDeclareKey) {
    // The constraint name is built from the raw table name with blanks removed and dashes turned
    // into "_": "Sales Data-2" gives "pk_SalesData_2". It is then cut to the field-name limit.
    std::string constraint = "pk_" + design.TableName;
    Remove(constraint, " ");
    ReplaceAll(constraint, "-", "_");
    text += "CONSTRAINT " + Helper().QuoteName(CutCharacters(constraint, maxName)) + " PRIMARY KEY(" +
            JoinText(keys, ",") + ")";
  } else {
    // Without a constraint, the comma after the last column would be left dangling, so it is
    // removed here.
    TrimInPlace(text);
    if (EndsWith(text, ",")) text.pop_back();
  }
  FCreateTableText = text + kCrLf + ")" + TableOptions();

  std::vector<std::string> indexNames;
  // An index that holds any primary-key column is skipped, since the key already covers it.
  for (const auto& [index, columnList] : design.IndexColumnLists.Items()) {
    std::vector<std::string> columns = SplitText(columnList, ',');
    for (std::string& column : columns) TrimInPlace(column);
    const bool holdsKey = std::any_of(columns.begin(), columns.end(), [&](const std::string& column) {
      return IsTrueFlag(design.PrimaryKeyFlags, column);
    });
    if (holdsKey) continue;
    std::string name = index;
    Remove(name, " ");
    name = CutCharacters(name, maxName);
    ReplaceAll(name, ".", "_");
    // A repeated index name loses its last three characters and takes the first free "_0" to
    // "_99": "idx_city" repeated tries "idx_c_0" first. Names of three characters or fewer are
    // kept as they are.
    if (ContainsName(indexNames, name) && name.size() > 3) {
      const std::string head = name.substr(0, name.size() - 3);
      std::string candidate;
      for (int n = 0; n < 100 && candidate.empty(); ++n)
        if (!ContainsName(indexNames, head + "_" + std::to_string(n))) candidate = head + "_" + std::to_string(n);
      if (candidate.empty()) throw Error("Index name \"" + index + "\" is used too often, please choose another name.");
      name = candidate;
    }
    indexNames.push_back(name);
    const bool unique = design.IndexKinds.Value(index) == TTableInfo::kUnique;
    FIndexStatements.push_back(std::string("create ") + (unique ? "unique " : "") + "index " + Helper().QuoteName(name) +
                               " on " + table + " (" + Helper().QuoteNameList(columns) + ")");
  }
}

// Example: a table with two indexes gives three statements, each ended by ";" and placed on its
// own line.
std::string TTableCreator::FullSqlText() const {
  std::string text = FCreateTableText + ";";
  for (const std::string& statement : FIndexStatements) text += kCrLf + statement + ";";
  return text;
}

// Build errors are raised before the executor is checked. The index statements run only after a
// successful CREATE, and their results are not checked. AfterExecute is reached only when Execute
// returns normally.
bool TTableCreator::CreateTable() {
  BuildSql();
  if (FExecutor == nullptr) throw Error("No SQL executor to create the table");
  BeforeExecute();
  const bool created = FExecutor->Execute(FCreateTableText);
  if (created)
    for (const std::string& statement : FIndexStatements) FExecutor->Execute(statement);
  AfterExecute();
  return created;
}

// Initialize runs here rather than in the base constructor, because virtual calls made in a base
// constructor would not reach these overrides.
TMysqlTableCreator::TMysqlTableCreator() { Initialize(); }

std::unique_ptr<TDBHelper> TMysqlTableCreator::CreateHelper() const { return std::make_unique<TMysqlDBHelper>(); }

void TMysqlTableCreator::FillDataTypes(std::vector<std::string>& types) const {
  types = {"bigint",   "binary(50)", "bit",        "blob",     "bool",           "boolean",    "char(255)",
           "date",     "datetime",   "decimal(18, 2)", "double", "enum",         "float",      "int",
           "longblob", "longtext",   "mediumblob", "mediumint", "mediumtext",    "numeric(18, 2)", "real",
           "set",      "smallint",   "text",       "time",     "timestamp",      "tinyblob",   "tinyint",
           "tinytext", "varbinary(50)", "varchar(255)", "year"};
}

// These are compared with BareType's output, so they carry no lengths.
void TMysqlTableCreator::FillLobTypes(std::vector<std::string>& types) const {
  types = {"binary", "blob", "tinyblob", "mediumblob", "longblob", "text", "tinytext", "mediumtext", "longtext", "varbinary"};
}

std::string TMysqlTableCreator::NormalizeName(const std::string& name) const { return LowerAscii(name); }

std::string TMysqlTableCreator::DefaultType() const {
  const std::string setting = TTableStruct::DefaultFieldTypeSetting();
  return setting.empty() ? TTableCreator::DefaultType() : setting;
}

// Only types spelled exactly "boolean" or "bit" are checked; any other value passes. A bit literal
// must end at its first character other than 0 or 1: "b'101'" passes, while "b'12'" stops at "2"
// and fails.
std::string TMysqlTableCreator::CheckDefaultValue(const std::string& type, const std::string& value) const {
  if (type != "boolean" && type != "bit") return {};
  const std::string lower = LowerAscii(TrimView(value));
  const bool bitLiteral = lower.size() >= 3 && StartsWith(lower, "b'") && EndsWith(lower, "'") &&
                          lower.find_first_not_of("01", 2) == lower.size() - 1;
  if (lower == "0" || lower == "1" || lower == "true" || lower == "false" || bitLiteral) return {};
  return "The default of a " + type + " field can only be 0, 1, true, false or b'...', not \"" + value + "\".";
}

// The type is compared as given, without case folding. For timestamp, date and datetime, the typed
// value is dropped and the server's current time is used instead.
std::string TMysqlTableCreator::DefaultClause(const std::string& type, const std::string& value) const {
  if (type == "timestamp") return " DEFAULT CURRENT_TIMESTAMP ";
  // A typed date never becomes SQL.
  if (type == "date" || type == "datetime") return " DEFAULT NOW() ";
  if (type == "boolean" || type == "bit") {
    const std::string message = CheckDefaultValue(type, value);
    if (!message.empty()) throw Error(message);
    // A checked boolean or bit default is written unquoted and lower-cased, so "TRUE" becomes
    // "true".
    return " DEFAULT " + LowerAscii(TrimView(value)) + " ";
  }
  return TTableCreator::DefaultClause(type, value);
}

// Registers the MySQL creator under the given class name, so it can be created by that name
// through TRttiUtil.
void RegisterTableCreatorClasses() {
  TRttiUtil::RegisterClass<TMysqlTableCreator>("UMysqlTableCreator.TMysqlTableCreator");
}

}  // namespace corvina
