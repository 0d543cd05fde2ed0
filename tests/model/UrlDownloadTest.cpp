#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ModelFakes.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "model/SourceOptions.h"
#include "model/UrlDownload.h"
#include "support/TempDir.h"
#include "support/TestHttp.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class UrlDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::LoadHttpServers(FServers));
    FName = "dl_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    FServed = FServers.Root + "/" + FName + ".csv";
    WriteServed(FServed, "id,name\n1,Bob\n");
    FOut = FDir.File("out");
    std::filesystem::create_directories(FOut);
  }
  void TearDown() override { std::filesystem::remove(FServed); }

  static void WriteServed(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string Url(const std::string& base) const { return base + "/" + FName + ".csv"; }
  std::string Redirect(const std::string& to) const { return FServers.Http + "/redirect?to=" + to; }
  // Nothing but the target itself is left in the folder.
  static std::size_t FilesIn(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
  }

  test::THttpServers FServers;
  std::string FName;
  std::string FServed;
  test::TempDir FDir;
  std::string FOut;  // the download folder
  std::string Out(const std::string& name) const { return FOut + "/" + name; }
};

TEST_F(UrlDownloadTest, FetchesTheBodyIntoTheFile) {
  const std::string target = FDir.Write("out/in.csv", "older content\n");
  DownloadUrlToFile(Url(FServers.Http), target);
  EXPECT_EQ(test::TempDir::Read(target), "id,name\n1,Bob\n");
  EXPECT_EQ(FilesIn(FOut), 1u);
}

TEST_F(UrlDownloadTest, HttpErrorStatusIsAFailureAndTheFileStays) {
  const std::string target = FDir.Write("out/in.csv", "older content\n");
  const std::string url = FServers.Http + "/no_such_file.csv";
  EXPECT_THAT([&] { DownloadUrlToFile(url, target); },
              ThrowsMessage<Error>(StrEq("The server answered HTTP status 404 for \"" + url + "\"")));
  EXPECT_EQ(test::TempDir::Read(target), "older content\n");
  EXPECT_EQ(FilesIn(FOut), 1u);
}

TEST_F(UrlDownloadTest, FollowsRedirectsToHttpAndHttps) {
  TDownloadSettings settings;
  settings.CaFile = FServers.Ca;
  const std::string target = Out("a.csv");
  DownloadUrlToFile(Redirect(Url(FServers.Http)), target, settings);
  EXPECT_EQ(test::TempDir::Read(target), "id,name\n1,Bob\n");
  std::filesystem::remove(target);
  DownloadUrlToFile(Redirect(Url(FServers.Https)), target, settings);
  EXPECT_EQ(test::TempDir::Read(target), "id,name\n1,Bob\n");
}

