#pragma once

#include <cstdint>
#include <functional>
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
  // A server that takes longer to accept the connection fails the transfer.
  long ConnectTimeoutSeconds = 30;
  // Fewer than LowSpeedBytes per second for LowSpeedSeconds fails the transfer: a server that
  // stops sending must not hold the program forever.
  long LowSpeedBytes = 1;
  long LowSpeedSeconds = 60;
  // Called during the transfer (also while nothing arrives, about once a second) with the bytes
  // received so far and the announced total, -1 when the server announced none; returning false
  // stops the transfer. Downloads only.
  std::function<bool(std::int64_t received, std::int64_t total)> Progress;
};

// The message of a download that its progress callback stopped.
inline constexpr const char* kDownloadStoppedText = "The download was stopped.";

// Fetches an http or https URL into a file: TLS 1.2 or newer with the peer's certificate and
// host name checked, redirects followed to http and https only, an HTTP error status is a
// failure. The body streams into a temporary file beside the target, which replaces the target
// only when the whole body arrived. A target that is a symbolic link or not a regular file is
// refused. Raises Error with the cause; a stopped or failed download leaves no temporary file.
void DownloadUrlToFile(const std::string& url, const std::string& fileName, const TDownloadSettings& settings = {});

// The URL with the password of its user part replaced by "***", for logs and messages.
std::string UrlForLog(const std::string& url);

}  // namespace corvina
