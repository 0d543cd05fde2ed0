#pragma once

#include <string>

namespace corvina {

// Where the program's web services, pages and support mail live: the section "Services" of
// "config.ini". Nothing is built in; a command whose address is empty is disabled.
struct TServiceAddresses {
  static constexpr const char* kSection = "Services";

  std::string Homepage;        // "Homepage"
  std::string SupportMail;     // "SupportMail"
  std::string VersionService;  // "VersionService": the folder of "versioncheck.php"
  std::string ReportService;   // "ReportService": the folder of "report_exception.php"
  std::string DownloadPage;    // "DownloadPage"
  std::string NewsPage;        // "NewsPage": the folder of "update_news.php"

  // A file under a service's folder, with one "/" between them.
  static std::string FileUrl(const std::string& folder, const std::string& file);

  // Reads the section; a missing file or key leaves the address empty.
  static TServiceAddresses Load(const std::string& configIniFile);
};

}  // namespace corvina
