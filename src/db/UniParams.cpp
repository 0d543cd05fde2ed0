// Parameters of TUniQuery: the named-parameter scanner and the typed row slots.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/Errors.h"
#include "base/TextUtil.h"
#include "db/SqlLexer.h"
#include "db/UniQuery.h"

namespace corvina {

namespace {

// Each row's indicator byte: rows start null, and FNonNull counts the rows currently marked
// present.
constexpr char kValuePresent = 0;  // STMT_INDICATOR_NONE
constexpr char kValueNull = 1;     // STMT_INDICATOR_NULL

// Maps a declared type to its slot kind: Unknown gets none, so the first setter picks the kind;
// Integer, LargeInt and Boolean share int64 slots; Float uses doubles; Blob uses bytes; every
// other type, dates included, is kept as text.
TUniParam::TStorage StorageOf(TUniDataType type) {
  switch (type) {
    case TUniDataType::Unknown:
      return TUniParam::TStorage::None;
    case TUniDataType::Integer:
    case TUniDataType::LargeInt:
    case TUniDataType::Boolean:
      return TUniParam::TStorage::Int64;
    case TUniDataType::Float:
      return TUniParam::TStorage::Double;
    case TUniDataType::Blob:
      return TUniParam::TStorage::Bytes;
    default:
      return TUniParam::TStorage::Text;
  }
}

// Shortest text that reads back as the same double.
std::string_view DoubleText(double value, char (&buffer)[32]) {
  // to_chars without a precision writes the shortest round-trip form, e.g. 0.1 gives "0.1". The
  // view points into the caller's buffer and lives only as long as it does.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

std::string_view IntText(std::int64_t value, char (&buffer)[32]) {
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

}  // namespace

std::string UniDataTypeName(TUniDataType type) {
  static constexpr const char* kNames[] = {"Unknown", "Integer",    "LargeInt", "Float",    "Boolean",
                                           "String",  "WideString", "Memo",     "WideMemo", "Date",
                                           "Time",    "DateTime",   "Blob"};
  // Indexes by the enum's value, so this list must follow the order in which TUniDataType declares
  // its values.
  return kNames[static_cast<std::size_t>(type)];
}

std::string ArrayBindingName(TArrayBinding binding) {
  switch (binding) {
    case TArrayBinding::Auto:
      return "Auto";
    case TArrayBinding::Bulk:
      return "Bulk";
    case TArrayBinding::MultiRow:
      return "MultiRow";
    case TArrayBinding::RowByRow:
      return "RowByRow";
  }
  // Reached only for a value outside the four named ones.
  return {};
}

// Rewrites the SQL to positional '?' and records, for each placeholder, its offset in the new text
// and its name (empty for a bare '?'). Stretches for which SqlTokenLengthAt returns a length are
// copied unchanged, so colons and '?' inside them stay text. Example: "a=:x and b=?" becomes "a=?
// and b=?" with Positions {2,10} and Names {"x",""}.
TParsedSql ParseNamedParams(std::string_view sql) {
  TParsedSql parsed;
  parsed.Sql.reserve(sql.size());
  std::size_t i = 0;
  while (i < sql.size()) {
    if (const std::size_t skip = SqlTokenLengthAt(sql, i); skip > 0) {
      parsed.Sql.append(sql.substr(i, skip));
      i += skip;
      continue;
    }
    const char c = sql[i];
    if (c == '?') {
      parsed.Positions.push_back(parsed.Sql.size());
      parsed.Names.emplace_back();
      parsed.Sql.push_back('?');
      ++i;
      continue;
    }
    // Both colons are consumed, so in "v::int" the second colon never starts a parameter named
    // "int".
    if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      parsed.Sql.append("::");
      i += 2;
      continue;
    }
    // A colon not followed by a name character falls through and is copied as a plain colon.
    if (c == ':' && i + 1 < sql.size() && IsSqlNameChar(sql[i + 1])) {
      std::size_t end = i + 1;
      while (end < sql.size() && IsSqlNameChar(sql[end])) ++end;
      parsed.Positions.push_back(parsed.Sql.size());
      parsed.Names.emplace_back(sql.substr(i + 1, end - i - 1));
      parsed.Sql.push_back('?');
      i = end;
      continue;
    }
    parsed.Sql.push_back(c);
    ++i;
  }
  return parsed;
}

// ---- TUniParam ----

TUniParam::TUniParam(std::string name, int valueCount) : FName(std::move(name)) { Resize(valueCount); }

// The slot kind depends on the type, so every value is dropped.
void TUniParam::SetDataType(TUniDataType type) {
  FDataType = type;
  ClearValues();
}

// Always keeps at least one row; every row becomes null, the arena is emptied and the slot kind is
// reset from the data type.
void TUniParam::Resize(int valueCount) {
  const auto n = static_cast<std::size_t>(std::max(valueCount, 1));
  FIndicators.assign(n, kValueNull);
  FNonNull = 0;
  FArena.clear();
  FStorage = StorageOf(FDataType);
  EnsureSized();
}

// Sizes only the vectors of the current slot kind; the others keep whatever they held. Offsets,
// lengths and pointers are resized together.
void TUniParam::EnsureSized() {
  const std::size_t n = FIndicators.size();
  switch (FStorage) {
    case TStorage::None:
      break;
    case TStorage::Int64:
      if (FInts.size() != n) FInts.resize(n);
      break;
    case TStorage::Double:
      if (FDoubles.size() != n) FDoubles.resize(n);
      break;
    case TStorage::Text:
    case TStorage::Bytes:
      if (FOffsets.size() != n) {
        FOffsets.resize(n);
        FLengths.resize(n);
        FPointers.resize(n);
      }
      break;
  }
}

// The indicators are rewritten only when some row is present, so clearing an untouched batch costs
// nothing per row.
void TUniParam::ClearValues() {
  if (FNonNull > 0) std::fill(FIndicators.begin(), FIndicators.end(), kValueNull);
  FNonNull = 0;
  FArena.clear();  // keeps its capacity for the next batch
  FStorage = StorageOf(FDataType);
  EnsureSized();
}

namespace {

// Out of line, so that the check itself stays small enough to inline into every setter.
[[noreturn]] void ThrowRowOutside(const std::string& name, int row, std::size_t count) {
  throw Error("Parameter '" + name + "': row " + std::to_string(row) + " is outside its " + std::to_string(count) +
              " values");
}

}  // namespace

void TUniParam::CheckRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= FIndicators.size()) [[unlikely]] {
    ThrowRowOutside(FName, row, FIndicators.size());
  }
}

