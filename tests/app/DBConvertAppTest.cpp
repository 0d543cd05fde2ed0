/*
 * Checks the database-conversion application object. It covers which source and destination kinds
 * and factories it builds, and how it publishes them through the G global accessors only while it
 * runs. It also covers how a failure while constructing it is reported and then turned into a
 * silent Abort, and how product-code parts map to database kinds. Each fixture test starts with
 * the bare program name as command line and collects error reports in Reports, and RunWindowed
 * executes the body inside the application's windowed run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ClassRegistration.h"
#include "app/Corvina.h"
#include "app/DBConvertApp.h"
#include "app/PelloraSessionObjectFactory.h"
#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "load/DBConvertObjectFactory.h"
#include "model/LogonBatchFileCreator.h"
#include "model/SessionManager.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;

void SetArgs(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  TApp::SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Not a dictionary: registered under the dictionary's name it makes building the factories fail.
class TTestDictionary final : public TObject {
 public:
  std::string ClassName() const override { return "TTestDictionary"; }
};

class TDBConvertAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetArgs({"corvina"});
    // Every text passed to the error reporter is kept in Reports; the flag argument is ignored.
    TApp::SetErrorReporter([this](const std::string& text, bool) { Reports.push_back(text); });
  }
  void TearDown() override {
    TApp::SetErrorReporter(nullptr);
    TPellora::SetWindowedRunner(nullptr);
  }
  int RunWindowed(const std::function<void(TDBConvertApp&)>& body) {
    // body is captured by reference, which holds because the runner is only called inside Run
    // below.
    TPellora::SetWindowedRunner([&](TPellora& app) {
      body(app);
      return kExitSuccess;
    });
    return TCorvina::Instance().Run();
  }

  test::TempDir Dir;
  std::vector<std::string> Reports;
};

TEST_F(TDBConvertAppTest, TextSourceIntoMysqlHasOnlyADestinationDatabase) {
  RunWindowed([](TDBConvertApp& app) {
    EXPECT_EQ(&TDBConvertApp::DBConvertApp(), &app);
    // An empty source kind means the source is text, so no source database factory exists, while a
    // source convert factory still does.
    EXPECT_EQ(app.SourceDBKind(), "");
    EXPECT_EQ(app.DestDBKind(), "Mysql");
    EXPECT_EQ(app.SourceDBFactory(), nullptr);
    ASSERT_NE(app.DestDBFactory(), nullptr);
    EXPECT_EQ(app.DestDBFactory()->KindText(), "Mysql");
    ASSERT_NE(app.SourceConvertFactory(), nullptr);
    ASSERT_NE(app.DestConvertFactory(), nullptr);
    EXPECT_EQ(GSourceDBFactory(), nullptr);
    EXPECT_EQ(GDestDBFactory(), app.DestDBFactory());
    EXPECT_EQ(GSourceConvertFactory(), app.SourceConvertFactory());
    EXPECT_EQ(GDestConvertFactory(), app.DestConvertFactory());
    EXPECT_NE(dynamic_cast<TPelloraSessionObjectFactory*>(GSessionObjectFactory()), nullptr);
    EXPECT_FALSE(GFormatDBDateTimes());
    EXPECT_EQ(app.GetSourceDBInfo(), "");
    EXPECT_EQ(app.GetDestDBInfo(), "") << "empty while logged off";
    EXPECT_EQ(app.GetSourceLogonOption(), nullptr);
    ASSERT_NE(app.SessionManager(), nullptr);
    ASSERT_NE(app.LogonBatchFileCreator(), nullptr);
    EXPECT_EQ(app.SessionManager()->LogonBatchFileCreator(), app.LogonBatchFileCreator());
    EXPECT_EQ(app.LogonBatchFileCreator()->SourceLogonOption(), nullptr);
    EXPECT_EQ(app.LogonBatchFileCreator()->DestLogonOption(), app.GetDestLogonOption());
    EXPECT_EQ(app.GetSystemInfo(), app.TApp::GetSystemInfo()) << "no connected database adds nothing";
  });
  // After the run the globals are cleared again.
  EXPECT_EQ(GDestDBFactory(), nullptr);
  EXPECT_EQ(GDestConvertFactory(), nullptr);
  EXPECT_EQ(GSessionObjectFactory(), nullptr);
}

TEST_F(TDBConvertAppTest, DestinationFactoryHandsItsConnectionToTheConvertFactory) {
  RunWindowed([](TDBConvertApp& app) {
    ASSERT_NE(app.DestDBFactory()->Connection(), nullptr);
    EXPECT_EQ(app.DestConvertFactory()->Connection(), app.DestDBFactory()->Connection());
    EXPECT_EQ(app.SourceConvertFactory()->Connection(), nullptr);
    EXPECT_EQ(app.GetDestDBInfo(), "");
  });
}

TEST_F(TDBConvertAppTest, ConstructionErrorIsReportedThenAbortsSilently) {
  RegisterStartupClasses();
  // Registered after the start-up classes, this replaces the dictionary class, so building the
  // destination factory hits a cast error.
  TRttiUtil::RegisterClass<TTestDictionary>("UMysqlDBDictionary.TMysqlDBDictionary");
  EXPECT_THROW(TCorvina::Instance(), Abort);
  EXPECT_FALSE(TApp::HasInstance());
  EXPECT_EQ(GSessionObjectFactory(), nullptr);
  // The error is reported exactly once, with the cast text, before the Abort escapes.
  EXPECT_THAT(Reports, ElementsAre("Cast Error: TObject to TDBDictionary, Real type: TTestDictionary"));
}

TEST_F(TDBConvertAppTest, ASecondApplicationObjectAbortsSilently) {
  RunWindowed([](TDBConvertApp& app) {
    // Only one application object may exist; the second constructor throws Abort and the running
    // one stays the instance.
    EXPECT_THROW(TCorvina(), Abort);
    EXPECT_EQ(&TApp::Instance(), &app);
  });
}

TEST(TDBConvertApp, KindsOfTheProductCode) {
  const struct {
    const char* part;
    const char* kind;
  } cases[] = {{"TX", ""}, {"MY", "Mysql"}, {"OR", "Oracle"}, {"PG", "Postgres"}, {"MS", "MsSql"}, {"??", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(TDBConvertApp::KindOfProductPart(c.part), c.kind);
  }
}

}  // namespace
}  // namespace corvina
