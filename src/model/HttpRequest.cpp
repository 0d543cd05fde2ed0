/*
 * Sends single HTTP(S) GET and multipart form POST requests through libcurl and returns the status
 * and body, raising an Error with a readable text on failure. NewCurlTransfer builds a handle with
 * the shared protocol, TLS and timeout settings. Perform adds the body sink, the size cap, the
 * overall timeout and the optional stop flag, runs the transfer and turns libcurl codes into
 * messages. The caller's error buffer must outlive the handle that writes into it.
 */
#include "model/HttpRequest.h"

#include <curl/curl.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <type_traits>
#include <utility>

#include "base/Errors.h"

namespace corvina {

// libcurl declares CURL as void, so the void* in TCurlHandle is the same pointer.
static_assert(std::is_same_v<CURL, void>, "TCurlHandle holds a CURL* as void*");

namespace detail {

namespace {

void InitCurlOnce() {
  static std::once_flag once;
  // curl_global_init runs once per process, even when several threads start transfers together.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string CaFileOf(const TDownloadSettings& settings) {
  // A CA file named in the settings comes first, then the environment variable. An empty result
  // leaves libcurl's default store in use.
  if (!settings.CaFile.empty()) return settings.CaFile;
  const char* env = std::getenv("CORVINA_CA_FILE");
  return env != nullptr ? env : "";
}

}  // namespace

void TCurlCleanup::operator()(void* curl) const { curl_easy_cleanup(curl); }

TCurlHandle NewCurlTransfer(const std::string& url, const TDownloadSettings& settings, char* errorBuffer) {
  InitCurlOnce();
  TCurlHandle handle(curl_easy_init());
  if (!handle) throw Error("Cannot start the HTTP client for \"" + UrlForLog(url) + "\"");
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Only HTTP and HTTPS are allowed, for the first request and for every redirect.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.MaxRedirects);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl copies option strings, so the temporary may go.
  const std::string caFile = CaFileOf(settings);
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kDownloadUserAgent);
  // An HTTP status of 400 or above fails the transfer with CURLE_HTTP_RETURNED_ERROR instead of
  // returning the error page.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, settings.ConnectTimeoutSeconds);
  // The transfer is dropped when it stays below LowSpeedBytes per second for LowSpeedSeconds.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, settings.LowSpeedBytes);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, settings.LowSpeedSeconds);
  // Signals would reach whichever thread runs the transfer.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // This buffer must hold CURL_ERROR_SIZE bytes and live as long as the handle.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  return handle;
}

std::string CurlFailureText(void* curl, int code, const char* errorBuffer, const std::string& url) {
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return "The server answered HTTP status " + std::to_string(status) + " for \"" + UrlForLog(url) + "\"";
  }
  // The buffer's detail is preferred. When libcurl left it empty, the generic text of the code is
  // used.
  const std::string detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(static_cast<CURLcode>(code));
  return detail + " (" + UrlForLog(url) + ")";
}

}  // namespace detail

namespace {

struct TMimeFree {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

struct TBodySink {
  std::string Body;
  bool TooLarge = false;
};

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<TBodySink*>(user);
  const std::size_t total = size * count;
  // Written as a subtraction so that Body.size() plus total cannot overflow. Body never exceeds
  // the limit, so the subtraction stays non-negative.
  if (total > kHttpBodyLimit - sink->Body.size()) {
    sink->TooLarge = true;
    return 0;  // aborts the transfer
  }
  sink->Body.append(data, total);
  return total;
}

int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* abort = static_cast<const std::atomic<bool>*>(user);
  // A non-zero return stops the transfer with CURLE_ABORTED_BY_CALLBACK. Because the flag is
  // atomic, it can be set from another thread.
  return abort->load() ? 1 : 0;
}

THttpResponse Perform(CURL* curl, const std::string& url, const THttpOptions& options, const char* errorBuffer) {
  TBodySink sink;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // Refuses an announced oversized body before any of it arrives.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kHttpBodyLimit));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, options.TimeoutSeconds);
  if (options.Abort != nullptr) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, options.Abort);
    // libcurl calls the progress callback only with NOPROGRESS off, so it is switched on only when
    // a stop flag is given.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_ABORTED_BY_CALLBACK) throw Error("The request was stopped.");
  // A refused write ends as a libcurl write error, and the TooLarge mark turns it into the size
  // message before the generic check below.
  if (sink.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    throw Error("The answer of " + UrlForLog(url) + " is larger than 16 MiB.");
  }
  if (code != CURLE_OK) throw Error(detail::CurlFailureText(curl, code, errorBuffer, url));
  THttpResponse response;
  // With FAILONERROR set, only statuses below 400 reach this point.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.Status);
  response.Body = std::move(sink.Body);
  return response;
}

void AddPart(curl_mime* mime, const THttpFormField& field) {
  curl_mimepart* part = curl_mime_addpart(mime);
  if (part == nullptr) throw Error("Cannot add the form field \"" + field.Name + "\"");
  curl_mime_name(part, field.Name.c_str());
  if (field.FileName.empty()) {
    curl_mime_data(part, field.Value.data(), field.Value.size());
    curl_mime_type(part, "text/plain; charset=UTF-8");
    curl_mime_encoder(part, "8bit");
    return;
  }
  // Checked here: libcurl would only fail once the request is half sent, with a vaguer text.
  std::error_code error;
  if (!std::filesystem::is_regular_file(field.FileName, error) ||
      curl_mime_filedata(part, field.FileName.c_str()) != CURLE_OK) {
    throw Error("Cannot read the file \"" + field.FileName + "\" of the form field \"" + field.Name + "\"");
  }
  if (!field.ContentType.empty()) curl_mime_type(part, field.ContentType.c_str());
}

}  // namespace

THttpResponse HttpGet(const std::string& url, const THttpOptions& options) {
  // Zeroed so that an untouched buffer reads as empty. Declared before the handle, so it is
  // destroyed after it.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const detail::TCurlHandle curl = detail::NewCurlTransfer(url, options.Tls, errorBuffer);
  return Perform(curl.get(), url, options, errorBuffer);
}

THttpResponse HttpPostForm(const std::string& url, const std::vector<THttpFormField>& fields,
                           const THttpOptions& options) {
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // Declared first so that it is freed after the handle that uses it.
  std::unique_ptr<curl_mime, TMimeFree> mime;
  const detail::TCurlHandle curl = detail::NewCurlTransfer(url, options.Tls, errorBuffer);
  mime.reset(curl_mime_init(curl.get()));
  if (!mime) throw Error("Cannot start the HTTP client for \"" + UrlForLog(url) + "\"");
  for (const THttpFormField& field : fields) AddPart(mime.get(), field);
  // Set after every part has been added, so the request carries the complete form.
  curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());
  return Perform(curl.get(), url, options, errorBuffer);
}

}  // namespace corvina
