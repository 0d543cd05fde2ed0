#pragma once

// The per-field state of TSqlCreator, shared by its two implementation files only.
#include <string>

#include "formats/DateFormatParser.h"
#include "formats/NumberFormatParser.h"
#include "load/SqlCreator.h"

namespace corvina {

struct TSqlCreator::TFieldInfo {
  std::string Name;
  std::string ParamName;
  TFieldType Type = TFieldType::ftUnknown;
  TBindKind Kind = TBindKind::Text;
  bool IsDate = false;
  bool IsNumber = false;
  bool IsLob = false;
  std::string Expression;
  std::string DateSetting;
  TDateValueFormat DateFormat;  // the setting resolved once
  // "detect per record": the conversion format travels as a second parameter of this name.
  std::string FormatParamName;
  bool HasNullMarker = false;
  std::string NullMarker;
  TNumberFormat NumberFormat = TNumberFormat::nfUndefined;
};

}  // namespace corvina
