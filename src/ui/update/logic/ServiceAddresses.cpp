/*
 * Reads the service addresses from the "Services" section of config.ini and joins a folder with a
 * file name.
 */
#include "ui/update/logic/ServiceAddresses.h"

#include <filesystem>

#include "base/TextUtil.h"
#include "platform/IniFile.h"

namespace corvina {

std::string TServiceAddresses::FileUrl(const std::string& folder, const std::string& file) {
  if (!folder.empty() && folder.back() == '/') return folder + file;
  return folder + "/" + file;
}

TServiceAddresses TServiceAddresses::Load(const std::string& configIniFile) {
  TServiceAddresses addresses;
  std::error_code ec;
  // A missing path or a directory leaves every address empty, and the error code keeps
  // is_regular_file from throwing.
  if (!std::filesystem::is_regular_file(configIniFile, ec)) return addresses;
  const TIniFile config(configIniFile);
  const auto read = [&](const char* key) { return Trimmed(config.ReadString(kSection, key, "")); };
  addresses.Homepage = read("Homepage");
  addresses.SupportMail = read("SupportMail");
  addresses.VersionService = read("VersionService");
  addresses.ReportService = read("ReportService");
  addresses.DownloadPage = read("DownloadPage");
  addresses.NewsPage = read("NewsPage");
  return addresses;
}

}  // namespace corvina
