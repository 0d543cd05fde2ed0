#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "base/Clock.h"
#include "model/HttpRequest.h"

namespace corvina {

class TRegistry;

// Said by the manual check when "config.ini" names no version service.
inline constexpr const char* kNoVersionService =
    "No update service is configured: set \"VersionService\" in the section \"Services\" of config.ini.";

// The update check's two registry values under the program's key.
struct TUpdateRegistry {
  static constexpr const char* kKey = "Software\\Velmoran\\Corvina";
  static constexpr const char* kNotNotifyUpdate = "NotNotifyUpdate";
  static constexpr const char* kCheckUpdateDate = "CheckUpdateDate";
  static constexpr const char* kRemindOff = "-1";
  static constexpr const char* kRemindOn = "0";
};

// "Do not remind me again" is on: a non-zero whole number, or "True" in any case.
bool IsNotifyDisabled(const std::string& notNotifyUpdate);
// "yyyymmdd".
std::string CheckDateText(const TLocalTime& day);
// More than a day has passed since the midnight that starts checkDate ("yyyymmdd"). A text that
// is no such date counts as due, so that the next check writes a good one.
bool IsCheckDue(const std::string& checkDate, const TLocalTime& now);

// The automatic check's decision from the registry, writing what the first run and a missing
// date need: "NotNotifyUpdate" empty becomes "False" (first run, ask); "CheckUpdateDate" empty
// becomes today (not due).
bool ShouldAskAutomatically(TRegistry& registry, const TLocalTime& now);

// versioncheck.php with "product" and "version" under the service's folder.
std::string VersionCheckUrl(const std::string& versionService, const std::string& fullVersion);
// update_news.php with "product" under the news folder; empty when there is none.
std::string UpdateNewsUrl(const std::string& newsPage);

// What the service answered: status 200 gives the body (blanks around it dropped), another
// success nothing; a failed request gives the running short version, so nothing is announced.
std::string AnsweredVersion(const std::string& url, const std::string& shortVersion, const THttpOptions& options);

// Only a greater version is announced: dot-separated whole numbers compared part by part, a
// missing part read as 0. Anything else ("abc", "", "3.x") is no newer version.
bool IsNewerVersion(const std::string& answered, const std::string& running);

// The texts of the notification window.
struct TUpdateTexts {
  std::string First;
  std::string Second;
  std::string LinkText;
  std::string LinkTarget;
};
TUpdateTexts UpdateAvailableTexts(const std::string& answered, const std::string& downloadPage);
TUpdateTexts LatestVersionTexts(const std::string& shortVersion, const std::string& newsPage);

// What one check needs; it runs on a worker thread and so holds copies only.
struct TUpdateCheckRequest {
  bool Automatic = true;
  std::string RegistryFile;  // empty: the current user's
  std::string VersionService;
  std::string FullVersion;
  THttpOptions Http;  // its Abort is set by the worker
  std::function<TLocalTime()> Now = [] { return TClock::LocalNow(); };
};

struct TUpdateCheckResult {
  bool Asked = false;  // the service was asked (and the date written)
  bool Newer = false;
  bool RemindOff = false;  // "Do not remind me again" as stored
  std::string Answered;
};

// One check as the Part's steps give it; only the registry and the request, no logging.
TUpdateCheckResult RunUpdateCheck(const TUpdateCheckRequest& request);

// Runs one check on its own thread and hands the result to done, on that thread. The destructor
// stops the request through the abort flag and joins, so it may run at exit.
class TUpdateWorker {
 public:
  TUpdateWorker(TUpdateCheckRequest request, std::function<void(const TUpdateCheckResult&)> done);
  ~TUpdateWorker();
  TUpdateWorker(const TUpdateWorker&) = delete;
  TUpdateWorker& operator=(const TUpdateWorker&) = delete;

 private:
  std::atomic<bool> FAbort{false};
  std::thread FThread;
};

}  // namespace corvina