TEST_F(UrlDownloadTest, RefusesRedirectsToOtherSchemes) {
  const std::string target = Out("a.csv");
  for (const std::string& to : {"file://" + FServed, std::string("ftp://127.0.0.1/x.csv")}) {
    SCOPED_TRACE(to);
    EXPECT_THAT([&] { DownloadUrlToFile(Redirect(to), target); }, ThrowsMessage<Error>(HasSubstr("redirect?to=")));
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  EXPECT_EQ(FilesIn(FOut), 0u);
}

TEST_F(UrlDownloadTest, RefusesUrlsThatAreNotHttp) {
  EXPECT_THROW(DownloadUrlToFile("file://" + FServed, Out("a.csv")), Error);
  EXPECT_FALSE(std::filesystem::exists(Out("a.csv")));
}

TEST_F(UrlDownloadTest, HttpsChecksTheServerCertificate) {
  const std::string target = Out("a.csv");
  // The test server's certificate is signed by a test authority the system does not trust.
  EXPECT_THROW(DownloadUrlToFile(Url(FServers.Https), target), Error);
  EXPECT_FALSE(std::filesystem::exists(target));
  TDownloadSettings settings;
  settings.CaFile = FServers.Ca;
  DownloadUrlToFile(Url(FServers.Https), target, settings);
  EXPECT_EQ(test::TempDir::Read(target), "id,name\n1,Bob\n");
}

TEST_F(UrlDownloadTest, TheCaFileMayComeFromTheEnvironment) {
  ::setenv("CORVINA_CA_FILE", FServers.Ca.c_str(), 1);
  const std::string target = Out("a.csv");
  EXPECT_NO_THROW(DownloadUrlToFile(Url(FServers.Https), target));
  ::unsetenv("CORVINA_CA_FILE");
  EXPECT_EQ(test::TempDir::Read(target), "id,name\n1,Bob\n");
}

TEST_F(UrlDownloadTest, HostNameMustMatchTheCertificate) {
  // The certificate names 127.0.0.1 and localhost; reached under the machine's own name, which
  // also leads to 127.0.0.1, it is refused.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  bool loopback = false;
  if (::getaddrinfo(host, nullptr, &hints, &found) == 0) {
    loopback = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    ::freeaddrinfo(found);
  }
  if (!loopback || std::string(host) == "localhost") GTEST_SKIP() << "the host name does not lead to 127.0.0.1";
  TDownloadSettings settings;
  settings.CaFile = FServers.Ca;
  std::string url = Url(FServers.Https);
  url.replace(url.find("127.0.0.1"), 9, host);
  EXPECT_THAT([&] { DownloadUrlToFile(url, Out("a.csv"), settings); }, ThrowsMessage<Error>(HasSubstr("certificate")));
  EXPECT_FALSE(std::filesystem::exists(Out("a.csv")));
}

TEST_F(UrlDownloadTest, SendsTheUserAgent) {
  const std::string target = Out("ua.txt");
  DownloadUrlToFile(FServers.Http + "/user-agent", target);
  // The header value's leading tab is white space the server may drop.
  EXPECT_THAT(test::TempDir::Read(target),
              testing::EndsWith("Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0"));
}

TEST_F(UrlDownloadTest, RefusesALinkOrAFolderAsTarget) {
  const std::string elsewhere = FDir.Write("elsewhere.csv", "keep\n");
  const std::string link = FDir.File("link.csv");
  std::filesystem::create_symlink(elsewhere, link);
  EXPECT_THAT([&] { DownloadUrlToFile(Url(FServers.Http), link); },
              ThrowsMessage<Error>(StrEq("The download target \"" + link + "\" is a symbolic link")));
  EXPECT_EQ(test::TempDir::Read(elsewhere), "keep\n");
  std::filesystem::create_directories(FDir.File("folder"));
  EXPECT_THAT([&] { DownloadUrlToFile(Url(FServers.Http), FDir.File("folder")); },
              ThrowsMessage<Error>(StrEq("The download target \"" + FDir.File("folder") + "\" is not a regular file")));
}

TEST_F(UrlDownloadTest, AMissingFolderIsReported) {
  const std::string target = FDir.File("missing/a.csv");
  EXPECT_THAT([&] { DownloadUrlToFile(Url(FServers.Http), target); },
              ThrowsMessage<Error>(StartsWith("Cannot create a temporary file beside \"" + target + "\"")));
}

TEST_F(UrlDownloadTest, SourceOptionsDownloadOnLoadAndLogTheTarget) {
  TMemoryLogAppender log;
  TLog::GetLogger("cmdline").AddAppender(&log);
  const std::string target = FDir.File("in.csv");
  const std::string session =
      FDir.Write("s.ldr", "[Load]\r\nSourceFile=" + target + "\r\nSourceUrl=" + Url(FServers.Http) + "\r\n");
  test::TMemorySourceOptions options;
  options.LoadFromFile(session, "Load");
  EXPECT_EQ(test::TempDir::Read(target), "id,name\n1,Bob\n");
  const std::string text = log.GetText();
  EXPECT_THAT(text, HasSubstr("Start download"));
  EXPECT_THAT(text, HasSubstr("From " + Url(FServers.Http)));
  EXPECT_THAT(text, HasSubstr("To " + target));
  EXPECT_THAT(text, HasSubstr("End download"));

  const std::string missing = FServers.Http + "/none.csv";
  FDir.Write("t.ldr", "[Load]\r\nSourceFile=" + target + "\r\nSourceUrl=" + missing + "\r\n");
  EXPECT_THAT(
      [&] { options.LoadFromFile(FDir.File("t.ldr"), "Load"); },
      ThrowsMessage<Error>(StrEq("Download exception: The server answered HTTP status 404 for \"" + missing + "\"")));
  TLog::GetLogger("cmdline").RemoveAppender(&log);
}

TEST_F(UrlDownloadTest, ProgressReportsTheAnnouncedTotalOrNone) {
  for (const bool announce : {true, false}) {
    SCOPED_TRACE(announce);
    std::int64_t lastReceived = 0;
    std::int64_t lastTotal = 0;
    TDownloadSettings settings;
    settings.Progress = [&](std::int64_t received, std::int64_t total) {
      lastReceived = received;
      lastTotal = total;
      return true;
    };
    const std::string url = FServers.Http + "/bytes?count=200000" + (announce ? "&announce=1" : "");
    DownloadUrlToFile(url, Out("b.bin"), settings);
    EXPECT_EQ(lastReceived, 200000);
    EXPECT_EQ(lastTotal, announce ? 200000 : -1);
    EXPECT_EQ(std::filesystem::file_size(Out("b.bin")), 200000u);
  }
}

// The callback runs while the server sends nothing, so a stop reaches a silent server too; the
// partial temporary file goes and an older target stays.
TEST_F(UrlDownloadTest, StoppingEndsTheTransferAndLeavesNoTemporaryFile) {
  const std::string target = FDir.Write("out/in.csv", "older content\n");
  for (const std::string path : {"/silent", "/bytes?count=50000000"}) {
    SCOPED_TRACE(path);
    TDownloadSettings settings;
    int calls = 0;
    settings.Progress = [&](std::int64_t, std::int64_t) { return ++calls < 3; };
    EXPECT_THAT([&] { DownloadUrlToFile(FServers.Http + path, target, settings); },
                ThrowsMessage<Error>(StrEq(kDownloadStoppedText)));
    EXPECT_EQ(test::TempDir::Read(target), "older content\n");
    EXPECT_EQ(FilesIn(FOut), 1u);
  }
}

TEST_F(UrlDownloadTest, ABodyShorterThanAnnouncedFails) {
  const std::string target = Out("short.csv");
  EXPECT_THROW(DownloadUrlToFile(FServers.Http + "/bytes?count=1000&length=5000", target), Error);
  EXPECT_EQ(FilesIn(FOut), 0u);
}

TEST(UrlForLog, HidesThePassword) {
  EXPECT_EQ(UrlForLog("https://user:secret@host/a.csv"), "https://user:***@host/a.csv");
  EXPECT_EQ(UrlForLog("https://user@host/a.csv"), "https://user@host/a.csv");
  EXPECT_EQ(UrlForLog("http://host:8080/a@b.csv"), "http://host:8080/a@b.csv");
  EXPECT_EQ(UrlForLog("not a url"), "not a url");
}

}  // namespace
}  // namespace corvina
