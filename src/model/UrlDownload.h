#pragma once

#include <string>

namespace corvina {

// The user-agent text sent with every download (it begins with a tab character).
inline constexpr const char* kDownloadUserAgent =
    "\tMozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0";

struct TDownloadSettings {
  // Certificate authorities to trust instead of the system's; empty: the environment variable
  // CORVINA_CA_FILE when set, else the system store.
  std::string CaFile;
  long MaxRedirects = 10;
};

// Fetches an http or https URL into a file: TLS 1.2 or newer with the peer's certificate and
// host name checked, redirects followed to http and https only, an HTTP error status is a
// failure. The body streams into a temporary file beside the target, which replaces the target
// only when the whole body arrived. A target that is a symbolic link or not a regular file is
// refused. Raises Error with the cause.
void DownloadUrlToFile(const std::string& url, const std::string& fileName, const TDownloadSettings& settings = {});

// The URL with the password of its user part replaced by "***", for logs and messages.
std::string UrlForLog(const std::string& url);

}  // namespace corvina
