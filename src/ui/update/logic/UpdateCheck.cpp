/*
 * Decides whether to ask the version service, asks it, and compares the answer with the running
 * version. RunUpdateCheck reads and writes the two registry values through ShouldAskAutomatically,
 * builds the URL with VersionCheckUrl and judges AnsweredVersion's text with IsNewerVersion.
 * TUpdateWorker runs that on a thread whose abort flag is wired into the HTTP options.
 */
#include "ui/update/logic/UpdateCheck.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "base/TextUtil.h"
#include "platform/Registry.h"
#include "ui/update/logic/ServiceAddresses.h"
#include "ui/update/logic/VersionText.h"

namespace corvina {

namespace {

constexpr const char* kProduct = "Corvina";
// A version is short; a longer answer is some page, not a version.
constexpr std::size_t kVersionLimit = 32;

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Percent-encodes every byte but the unreserved characters in upper-case hex, so "3.1 beta"
// becomes "3.1%20beta" and each UTF-8 byte gets its own escape.
std::string QueryValue(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Compares whole numbers written in digits of any length without converting them.
int CompareDigits(std::string a, std::string b) {
  // Dropping leading zeros lets length decide first: "010" equals "10" and "9" is below "10". An
  // all-zero text becomes empty, because the npos from find_first_not_of is capped at the size, so
  // "0" equals "00".
  a.erase(0, std::min(a.find_first_not_of('0'), a.size()));
  b.erase(0, std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

std::chrono::sys_days DayOf(int year, int month, int day) {
  return std::chrono::sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                               std::chrono::day(static_cast<unsigned>(day)));
}

}  // namespace

bool IsNotifyDisabled(const std::string& notNotifyUpdate) {
  const std::string value = Trimmed(notNotifyUpdate);
  if (SameTextAscii(value, "True")) return true;
  // One leading sign is skipped, so "-1" (kRemindOff) counts as disabled while "0", "+0" and
  // "False" do not.
  const std::string digits = !value.empty() && (value[0] == '-' || value[0] == '+') ? value.substr(1) : value;
  return AllDigits(digits) && digits.find_first_not_of('0') != std::string::npos;
}

std::string CheckDateText(const TLocalTime& day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", day.Year % 10000, day.Month % 100, day.Day % 100);
  return text;
}

bool IsCheckDue(const std::string& checkDate, const TLocalTime& now) {
  if (checkDate.size() != 8 || !AllDigits(checkDate)) return true;
  const auto checked = std::chrono::year(std::stoi(checkDate.substr(0, 4))) /
                       std::chrono::month(static_cast<unsigned>(std::stoi(checkDate.substr(4, 2)))) /
                       std::chrono::day(static_cast<unsigned>(std::stoi(checkDate.substr(6, 2))));
  // A month of 13 or a 31st in a 30-day month fails ok() and counts as due.
  if (!checked.ok()) return true;
  using namespace std::chrono;
  // The check day's midnight is subtracted from today's date and today's time of day added.
  // Checked the day before, at 00:00:01 the span is a day and a second, so due; checked today,
  // never due today.
  const auto since = DayOf(now.Year, now.Month, now.Day) - sys_days(checked) + hours(now.Hour) +
                     minutes(now.Minute) + seconds(now.Second) + milliseconds(now.Millisecond);
  return since > days(1);
}

bool ShouldAskAutomatically(TRegistry& registry, const TLocalTime& now) {
  const std::string notNotify = registry.ReadString(TUpdateRegistry::kKey, TUpdateRegistry::kNotNotifyUpdate);
  // An empty value means a first run: "False" is stored and the service is asked without looking
  // at the date.
  if (notNotify.empty()) {
    registry.WriteString(TUpdateRegistry::kKey, TUpdateRegistry::kNotNotifyUpdate, "False");
    return true;
  }
  if (IsNotifyDisabled(notNotify)) return false;
  const std::string checkDate = registry.ReadString(TUpdateRegistry::kKey, TUpdateRegistry::kCheckUpdateDate);
  // A missing date is set to today and the check skipped, so the first ask comes on a later day.
  if (checkDate.empty()) {
    registry.WriteString(TUpdateRegistry::kKey, TUpdateRegistry::kCheckUpdateDate, CheckDateText(now));
    return false;
  }
  return IsCheckDue(checkDate, now);
}

std::string VersionCheckUrl(const std::string& versionService, const std::string& fullVersion) {
  return TServiceAddresses::FileUrl(versionService, "versioncheck.php") + "?product=" + kProduct +
         "&version=" + QueryValue(fullVersion);
}

std::string UpdateNewsUrl(const std::string& newsPage) {
  if (newsPage.empty()) return {};
  return TServiceAddresses::FileUrl(newsPage, "update_news.php") + "?product=" + kProduct;
}

std::string AnsweredVersion(const std::string& url, const std::string& shortVersion, const THttpOptions& options) {
  try {
    const THttpResponse response = HttpGet(url, options);
    // A request that returns without throwing but with another status gives an empty text, which
    // IsNewerVersion rejects.
    return response.Status == 200 ? Trimmed(response.Body) : std::string();
  } catch (const std::exception&) {
    return shortVersion;
  }
}

bool IsNewerVersion(const std::string& answered, const std::string& running) {
  if (answered.size() > kVersionLimit) return false;
  std::vector<std::string> newer = SplitText(answered, '.');
  std::vector<std::string> current = SplitText(running, '.');
  const auto numeric = [](const std::vector<std::string>& parts) { return std::all_of(parts.begin(), parts.end(), AllDigits); };
  if (answered.empty() || !numeric(newer) || !numeric(current)) return false;
  // Padding with "0" makes "3.1" and "3.1.0" equal, so not newer; "3.10" beats "3.9" because each
  // part compares as a number.
  const std::size_t count = std::max(newer.size(), current.size());
  newer.resize(count, "0");
  current.resize(count, "0");
  for (std::size_t i = 0; i < count; ++i) {
    const int order = CompareDigits(newer[i], current[i]);
    if (order != 0) return order > 0;
  }
  return false;
}

TUpdateTexts UpdateAvailableTexts(const std::string& answered, const std::string& downloadPage) {
  return {std::string("Updates are available for ") + kProduct + ", version " + answered,
          "Please download and install latest version from ", downloadPage, downloadPage};
}

TUpdateTexts LatestVersionTexts(const std::string& shortVersion, const std::string& newsPage) {
  const std::string news = UpdateNewsUrl(newsPage);
  return {"This is the latest version (" + shortVersion + ") of " + kProduct,
          "You can see update news on this page: ", news, news};
}

TUpdateCheckResult RunUpdateCheck(const TUpdateCheckRequest& request) {
  TRegistry registry = request.RegistryFile.empty() ? TRegistry() : TRegistry(request.RegistryFile);
  TUpdateCheckResult result;
  const TLocalTime now = request.Now();
  // When the automatic path skips, Asked stays false and Answered empty, but RemindOff is still
  // read.
  if (request.Automatic && !ShouldAskAutomatically(registry, now)) {
    result.RemindOff = IsNotifyDisabled(registry.ReadString(TUpdateRegistry::kKey, TUpdateRegistry::kNotNotifyUpdate));
    return result;
  }
  const std::string shortVersion = TVersionText::Short(request.FullVersion);
  result.Answered =
      AnsweredVersion(VersionCheckUrl(request.VersionService, request.FullVersion), shortVersion, request.Http);
  result.Asked = true;
  result.Newer = IsNewerVersion(result.Answered, shortVersion);
  // Now is called again, so the stored date is the one after the request, which may be past
  // midnight.
  registry.WriteString(TUpdateRegistry::kKey, TUpdateRegistry::kCheckUpdateDate, CheckDateText(request.Now()));
  result.RemindOff = IsNotifyDisabled(registry.ReadString(TUpdateRegistry::kKey, TUpdateRegistry::kNotNotifyUpdate));
  return result;
}

TUpdateWorker::TUpdateWorker(TUpdateCheckRequest request, std::function<void(const TUpdateCheckResult&)> done) {
  // The request's copy points at this worker's own flag before the thread starts, which lets the
  // destructor stop a running request.
  request.Http.Abort = &FAbort;
  FThread = std::thread([this, request = std::move(request), done = std::move(done)] {
    TUpdateCheckResult result;
    try {
      result = RunUpdateCheck(request);
    } catch (const std::exception&) {
      // A registry that cannot be read or written: no notice, as with a failed request.
    }
    // After an abort done is not called; after an exception it gets the default result, not asked
    // and not newer.
    if (!FAbort.load() && done) done(result);
  });
}

TUpdateWorker::~TUpdateWorker() {
  // The flag is set before joining so the request can stop early and done is skipped if not yet
  // reached.
  FAbort.store(true);
  if (FThread.joinable()) FThread.join();
}

}  // namespace corvina
