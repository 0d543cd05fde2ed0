#pragma once

#include <cstdint>
#include <string>

#include "model/DataConvertModel.h"

namespace corvina {

// Restricts the rows read from each source: in mode "part" (any letter case) the reader is
// wrapped in a row window of LoadRows rows starting after SkipRows data rows.
class TConvertRowsSelectOptions final : public TDataConvertModel {
 public:
  std::string LoadRowsType;  // "All" or "Part"
  std::int32_t LoadRows = 0;
  std::int32_t SkipRows = 0;

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TConvertRowsSelectOptions"; }

  bool IsPart() const;
};

// The row loop's error limit (0: none) and the log file of a run started from the wizard.
class TConvertMiscOptions final : public TDataConvertModel {
 public:
  // The limit a session file without "ErrorsToAllow" loads.
  static constexpr std::int32_t kDefaultErrorsToAllow = 50;

  std::int32_t ErrorsToAllow = 0;
  std::string LogFile;

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TConvertMiscOptions"; }
};

}  // namespace corvina
