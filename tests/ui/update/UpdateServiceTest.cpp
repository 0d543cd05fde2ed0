/*
 * Runs the update check and the error-report sender against the local test HTTP servers. Each test
 * gets its own folder under the served root, named from the process id and the test name; SetUp
 * creates it and TearDown deletes it. ServiceAnswering writes a versioncheck.php with fixed text
 * into a subfolder and returns that subfolder's URL. Request builds a TUpdateCheckRequest with the
 * clock pinned to kNow and a per-test registry file. Value then reads that registry file back
 * after each check, so stored values can be compared as plain text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "base/Errors.h"
#include "platform/Registry.h"
#include "support/FreePort.h"
#include "support/TempDir.h"
#include "support/TestHttp.h"
#include "ui/update/logic/ReportSender.h"
#include "ui/update/logic/UpdateCheck.h"

namespace corvina {
namespace {

// Fixed clock for every request built by Request, so the check date written to the registry is
// always "20260301".
constexpr TLocalTime kNow{2026, 3, 1, 9, 30, 0, 0};

// The version service and a report receiver on the local test server; each test has a folder of
// its own under the served root.
class UpdateServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the test at once when the server settings cannot be loaded, since every URL below is
    // built from FServers.
    ASSERT_TRUE(test::LoadHttpServers(FServers));
    // The pid keeps concurrent test processes apart, and the test name keeps the tests of one
    // process apart.
    FName = "upd_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    FFolder = FServers.Root + "/" + FName;
    std::filesystem::create_directories(FFolder);
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }

  // A service whose versioncheck.php answers the text.
  std::string ServiceAnswering(const std::string& answer, const std::string& sub) const {
    std::filesystem::create_directories(FFolder + "/" + sub);
    // Written in binary so the answer reaches the client byte for byte; for example, "3.2\n" keeps
    // its trailing newline.
    std::ofstream(FFolder + "/" + sub + "/versioncheck.php", std::ios::binary) << answer;
    // The URL names the subfolder, not the file in it, the same form the other Service values in
    // the rows use.
    return FServers.Http + "/" + FName + "/" + sub;
  }

  TUpdateCheckRequest Request(bool automatic, const std::string& service) const {
    TUpdateCheckRequest request;
    request.Automatic = automatic;
    request.RegistryFile = FRegistryFile;
    request.VersionService = service;
    request.FullVersion = "3.1.0.12";
    // A callable rather than a value, so the check reads "now" through it and always sees kNow.
    request.Now = [] { return kNow; };
    // 20 seconds, shorter than the minute the silent endpoint keeps quiet.
    request.Http.TimeoutSeconds = 20;
    return request;
  }
  // Opens a fresh TRegistry on each call, so the value is whatever the file holds after the check.
  std::string Value(const char* name) { return TRegistry(FRegistryFile).ReadString(TUpdateRegistry::kKey, name); }

  test::THttpServers FServers;
  std::string FName;
  std::string FFolder;
  test::TempDir FDir;
  // Members are built in declaration order and FDir comes first, so the temporary directory exists
  // when this path is made.
  std::string FRegistryFile = FDir.File("registry.reg");
};

TEST_F(UpdateServiceTest, AnswersDecideAndTheDateIsWritten) {
  // A port nothing listens on, for the "NoService" row.
  const std::string down = "http://127.0.0.1:" + std::to_string(test::UnusedLocalPort());
  const struct {
    const char* Name;
    std::string Service;
    bool Newer;
    const char* Answered;
  } cases[] = {
      {"Greater", ServiceAnswering("3.2\n", "a"), true, "3.2"},
      {"Same", ServiceAnswering("3.1", "b"), false, "3.1"},
      {"NotANumber", ServiceAnswering("abc", "c"), false, "abc"},
      {"Empty", ServiceAnswering("", "d"), false, ""},
      {"ServerError", FServers.Http + "/status/500", false, "3.1"},
      {"OtherSuccess", FServers.Http + "/status/204", false, ""},
      {"NoService", down, false, "3.1"},
      {"HugeBody", FServers.Http + "/bytes?count=17000000&x=", false, "3.1"},
      {"RedirectToFile", FServers.Http + "/redirect?to=file:///etc/hostname&x=", false, "3.1"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Name);
    // Removing the registry makes every row a first run, which is why even this automatic check is
    // expected to ask.
    std::filesystem::remove(FRegistryFile);
    const TUpdateCheckResult result = RunUpdateCheck(Request(true, row.Service));
    EXPECT_TRUE(result.Asked) << "the first run asks at once";
    EXPECT_EQ(result.Newer, row.Newer);
    EXPECT_EQ(result.Answered, row.Answered);
    // Whatever the answer, the check leaves NotNotifyUpdate "False" and stores kNow's date as
    // year, month and day digits.
    EXPECT_EQ(Value(TUpdateRegistry::kNotNotifyUpdate), "False");
    EXPECT_EQ(Value(TUpdateRegistry::kCheckUpdateDate), "20260301");
  }
}

TEST_F(UpdateServiceTest, AnAutomaticCheckThatIsNotDueAsksNothing) {
  // A stored check date equal to kNow's date makes the automatic check not due.
  TRegistry(FRegistryFile).WriteString(TUpdateRegistry::kKey, TUpdateRegistry::kNotNotifyUpdate, "0");
  TRegistry(FRegistryFile).WriteString(TUpdateRegistry::kKey, TUpdateRegistry::kCheckUpdateDate, "20260301");
  const TUpdateCheckResult automatic = RunUpdateCheck(Request(true, ServiceAnswering("3.2", "a")));
  EXPECT_FALSE(automatic.Asked);
  // The manual check ignores the stored date and asks the same service, which answers a newer
  // version.
  const TUpdateCheckResult manual = RunUpdateCheck(Request(false, ServiceAnswering("3.2", "a")));
  EXPECT_TRUE(manual.Asked);
  EXPECT_TRUE(manual.Newer);
}

TEST_F(UpdateServiceTest, ClosingDuringAHangingRequestDoesNotWait) {
  // The server creates the mark once the request has arrived, then says nothing for a minute.
  const std::string mark = FName + ".begun";
  // Set only by the report callback; its future stays unready if nothing is ever reported.
  std::promise<void> reported;
  auto worker = std::make_unique<TUpdateWorker>(Request(true, FServers.Http + "/silent/" + mark),
                                                [&](const TUpdateCheckResult&) { reported.set_value(); });
  const std::string markFile = FServers.Root + "/" + mark;
  // Polls up to 500 × 20 ms = 10 s for the server to see the request, so the reset below happens
  // while the request is open.
  for (int i = 0; i < 500 && !std::filesystem::exists(markFile); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(std::filesystem::exists(markFile));
  worker.reset();  // aborts and joins; a hang would stop this test at its time limit
  // The mark sits beside the test folder under the shared root, so TearDown would not remove it.
  std::filesystem::remove(markFile);
  // A zero wait only polls: timeout means the callback never ran.
  EXPECT_EQ(reported.get_future().wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "an aborted check reports nothing";
}

TEST_F(UpdateServiceTest, TheReceiverGetsTheFieldsInOrder) {
  const std::string shot = FDir.File("screenshot.jpg");
  // Nine bytes (four escaped bytes plus " jpeg"), the size the echo line reports for the file
  // part.
  std::ofstream(shot, std::ios::binary) << "\xFF\xD8\xFF\xE0 jpeg";
  TReportFields fields;
  fields.Set("app_name", "Corvina");
  // Non-ASCII UTF-8 and CRLF pairs must come back unchanged, as the expected echo shows.
  fields.Set("info", "Exception: Fehler \xC3\xBC\r\n\r\nSystem Info: x");
  fields.Set("msg", "Fehler \xC3\xBC");
  // With these flags the only file part is the screenshot, sent under the part name "screenshot".
  AddReportAttachments(fields, shot, true, false);
  const std::string answer = PostErrorReport(FServers.Http + "/echo/", fields);
  // The echo endpoint answers one line per part in arrival order, so this also checks that fields
  // keep their insertion order and come before the file.
  EXPECT_EQ(answer,
            "field app_name=Corvina (text/plain; charset=UTF-8; 8bit)\n"
            "field info=Exception: Fehler \xC3\xBC\r\n\r\nSystem Info: x (text/plain; charset=UTF-8; 8bit)\n"
            "field msg=Fehler \xC3\xBC (text/plain; charset=UTF-8; 8bit)\n"
            "file screenshot screenshot.jpg 9 mime/jpeg\n");
}

TEST_F(UpdateServiceTest, AReportServiceThatIsDownFailsWithCurlsMessage) {
  TReportFields fields;
  fields.Set("msg", "m");
  const std::string down = "http://127.0.0.1:" + std::to_string(test::UnusedLocalPort());
  // A refused connection surfaces as the project's Error exception rather than as an empty answer.
  EXPECT_THROW(PostErrorReport(down, fields), Error);
}

}  // namespace
}  // namespace corvina
