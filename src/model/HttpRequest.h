#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/UrlDownload.h"

namespace corvina {

// A larger answer is refused, so that a hostile server cannot exhaust memory.
inline constexpr std::size_t kHttpBodyLimit = std::size_t{16} * 1024 * 1024;

struct THttpResponse {
  long Status = 0;
  std::string Body;
};

struct THttpOptions {
  TDownloadSettings Tls;
  long TimeoutSeconds = 30;
  // Borrowed; when it turns true the transfer ends at once. Another thread may set it.
  const std::atomic<bool>* Abort = nullptr;
};

// A field with a FileName is sent as a file part: the bytes of that file, with ContentType.
// Other fields are text parts in UTF-8, sent 8bit.
struct THttpFormField {
  std::string Name;
  std::string Value;
  std::string FileName;
  std::string ContentType;
};

// Both follow the downloader's rules (TLS 1.2 or newer with peer and host checked, redirects to
// http and https only, an HTTP status of 400 or more is a failure) and raise Error with the cause.
// They keep no state and log nothing, so they may run on a worker thread.
THttpResponse HttpGet(const std::string& url, const THttpOptions& options = {});
// Sends the fields as multipart/form-data.
THttpResponse HttpPostForm(const std::string& url, const std::vector<THttpFormField>& fields,
                           const THttpOptions& options = {});

namespace detail {

// A libcurl easy handle (CURL is void), so this header needs no curl header.
struct TCurlCleanup {
  void operator()(void* curl) const;
};
using TCurlHandle = std::unique_ptr<void, TCurlCleanup>;

// A handle set up with the rules every transfer of the program follows; the caller adds the
// body's sink. errorBuffer holds CURL_ERROR_SIZE characters and outlives the transfer.
TCurlHandle NewCurlTransfer(const std::string& url, const TDownloadSettings& settings, char* errorBuffer);

// The message of a failed transfer (an int holding a CURLcode): the HTTP status, or curl's text.
std::string CurlFailureText(void* curl, int code, const char* errorBuffer, const std::string& url);

}  // namespace detail

}  // namespace corvina
