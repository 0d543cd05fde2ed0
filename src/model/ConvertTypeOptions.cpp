/*
 * Reads, writes and compares the four type words of a session in an INI section, and derives
 * source and destination types from a convert type. The derivation splits the convert type at its
 * first "To", and the word "Set" in a type marks a set of items. Together these two rules decide
 * whether a session is 1-to-1, N-to-1 or N-to-N. CreateFromFile and ReadSourceStoreType look up
 * the file's section before reading anything.
 */
#include "model/ConvertTypeOptions.h"

#include "platform/IniFile.h"

namespace corvina {

namespace {

constexpr const char* kConvertTypeKey = "ConvertType";
constexpr const char* kSourceTypeKey = "SourceType";
constexpr const char* kDestTypeKey = "DestType";
constexpr const char* kSourceStoreTypeKey = "SourceStoreType";

// The search is case-sensitive and matches anywhere in the word, so "TxtSet" and "TableSet" both
// count.
bool ContainsSet(const std::string& typeWord) { return typeWord.find("Set") != std::string::npos; }

// For example, "TxtSetToTable" gives "TxtSet". A convert type with no "To" is returned whole.
std::string BeforeTo(const std::string& convertType) {
  const auto to = convertType.find("To");
  return to == std::string::npos ? convertType : convertType.substr(0, to);
}

std::string AfterTo(const std::string& convertType) {
  const auto to = convertType.find("To");
  // Skips the two letters of "To": "TxtToTable" gives "Table". Without "To" the result is empty.
  return to == std::string::npos ? std::string() : convertType.substr(to + 2);
}

}  // namespace

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  TIniFile ini(model_ini::FullPath(fileName));
  ini.WriteString(section, kConvertTypeKey, ConvertType);
  ini.WriteString(section, kSourceTypeKey, SourceType);
  ini.WriteString(section, kDestTypeKey, DestType);
  ini.WriteString(section, kSourceStoreTypeKey, SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(model_ini::FullPath(fileName));
  ConvertType = model_ini::ReadText(ini, section, kConvertTypeKey);
  SourceType = model_ini::ReadText(ini, section, kSourceTypeKey);
  DestType = model_ini::ReadText(ini, section, kDestTypeKey);
  SourceStoreType = model_ini::ReadText(ini, section, kSourceStoreTypeKey);
}

bool TConvertTypeOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertTypeOptions*>(&other);
  return o != nullptr && ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
         SourceStoreType == o->SourceStoreType;
}

// Both parts come from the first "To" only, so the destination keeps any later "To" in the string.
std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromConvertType(const std::string& convertType) {
  auto options = std::make_unique<TConvertTypeOptions>();
  options->ConvertType = convertType;
  options->SourceType = BeforeTo(convertType);
  options->DestType = AfterTo(convertType);
  return options;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromFile(const std::string& fileName) {
  const std::string section = DetectSectionName(fileName);
  // An empty section name means no known section was found in the file.
  if (section.empty()) return nullptr;
  auto options = std::make_unique<TConvertTypeOptions>();
  options->LoadFromFile(fileName, section);
  // A file with a section but no source or destination type is treated like a file without one.
  if (options->SourceType.empty() || options->DestType.empty()) return nullptr;
  return options;
}

void TConvertTypeOptions::ReadSourceStoreType(const std::string& fileName) {
  const std::string section = DetectSectionName(fileName);
  // With no known section, SourceStoreType keeps its current value.
  if (section.empty()) return;
  const TMyIniFile ini(model_ini::FullPath(fileName));
  SourceStoreType = model_ini::ReadText(ini, section, kSourceStoreTypeKey);
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Copy() const {
  auto copy = std::make_unique<TConvertTypeOptions>();
  copy->ConvertType = ConvertType;
  // For example, an empty SourceType with ConvertType "TxtSetToTable" becomes "TxtSet".
  copy->SourceType = SourceType.empty() ? BeforeTo(ConvertType) : SourceType;
  copy->DestType = DestType.empty() ? AfterTo(ConvertType) : DestType;
  copy->SourceStoreType = SourceStoreType;
  return copy;
}

// A single source with a set destination makes all three of these tests false.
bool TConvertTypeOptions::IsOneToOne() const { return !ContainsSet(SourceType) && !ContainsSet(DestType); }

bool TConvertTypeOptions::IsNToOne() const { return ContainsSet(SourceType) && !ContainsSet(DestType); }

bool TConvertTypeOptions::IsNToN() const { return ContainsSet(SourceType) && ContainsSet(DestType); }

std::string TConvertTypeOptions::SetBaseType(const std::string& typeWord) {
  // A word without "Set" makes find return npos, so substr returns the whole word.
  return typeWord.substr(0, typeWord.find("Set"));
}

std::string TConvertTypeOptions::ItemKindWord(const std::string& destType) {
  // Only these exact, case-sensitive names match; every other destination type gives "files".
  if (destType == "TableSet") return "tables";
  if (destType == "MongoCollectionSet") return "collections";
  return "files";
}

std::string TConvertTypeOptions::DescribeTypes() const {
  return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
         ", SourceStoreType: " + SourceStoreType;
}

}  // namespace corvina
