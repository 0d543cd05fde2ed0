#pragma once

#include <cstdint>
#include <string>

#include "ui/update/logic/ServiceAddresses.h"

namespace corvina {

// Per-user settings that live outside sessions: "NotShowLaunch" in the registry, and the values
// of "config.ini" in the per-user data folder. Loaded once when the process starts.
class TAppSettings {
 public:
  static constexpr const char* kRegistryKey = "Software\\Velmoran\\Corvina";
  static constexpr const char* kNotShowLaunch = "NotShowLaunch";

  bool NotShowLaunch = false;             // true suppresses the start dialog
  std::string DefaultFieldType;           // "DBImport" / "DefaultFieldType": default column type
  bool NotCreateEmptyExportFile = false;  // "DBExport": skip a conversion whose source has no rows
  TServiceAddresses Services;             // "Services": web services, pages, support mail

  // Reads them all; a missing "NotShowLaunch" value is created empty (and reads as false).
  void Load();
  // Written at once: "NotShowLaunch" as "-1"/"0", "DefaultFieldType" into config.ini.
  void SaveNotShowLaunch(bool value);
  void SaveDefaultFieldType(const std::string& value);

  // "ReadBuffer" of section "DBRead", or of "Unload" when the first holds the default; used only
  // from 1 to 65,535, else 50.
  static std::int32_t ReadBufferSize();

  // The settings of this process.
  static TAppSettings& Current();
};

}  // namespace corvina