// Counts a row only on its change from null, so setting the same row twice adds one; SetNull
// undoes it the same way.
void TUniParam::MarkPresent(int row) {
  if (FIndicators[static_cast<std::size_t>(row)] != kValuePresent) {
    FIndicators[static_cast<std::size_t>(row)] = kValuePresent;
    ++FNonNull;
  }
}

// A value of another kind than the slots hold: with no value yet the slots take the new kind;
// otherwise numbers turn into text, which the server reads back exactly.
void TUniParam::ChangeStorage(TStorage storage) {
  // With no value present the slots switch kind freely and nothing is converted.
  if (storage == FStorage) return;
  if (FNonNull == 0) {
    FStorage = storage;
    FArena.clear();
    EnsureSized();
    return;
  }
  const bool toBytes = storage == TStorage::Bytes;
  // Bytes never turn back into text: only a move toward bytes changes the label.
  if (FStorage == TStorage::Text || FStorage == TStorage::Bytes) {
    // Text and bytes share the arena; only the wire type differs.
    if (toBytes) FStorage = TStorage::Bytes;
    return;
  }
  // Numbers with values present become text. Example: row 0 holds int 5, then SetFloat(1, 2.5)
  // moves the slots to text, giving row 0 "5" and row 1 "2.5".
  const TStorage old = FStorage;
  FStorage = toBytes ? TStorage::Bytes : TStorage::Text;
  EnsureSized();
  char buffer[32];
  // Null rows are skipped; their stale offsets are never read while the indicator says null.
  for (std::size_t row = 0; row < FIndicators.size(); ++row) {
    if (FIndicators[row] != kValuePresent) continue;
    const std::string_view text =
        old == TStorage::Int64 ? IntText(FInts[row], buffer) : DoubleText(FDoubles[row], buffer);
    StoreBytes(static_cast<int>(row), text);
  }
}

// Always appends, so an overwritten row leaves its old bytes in the arena until ClearValues or
// Resize. Offsets, not pointers, are stored because the arena may move as it grows.
void TUniParam::StoreBytes(int row, std::string_view bytes) {
  const auto r = static_cast<std::size_t>(row);
  FOffsets[r] = FArena.size();
  FLengths[r] = static_cast<unsigned long>(bytes.size());
  FArena.insert(FArena.end(), bytes.begin(), bytes.end());
}

void TUniParam::SetInteger(int row, std::int64_t value) {
  CheckRow(row);
  if (FStorage == TStorage::None) ChangeStorage(TStorage::Int64);
  // A double holds integers exactly only up to 2^53.
  if (FStorage == TStorage::Double && std::abs(static_cast<double>(value)) > 9007199254740992.0) {
    ChangeStorage(TStorage::Text);
  }
  switch (FStorage) {
    case TStorage::Int64:
      FInts[static_cast<std::size_t>(row)] = value;
      break;
    case TStorage::Double:
      FDoubles[static_cast<std::size_t>(row)] = static_cast<double>(value);
      break;
    default: {
      char buffer[32];
      StoreBytes(row, IntText(value, buffer));
      break;
    }
  }
  MarkPresent(row);
}

