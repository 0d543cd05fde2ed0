/*
 * Tests for HttpGet and HttpPostForm against local test servers described by LoadHttpServers:
 * plain HTTP, HTTPS signed by a test authority, and endpoints that redirect, echo a posted form,
 * answer slowly or send a chosen number of bytes. The fixture writes a per-test CSV into the
 * servers' root and deletes it afterwards. The tests cover error statuses, with credentials in the
 * URL masked, certificate trust, refused schemes, connection failures, the abort flag, the body
 * size cap, and multipart form posts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "base/Errors.h"
#include "model/HttpRequest.h"
#include "support/FreePort.h"
#include "support/TempDir.h"
#include "support/TestHttp.h"

namespace corvina {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The body served for the per-test file and expected back from every successful GET.
constexpr const char* kServedText = "id,name\n1,Bob\n";

class HttpRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the servers no test can run, so a failed load stops the test here.
    ASSERT_TRUE(test::LoadHttpServers(FServers));
    // The CA must come from the options alone.
    ::unsetenv("CORVINA_CA_FILE");
    // The file name combines the process id and the test name, so parallel runs and tests sharing
    // the root do not overwrite each other's file.
    FName = "req_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    FServed = FServers.Root + "/" + FName + ".csv";
    std::ofstream(FServed, std::ios::binary) << kServedText;
    // Only FTrusted trusts the test authority. Calls made without options use the default trust
    // and fail on the HTTPS server.
    FTrusted.Tls.CaFile = FServers.Ca;
  }
  void TearDown() override { std::filesystem::remove(FServed); }

  std::string Url(const std::string& base) const { return base + "/" + FName + ".csv"; }
  std::string Redirect(const std::string& to) const { return FServers.Http + "/redirect?to=" + to; }
  static std::string WithUser(const std::string& base) {
    return base.substr(0, base.find("://") + 3) + "user:secret@" + base.substr(base.find("://") + 3);
  }

  test::THttpServers FServers;
  std::string FName;
  std::string FServed;
  THttpOptions FTrusted;  // trusts the test CA
  // Fields are name, value, file and content type; this one is the plain text field a=b.
  const std::vector<THttpFormField> FOneField = {{"a", "b", "", ""}};
  test::TempDir FDir;
};

TEST_F(HttpRequestTest, GetsTheBodyOverHttpAndHttps) {
  const struct {
    const char* name;
    std::string url;
  } rows[] = {
      {"http", Url(FServers.Http)},
      {"https", Url(FServers.Https)},
      {"redirectToHttps", Redirect(Url(FServers.Https))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const THttpResponse response = HttpGet(row.url, FTrusted);
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(response.Body, kServedText);
  }
}

TEST_F(HttpRequestTest, AnErrorStatusFailsNamingItAndTheMaskedUrl) {
  const std::string plain = FServers.Http + "/no_such_file.csv";
  const std::string withUser = WithUser(FServers.Https) + "/no_such_file.csv";
  const std::string masked = FServers.Https.substr(0, 8) + "user:***@" + FServers.Https.substr(8) + "/no_such_file.csv";
  EXPECT_THAT([&] { HttpGet(plain, FTrusted); },
              ThrowsMessage<Error>(StrEq("The server answered HTTP status 404 for \"" + plain + "\"")));
  EXPECT_THAT([&] { HttpGet(withUser, FTrusted); },
              ThrowsMessage<Error>(StrEq("The server answered HTTP status 404 for \"" + masked + "\"")));
  EXPECT_THAT([&] { HttpPostForm(plain, FOneField, FTrusted); },
              ThrowsMessage<Error>(StrEq("The server answered HTTP status 404 for \"" + plain + "\"")));
}

// Both calls use the default options, which do not trust the test authority.
TEST_F(HttpRequestTest, AnUntrustedServerCertificateFails) {
  // The test server's certificate is signed by a test authority the system does not trust.
  EXPECT_THAT([&] { HttpGet(Url(FServers.Https)); }, ThrowsMessage<Error>(HasSubstr("certificate")));
  EXPECT_THAT([&] { HttpPostForm(FServers.Https + "/echo", FOneField); },
              ThrowsMessage<Error>(HasSubstr("certificate")));
}

TEST_F(HttpRequestTest, RefusesOtherSchemesAndRedirectsToThem) {
  for (const std::string& url :
       {Redirect("file://" + FServed), Redirect("ftp://127.0.0.1/x.csv"), "file://" + FServed}) {
    SCOPED_TRACE(url);
    EXPECT_THROW(HttpGet(url, FTrusted), Error);
  }
}

TEST_F(HttpRequestTest, AConnectionFailureCarriesCurlsMessage) {
  // No server listens on the unused port, so the connection is refused. The message carries curl's
  // text, which mentions "connect", and ends with the URL in parentheses.
  const std::string url = "http://127.0.0.1:" + std::to_string(test::UnusedLocalPort()) + "/a.csv";
  EXPECT_THAT([&] { HttpGet(url); }, ThrowsMessage<Error>(EndsWith("(" + url + ")")));
  EXPECT_THAT([&] { HttpGet(url); }, ThrowsMessage<Error>(HasSubstr("connect")));
}

TEST_F(HttpRequestTest, AnAbortFlagSetBeforehandStopsTheRequest) {
  // The flag is already set before the call, so both calls stop with the same fixed message.
  const std::atomic<bool> abort{true};
  THttpOptions options = FTrusted;
  options.Abort = &abort;
  EXPECT_THAT([&] { HttpGet(Url(FServers.Https), options); }, ThrowsMessage<Error>(StrEq("The request was stopped.")));
  EXPECT_THAT([&] { HttpPostForm(FServers.Http + "/echo", FOneField, options); },
              ThrowsMessage<Error>(StrEq("The request was stopped.")));
}

TEST_F(HttpRequestTest, AnAbortFlagSetByAnotherThreadStopsASlowAnswer) {
  // The answer takes a minute; without the flag the timeout would end it with another message.
  // The flag is set once the server shows, by a file it creates, that the answer has begun.
  const std::string mark = FServers.Root + "/" + FName + ".begun";
  std::atomic<bool> abort{false};
  std::atomic<bool> returned{false};  // ends the wait should the request fail early
  THttpOptions options = FTrusted;
  options.Abort = &abort;
  options.TimeoutSeconds = 50;
  // Polls every 10 ms for the mark file that the slow endpoint creates, then sets the abort flag.
  std::thread stopper([&] {
    while (!std::filesystem::exists(mark) && !returned) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    abort = true;
  });
  EXPECT_THAT([&] { HttpGet(FServers.Http + "/slow?mark=" + FName + ".begun", options); },
              ThrowsMessage<Error>(StrEq("The request was stopped.")));
  // Without this, a request that failed before the mark appeared would leave the thread polling
  // forever and join would hang.
  returned = true;
  stopper.join();
  std::filesystem::remove(mark);
}

TEST_F(HttpRequestTest, TheBodyIsCappedAt16MiB) {
  const struct {
    const char* name;
    std::size_t bytes;
    bool announced;  // with a Content-Length
    bool accepted;
  } rows[] = {
      {"atTheLimit", kHttpBodyLimit, false, true},
      {"overTheLimitStreamed", kHttpBodyLimit + 1, false, false},
      {"overTheLimitAnnounced", kHttpBodyLimit + 1, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string url =
        FServers.Http + "/bytes?count=" + std::to_string(row.bytes) + "&announce=" + (row.announced ? "1" : "0");
    if (row.accepted) {
      EXPECT_EQ(HttpGet(url).Body.size(), row.bytes);
    } else {
      EXPECT_THAT([&] { HttpGet(url); },
                  ThrowsMessage<Error>(StrEq("The answer of " + url + " is larger than 16 MiB.")));
    }
  }
}

TEST_F(HttpRequestTest, PostsTextAndFilePartsAsAForm) {
  const std::string file = FDir.Write("rows.csv", "a,b\r\n1,2\r\n");
  const std::vector<THttpFormField> fields = {
      {"note", "h\xC3\xA9llo w\xC3\xB6rld", "", ""},
      {"upload", "", file, "text/csv"},
  };
  for (const std::string& base : {FServers.Http, FServers.Https}) {
    SCOPED_TRACE(base);
    const THttpResponse response = HttpPostForm(base + "/echo", fields, FTrusted);
    EXPECT_EQ(response.Status, 200);
    // The echo shows that the UTF-8 text part is sent as "text/plain; charset=UTF-8" with 8bit
    // encoding, and that the file part carries its base name, its 10 bytes ("a,b\r\n1,2\r\n") and
    // the given content type.
    EXPECT_EQ(response.Body,
              "field note=h\xC3\xA9llo w\xC3\xB6rld (text/plain; charset=UTF-8; 8bit)\n"
              "file upload rows.csv 10 text/csv\n");
  }
}

// A file part that cannot be read fails with a message naming the file and the field, before any
// request is sent.
TEST_F(HttpRequestTest, AMissingFilePartFailsBeforeSending) {
  const std::string missing = FDir.File("missing.csv");
  EXPECT_THAT(
      [&] {
        HttpPostForm(FServers.Http + "/echo", {{"upload", "", missing, "text/csv"}}, FTrusted);
      },
      ThrowsMessage<Error>(StrEq("Cannot read the file \"" + missing + "\" of the form field \"upload\"")));
}

}  // namespace
}  // namespace corvina
