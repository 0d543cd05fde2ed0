/*
 * Downloads a URL into a file through libcurl so that the target changes only on success. The
 * target is checked, the body streams through a write callback into a temporary file beside it,
 * and only after a successful transfer and a second check is that file synced and renamed onto the
 * target. A progress callback forwards to the caller's function and stops the transfer when it
 * returns false or throws. The exception is held and rethrown after curl returns. A failed write
 * keeps its errno so the message can give the file's cause.
 */
#include "model/UrlDownload.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "base/Errors.h"
#include "model/HttpRequest.h"

namespace corvina {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The temporary file beside the target; removed unless it was renamed onto the target.
class TTempFile {
 public:
  // The file sits in the target's folder so the final rename stays on one file system. Example:
  // target "data/a.csv" gives "data/.a.csv.download-XXXXXX", and mkstemp replaces the X's. A bare
  // "a.csv" uses "./".
  explicit TTempFile(const std::string& target) {
    const std::filesystem::path path(target);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    FPath = folder + "/." + path.filename().string() + ".download-XXXXXX";
    FFd = ::mkstemp(FPath.data());
    if (FFd < 0) {
      throw Error("Cannot create a temporary file beside " + Quoted(target) + ": " + std::strerror(errno));
    }
    // mkstemp creates mode 0600. The umask can only be read by setting it, so it is restored at
    // once and the file gets the mode a normal create would give: umask 022 yields 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(FFd, 0666 & ~mask);
  }
  // Any exception before CommitTo succeeds therefore leaves no temporary file behind.
  ~TTempFile() {
    if (FFd >= 0) ::close(FFd);
    if (!FRenamed) ::unlink(FPath.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  int Fd() const { return FFd; }
  void CommitTo(const std::string& target) {
    // The descriptor is cleared first so the destructor never closes it a second time, even when
    // fsync or close fails.
    const int fd = FFd;
    FFd = -1;
    // The data reaches the disk before it replaces the target.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
      throw Error("Cannot write " + Quoted(target) + ": " + std::strerror(errno));
    }
    // rename swaps the target in one step. On failure FRenamed stays false and the destructor
    // removes the temporary file.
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

// Errno keeps the write failure, which curl reports only as a generic write error.
struct TSink {
  int Fd = -1;
  int Errno = 0;
};

// Loops over partial writes and retries when a write is interrupted. Returning a count other than
// total makes libcurl end the transfer with CURLE_WRITE_ERROR.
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

struct TProgressSink {
  const TDownloadSettings* Settings = nullptr;
  std::exception_ptr Failure;  // an exception must not cross the C library; raised after it returns
};

// libcurl passes total 0 when the size is unknown, and this maps it to -1. A nonzero return makes
// curl stop with CURLE_ABORTED_BY_CALLBACK. The upload counts are ignored.
int ReportProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* sink = static_cast<TProgressSink*>(user);
  try {
    return sink->Settings->Progress(received, total > 0 ? total : -1) ? 0 : 1;
  } catch (...) {
    sink->Failure = std::current_exception();
    return 1;
  }
}

// lstat does not follow links, so a link is seen as a link. Any lstat failure is taken as a target
// that does not exist yet.
void CheckTarget(const std::string& fileName) {
  struct stat st {};
  if (::lstat(fileName.c_str(), &st) != 0) return;  // a new file
  if (S_ISLNK(st.st_mode)) throw Error("The download target " + Quoted(fileName) + " is a symbolic link");
  if (!S_ISREG(st.st_mode)) throw Error("The download target " + Quoted(fileName) + " is not a regular file");
}

std::string FailureText(CURL* curl, CURLcode code, const char* errorBuffer, const TSink& sink, const std::string& url,
                        const std::string& fileName) {
  // A failed disk write is reported with its own cause instead of curl's generic text.
  if (code == CURLE_WRITE_ERROR && sink.Errno != 0) {
    return "Cannot write " + Quoted(fileName) + ": " + std::strerror(sink.Errno);
  }
  return detail::CurlFailureText(curl, code, errorBuffer, url);
}

}  // namespace

std::string UrlForLog(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const std::size_t hostStart = scheme + 3;
  const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
  const std::size_t at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
  // An '@' before the host part, or one only in the path or query, is not a user part.
  if (at == std::string::npos || at < hostStart) return url;
  const std::size_t colon = url.find(':', hostStart);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

// The target is checked before anything is created. The temporary file is made only once the curl
// handle exists, so a setup failure leaves no file.
void DownloadUrlToFile(const std::string& url, const std::string& fileName, const TDownloadSettings& settings) {
  CheckTarget(fileName);
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const detail::TCurlHandle curl = detail::NewCurlTransfer(url, settings, errorBuffer);
  TTempFile temp(fileName);
  TSink sink{temp.Fd(), 0};
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  TProgressSink progress{&settings, nullptr};
  // libcurl calls the progress function only when NOPROGRESS is 0, so the three options are set
  // together and only when a function is given.
  if (settings.Progress) {
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &ReportProgress);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &progress);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode code = curl_easy_perform(curl.get());
  // The stored exception takes precedence over the abort code it caused.
  if (progress.Failure) std::rethrow_exception(progress.Failure);
  // A Progress call that returned false ends up here.
  if (code == CURLE_ABORTED_BY_CALLBACK) throw Error(kDownloadStoppedText);
  if (code != CURLE_OK) throw Error(FailureText(curl.get(), code, errorBuffer, sink, url, fileName));
  // The target may have been replaced while the body arrived.
  CheckTarget(fileName);
  temp.CommitTo(fileName);
}

}  // namespace corvina
