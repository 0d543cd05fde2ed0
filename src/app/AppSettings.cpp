/*
 * Reads and writes the per-user settings. Load takes NotShowLaunch from the registry and the rest
 * from config.ini, resetting the file's values first so that a missing file leaves their defaults.
 * Each Save method writes its value at once and then updates the copy in memory. ReadBufferSize
 * reads the file again on each call and keeps nothing.
 */
#include "app/AppSettings.h"

#include <filesystem>

#include "model/DataConvertModel.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "tables/TableStruct.h"

namespace corvina {

namespace {

constexpr const char* kImportSection = "DBImport";
constexpr const char* kDefaultFieldTypeKey = "DefaultFieldType";
constexpr const char* kExportSection = "DBExport";
constexpr const char* kNotCreateEmptyExportFileKey = "NotCreateEmptyExportFile";
constexpr std::int32_t kDefaultReadBuffer = 50;
constexpr std::int32_t kMaxReadBuffer = 65535;

}  // namespace

void TAppSettings::Load() {
  TRegistry registry;
  NotShowLaunch = model_ini::TextToBool(registry.ReadString(kRegistryKey, kNotShowLaunch), false);
  const std::string configFile = TPaths::ConfigIniFile();
  DefaultFieldType.clear();
  NotCreateEmptyExportFile = false;
  // Loaded before the existence check, so Services is filled from TServiceAddresses::Load whether
  // or not config.ini exists.
  Services = TServiceAddresses::Load(configFile);
  if (!std::filesystem::exists(configFile)) return;
  const TIniFile config(configFile);
  DefaultFieldType = config.ReadString(kImportSection, kDefaultFieldTypeKey, "");
  NotCreateEmptyExportFile = config.ReadBool(kExportSection, kNotCreateEmptyExportFileKey, false);
}

void TAppSettings::SaveNotShowLaunch(bool value) {
  TRegistry registry;
  registry.WriteString(kRegistryKey, kNotShowLaunch, model_ini::BoolText(value));
  NotShowLaunch = value;
}

void TAppSettings::SaveDefaultFieldType(const std::string& value) {
  TIniFile config(TPaths::ConfigIniFile());
  config.WriteString(kImportSection, kDefaultFieldTypeKey, value);
  DefaultFieldType = value;
  // Also handed to TTableStruct, so table structures built after this use the new default.
  TTableStruct::SetDefaultFieldType(value);
}

std::int32_t TAppSettings::ReadBufferSize() {
  const TIniFile config(TPaths::ConfigIniFile());
  std::int32_t size = config.ReadInteger("DBRead", "ReadBuffer", kDefaultReadBuffer);
  // A "DBRead" value of 50 cannot be told from an absent one, so "Unload" is then read. DBRead=50
  // with Unload=200 gives 200. DBRead=0 gives 50 through the range check, and "Unload" is never
  // read.
  if (size == kDefaultReadBuffer) size = config.ReadInteger("Unload", "ReadBuffer", kDefaultReadBuffer);
  return (size >= 1 && size <= kMaxReadBuffer) ? size : kDefaultReadBuffer;
}

TAppSettings& TAppSettings::Current() {
  static TAppSettings settings;
  return settings;
}

}  // namespace corvina
