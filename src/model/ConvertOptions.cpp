/*
 * Keeps the row-window options and the error-limit/log-file options of a session as keys in one
 * INI section. LoadFromFile reads the mode first, because only the "part" mode range-checks the
 * window numbers. SaveToFile writes the fields back under the same keys. IsSame first makes sure
 * the other model is the same class, then compares the fields one by one.
 */
#include "model/ConvertOptions.h"

#include <limits>

#include "platform/IniFile.h"

namespace corvina {

namespace {

constexpr const char* kLoadRowsTypeKey = "LoadRowsType";
constexpr const char* kLoadRowsKey = "LoadRows";
constexpr const char* kSkipRowsKey = "SkipRows";
constexpr const char* kErrorsToAllowKey = "ErrorsToAllow";
constexpr const char* kLogFileKey = "LogFile";

}  // namespace

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  TIniFile ini(model_ini::FullPath(fileName));
  model_ini::WriteText(ini, section, kLoadRowsTypeKey, LoadRowsType);
  ini.WriteInteger(section, kLoadRowsKey, LoadRows);
  ini.WriteInteger(section, kSkipRowsKey, SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(model_ini::FullPath(fileName));
  LoadRowsType = model_ini::ReadText(ini, section, kLoadRowsTypeKey);
  // In any mode other than "part", the numbers are read with no range, so a negative value in the
  // file is kept as it is.
  if (!IsPart()) {
    // The window is not used: its numbers decide nothing.
    LoadRows = model_ini::ReadInt(ini, section, kLoadRowsKey, 0);
    SkipRows = model_ini::ReadInt(ini, section, kSkipRowsKey, 0);
    return;
  }
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // LoadRows may be anything from 0 up to the int32 maximum, and defaults to 0.
  LoadRows = model_ini::ReadIntInRange(ini, section, kLoadRowsKey, 0, 0, kMax);
  // The window starts at data row SkipRows + 1, which must be a row number too.
  SkipRows = model_ini::ReadIntInRange(ini, section, kSkipRowsKey, 0, 0, kMax - 1);
}

bool TConvertRowsSelectOptions::IsSame(const TDataConvertModel& other) const {
  // dynamic_cast gives null when the other model is a different option class, so mixed classes
  // always compare as different.
  const auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  return o != nullptr && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}

bool TConvertRowsSelectOptions::IsPart() const {
  // Checking the length first rejects "All", "", "parts" and the like cheaply. Then only ASCII A–Z
  // are lowered, so "PART", "Part" and "pArT" all match.
  if (LoadRowsType.size() != 4) return false;
  std::string lower = LoadRowsType;
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
  return lower == "part";
}

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  TIniFile ini(model_ini::FullPath(fileName));
  ini.WriteInteger(section, kErrorsToAllowKey, ErrorsToAllow);
  model_ini::WriteText(ini, section, kLogFileKey, LogFile);
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(model_ini::FullPath(fileName));
  // Negative limits fall outside the range passed here. The range ends at the int32 maximum.
  ErrorsToAllow = model_ini::ReadIntInRange(ini, section, kErrorsToAllowKey, kDefaultErrorsToAllow, 0,
                                            std::numeric_limits<std::int32_t>::max());
  LogFile = model_ini::ReadText(ini, section, kLogFileKey);
}

bool TConvertMiscOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertMiscOptions*>(&other);
  return o != nullptr && ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
}

}  // namespace corvina
