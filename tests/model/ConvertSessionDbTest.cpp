// A session filled in code runs through the session executor into the test server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "ModelFakes.h"
#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "db/DbTestSupport.h"
#include "engine/Outputer.h"
#include "load/LoadTestSupport.h"
#include "model/ConvertOptions.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/ItemMapOptions.h"
#include "model/SourceSetOptions.h"
#include "model/TableDestOptions.h"
#include "run/SessionExecutor.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;

// Each test connects with the test configuration and creates a scoped table whose name column is
// varchar(5). Longer names are rejected as error rows.
class ConvertSessionDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterLoadClasses();
    // ASSERT inside SetUp stops the test when no test connection is configured.
    ASSERT_TRUE(test::ConfigureTestConnection(FConnection));
    FConnection.Connect();
    FTable =
        std::make_unique<test::TScopedTable>(FConnection, "session", "id int not null primary key, name varchar(5)");
  }

  // Builds a TxtToTable session by hand: a two-column memory source, a table destination appending
  // to the scoped table, and a 1-to-1 map. Source and Dest point into objects the session owns, so
  // tests can change them after the session is built.
  std::unique_ptr<TConvertSession> NewSession(std::vector<std::vector<std::string>> rows) {
    auto sourceSet = std::make_unique<T1ItemSourceSetOptions>("Txt");
    auto source = std::make_unique<test::TMemorySourceOptions>(std::vector<std::string>{"id", "name"}, std::move(rows));
    Source = source.get();
    sourceSet->SetSourceOptions(std::move(source));
    auto destSet = std::make_unique<T1ItemDestSetOptions>("Table");
    auto dest = std::make_unique<TTableDestOptions>();
    Dest = dest.get();
    dest->SetDestConnection(&FConnection);
    dest->TableOptions().DestTable = FTable->Name();
    dest->TableOptions().LoadType = "Append";
    destSet->SetDestOptions(std::move(dest));
    auto session = std::make_unique<TConvertSession>(TConvertTypeOptions::CreateFromConvertType("TxtToTable"),
                                                     std::move(sourceSet), std::move(destSet),
                                                     std::make_unique<T1To1ItemMapOptions>());
    Source->Reader();
    // Rejected rows go to bad.csv in the test's temp folder.
    Source->MemoryReader->BadFile = FDir.File("bad.csv");
    return session;
  }

  // The outcomes are copied out before the executor is destroyed. Execute's return value is
  // separate from item success: the Update test expects true even though its item fails.
  bool Run(TConvertSession& session) {
    TLogConvertOutputer outputer;
    outputer.SetLogFileName(FDir.File("run.log"));
    TConvertSessionExecutor executor;
    executor.SetSession(&session);
    executor.SetOutputer(&outputer);
    const bool result = executor.Execute();
    Outcomes = executor.Outcomes();
    return result;
  }

  test::TempDir FDir;
  TUniConnection FConnection;
  std::unique_ptr<test::TScopedTable> FTable;
  test::TMemorySourceOptions* Source = nullptr;
  TTableDestOptions* Dest = nullptr;
  std::vector<TItemOutcome> Outcomes;
};

// Worked: of five rows, "x" is not an int and "toolong" exceeds varchar(5), so 3 rows are
// converted, 2 are errors and the result is Partly. bad.csv holds the header and the two rejected
// rows, quoted and CRLF-separated, exactly as the source had them.
TEST_F(ConvertSessionDbTest, RowsAreLoadedAndRejectedRowsKeptAsTheSourceHadThem) {
  auto session = NewSession({{"1", "a"}, {"2", "b"}, {"x", "c"}, {"4", "toolong"}, {"5", "e"}});
  ASSERT_TRUE(Run(*session));
  ASSERT_EQ(Outcomes.size(), 1u);
  EXPECT_EQ(Outcomes[0].Result, "Partly");
  EXPECT_EQ(Outcomes[0].ConvertedRows, 3);
  EXPECT_EQ(Outcomes[0].ErrorRows, 2);
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + FTable->Name() + "`"), "3");
  EXPECT_EQ(test::TempDir::Read(FDir.File("bad.csv")),
            "\xEF\xBB\xBF\"id\",\"name\"\r\n\"x\",\"c\"\r\n\"4\",\"toolong\"\r\n");
  EXPECT_THAT(test::TempDir::Read(FDir.File("run.log")), HasSubstr("Total Convert Records: 3"));
}

// Two rows are inserted first, so the test can show that neither is touched when Update runs with
// no key.
TEST_F(ConvertSessionDbTest, UpdateWithoutAKeyFailsBeforeAnyRow) {
  FConnection.ExecSQL("insert into `" + FTable->Name() + "` values (1, 'old'), (2, 'old')");
  auto session = NewSession({{"1", "new"}});
  Dest->TableOptions().LoadType = "Update";
  ASSERT_TRUE(Run(*session));
  ASSERT_EQ(Outcomes.size(), 1u);
  EXPECT_EQ(Outcomes[0].Result, "Failed");
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + FTable->Name() + "` where name = 'old'"), "2");
  EXPECT_THAT(test::TempDir::Read(FDir.File("run.log")), HasSubstr("needs an update key"));
}

// Runs a session loaded from a file through the factory; RegisterStartupClasses must come first.
// The column numbers are 1-based (2|1 paired with name|id), and the quoted "b;c" keeps its
// delimiter.
TEST_F(ConvertSessionDbTest, ASessionFileImportsItsTextFile) {
  RegisterStartupClasses();
  const std::string data = FDir.Write("orders.csv", "id;name\n1;a\n2;\"b;c\"\n3;d\n");
  const std::string file = FDir.Write("orders.ldr",
                                      "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\n"
                                      "DestType=Table\r\nSourceFile=" +
                                          data +
                                          "\r\nSourceDelimiter=;\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\n"
                                          "DestTable=" +
                                          FTable->Name() +
                                          "\r\nLoadType=1\r\n"
                                          "DestFields=name###|id###\r\nColumns=2|1\r\n"
                                          "SelectedColumnNames=name|id\r\n");
  TPelloraSessionObjectFactory factory;
  const auto session = factory.LoadSession(file);
  // The session file carries no connection, so the loaded table destination is pointed at the test
  // connection; the reference cast throws if the destination is some other type.
  dynamic_cast<TTableDestOptions&>(session->DestSetOptions().DestOptions()).SetDestConnection(&FConnection);
  ASSERT_TRUE(Run(*session));
  ASSERT_EQ(Outcomes.size(), 1u);
  // The outcome is named after the source data file.
  EXPECT_EQ(Outcomes[0].Name, data);
  EXPECT_EQ(Outcomes[0].Result, "Success");
  EXPECT_EQ(Outcomes[0].ConvertedRows, 3);
  EXPECT_EQ(
      test::Scalar(FConnection, "select group_concat(concat(id, '=', name) order by id) from `" + FTable->Name() + "`"),
      "1=a,2=b;c,3=d");
}

}  // namespace
}  // namespace corvina
