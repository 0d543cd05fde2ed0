#include "model/UrlDownload.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/Errors.h"

namespace corvina {

namespace {

struct TCurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The temporary file beside the target; removed unless it was renamed onto the target.
class TTempFile {
 public:
  explicit TTempFile(const std::string& target) {
    const std::filesystem::path path(target);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    FPath = folder + "/." + path.filename().string() + ".download-XXXXXX";
    FFd = ::mkstemp(FPath.data());
    if (FFd < 0) {
      throw Error("Cannot create a temporary file beside " + Quoted(target) + ": " + std::strerror(errno));
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(FFd, 0666 & ~mask);
  }
  ~TTempFile() {
    if (FFd >= 0) ::close(FFd);
    if (!FRenamed) ::unlink(FPath.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  int Fd() const { return FFd; }
  void CommitTo(const std::string& target) {
    const int fd = FFd;
    FFd = -1;
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
      throw Error("Cannot write " + Quoted(target) + ": " + std::strerror(errno));
    }
    if (::rename(FPath.c_str(), target.c_str()) != 0) {
      throw Error("Cannot replace " + Quoted(target) + ": " + std::strerror(errno));
    }
    FRenamed = true;
  }

 private:
  std::string FPath;
  int FFd = -1;
  bool FRenamed = false;
};

struct TSink {
  int Fd = -1;
  int Errno = 0;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<TSink*>(user);
  const std::size_t total = size * count;
  std::size_t done = 0;
  while (done < total) {
    const ssize_t n = ::write(sink->Fd, data + done, total - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      sink->Errno = errno;
      return 0;  // aborts the transfer
    }
    done += static_cast<std::size_t>(n);
  }
  return total;
}

void CheckTarget(const std::string& fileName) {
  struct stat st {};
  if (::lstat(fileName.c_str(), &st) != 0) return;  // a new file
  if (S_ISLNK(st.st_mode)) throw Error("The download target " + Quoted(fileName) + " is a symbolic link");
  if (!S_ISREG(st.st_mode)) throw Error("The download target " + Quoted(fileName) + " is not a regular file");
}

std::string CaFileOf(const TDownloadSettings& settings) {
  if (!settings.CaFile.empty()) return settings.CaFile;
  const char* env = std::getenv("CORVINA_CA_FILE");
  return env != nullptr ? env : "";
}

void SetOptions(CURL* curl, const std::string& url, const TDownloadSettings& settings, TSink& sink, char* errorBuffer) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.MaxRedirects);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string caFile = CaFileOf(settings);
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kDownloadUserAgent);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
}

std::string FailureText(CURL* curl, CURLcode code, const char* errorBuffer, const TSink& sink, const std::string& url,
                        const std::string& fileName) {
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return "The server answered HTTP status " + std::to_string(status) + " for " + Quoted(UrlForLog(url));
  }
  if (code == CURLE_WRITE_ERROR && sink.Errno != 0) {
    return "Cannot write " + Quoted(fileName) + ": " + std::strerror(sink.Errno);
  }
  const std::string detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
  return detail + " (" + UrlForLog(url) + ")";
}

}  // namespace

std::string UrlForLog(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const std::size_t hostStart = scheme + 3;
  const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
  const std::size_t at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
  if (at == std::string::npos || at < hostStart) return url;
  const std::size_t colon = url.find(':', hostStart);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

void DownloadUrlToFile(const std::string& url, const std::string& fileName, const TDownloadSettings& settings) {
  CheckTarget(fileName);
  InitCurlOnce();
  const std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
  if (!curl) throw Error("Cannot start the HTTP client for " + Quoted(UrlForLog(url)));
  TTempFile temp(fileName);
  TSink sink{temp.Fd(), 0};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  SetOptions(curl.get(), url, settings, sink, errorBuffer);
  const CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) throw Error(FailureText(curl.get(), code, errorBuffer, sink, url, fileName));
  // The target may have been replaced while the body arrived.
  CheckTarget(fileName);
  temp.CommitTo(fileName);
}

}  // namespace corvina