void TUniParam::SetFloat(int row, double value) {
  CheckRow(row);
  // Integer slots with no values simply become doubles; with values present, ChangeStorage turns
  // them all into text.
  if (FStorage == TStorage::None || FStorage == TStorage::Int64) ChangeStorage(TStorage::Double);
  if (FStorage == TStorage::Double) {
    FDoubles[static_cast<std::size_t>(row)] = value;
  } else {
    char buffer[32];
    StoreBytes(row, DoubleText(value, buffer));
  }
  MarkPresent(row);
}

void TUniParam::SetText(int row, std::string_view utf8) {
  CheckRow(row);
  // Byte slots stay bytes; only number or empty slots move to text.
  if (FStorage != TStorage::Text && FStorage != TStorage::Bytes) ChangeStorage(TStorage::Text);
  StoreBytes(row, utf8);
  MarkPresent(row);
}

void TUniParam::SetBoolean(int row, bool value) { SetInteger(row, value ? 1 : 0); }

// From text this only relabels the slots; numbers with values present are written out as text
// first.
void TUniParam::SetBlob(int row, std::string_view bytes) {
  CheckRow(row);
  ChangeStorage(TStorage::Bytes);
  StoreBytes(row, bytes);
  MarkPresent(row);
}

// Only the indicator changes; the slot keeps its old contents.
void TUniParam::SetNull(int row) {
  CheckRow(row);
  if (FIndicators[static_cast<std::size_t>(row)] == kValuePresent) {
    FIndicators[static_cast<std::size_t>(row)] = kValueNull;
    --FNonNull;
  }
}

bool TUniParam::IsNull(int row) const {
  CheckRow(row);
  return FIndicators[static_cast<std::size_t>(row)] != kValuePresent;
}

// An empty value returns without touching the arena, which may itself be empty. Does no row check;
// ValueText checks through IsNull first.
std::string_view TUniParam::TextAt(int row) const {
  const auto r = static_cast<std::size_t>(row);
  if (FLengths[r] == 0) return {};
  return {FArena.data() + FOffsets[r], FLengths[r]};
}

// Null rows and slots of no kind read as empty text.
std::string TUniParam::ValueText(int row) const {
  if (IsNull(row)) return {};
  char buffer[32];
  switch (FStorage) {
    case TStorage::Int64:
      return std::string(IntText(FInts[static_cast<std::size_t>(row)], buffer));
    case TStorage::Double:
      return std::string(DoubleText(FDoubles[static_cast<std::size_t>(row)], buffer));
    case TStorage::Text:
    case TStorage::Bytes:
      return std::string(TextAt(row));
    case TStorage::None:
      break;
  }
  return {};
}

// ---- TUniParams ----

TUniParam& TUniParams::Items(int index) {
  if (index < 0 || index >= Count()) throw Error("Parameter index " + std::to_string(index) + " out of range");
  return FItems[static_cast<std::size_t>(index)];
}

const TUniParam& TUniParams::Items(int index) const {
  if (index < 0 || index >= Count()) throw Error("Parameter index " + std::to_string(index) + " out of range");
  return FItems[static_cast<std::size_t>(index)];
}

// Names compare without regard to ASCII case. Unnamed parameters never match, so each bare '?'
// stays its own parameter.
TUniParam* TUniParams::FindParam(std::string_view name) {
  for (TUniParam& param : FItems) {
    if (!param.Name().empty() && SameTextAscii(param.Name(), name)) return &param;
  }
  return nullptr;
}

TUniParam& TUniParams::ParamByName(std::string_view name) {
  if (TUniParam* param = FindParam(name)) return *param;
  throw Error("Parameter '" + std::string(name) + "' not found");
}

// Clamps to at least one row, and resizing drops every parameter's values.
void TUniParams::SetValueCount(int n) {
  FValueCount = std::max(n, 1);
  for (TUniParam& param : FItems) param.Resize(FValueCount);
}

void TUniParams::ClearValues() {
  for (TUniParam& param : FItems) param.ClearValues();
}

// Drops every parameter and its values, then makes one per distinct name in order of first use.
// The result maps each placeholder to its parameter: names {"a","","A"} give two parameters and
// the map {0,1,0}.
std::vector<int> TUniParams::Rebuild(const std::vector<std::string>& names) {
  FItems.clear();
  std::vector<int> map;
  map.reserve(names.size());
  for (const std::string& name : names) {
    TUniParam* existing = name.empty() ? nullptr : FindParam(name);
    if (existing != nullptr) {
      map.push_back(static_cast<int>(existing - FItems.data()));
      continue;
    }
    map.push_back(Count());
    FItems.emplace_back(name, FValueCount);
  }
  return map;
}

}  // namespace corvina
