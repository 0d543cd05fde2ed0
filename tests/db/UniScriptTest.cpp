/*
 * Checks that TUniScript splits a script into statements and runs them one by one. The scripts
 * include a DELIMITER change around a procedure body, a procedure call and a versioned comment.
 * AfterExecute reports each statement's row count. OnError receives the server error and the
 * failing statement, and its return value decides whether the script goes on or stops.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/DbTestSupport.h"
#include "db/UniScript.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class TUniScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ConfigureTestConnection(FConnection)) GTEST_SKIP();
    FConnection.Connect();
  }
  TUniConnection FConnection;
};

TEST_F(TUniScriptTest, RunsStatementsOneByOneWithProceduresAndResults) {
  test::TScopedTable table(FConnection, "script_t", "id int");
  const std::string procedure = test::UniqueName("script_p");
  TUniScript script(&FConnection);
  std::vector<std::uint64_t> rows;
  // Collects one row count per executed statement.
  script.AfterExecute = [&](const TSqlStatement&, std::uint64_t affected) { rows.push_back(affected); };
  script.SetSQL("insert into `" + table.Name() +
                "` values (1),(2);\n"
                "select * from `" +
                table.Name() +
                "`;\n"
                "DELIMITER $$\n"
                "create procedure `" +
                procedure + "`() begin select 1; insert into `" + table.Name() +
                "` values (3); end$$\n"
                "DELIMITER ;\n"
                "call `" +
                procedure +
                "`();\n"
                "/*!40101 drop procedure `" +
                procedure + "` */;");
  script.Execute();
  // There are five statements: insert, select, create procedure, call and drop; the first inserted
  // two rows.
  EXPECT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.front(), 2u);
  // The call's insert adds the third row, and the versioned drop removed the procedure.
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + table.Name() + "`"), "3");
  EXPECT_EQ(test::Scalar(FConnection,
                         "select count(*) from information_schema.routines where routine_name = '" + procedure + "'"),
            "0");
}

TEST_F(TUniScriptTest, ErrorHandlerDecidesWhetherToGoOn) {
  test::TScopedTable table(FConnection, "script_e", "id int primary key");
  const std::string t = "`" + table.Name() + "`";
  TUniScript script(&FConnection);
  std::vector<int> failedLines;
  script.OnError = [&](const TDBError& error, const TSqlStatement& statement) {
    // Unlike the errors TUniQuery raises, this message holds no SQL text.
    EXPECT_FALSE(std::string(error.what()).starts_with("insert")) << "the message is the database's own";
    failedLines.push_back(statement.Line);
    return TScriptErrorAction::Continue;
  };
  script.SetSQL("insert into " + t + " values (1);\ninsert into " + t + " values (1);\ninsert into " + t +
                " values (2);");
  script.Execute();
  EXPECT_THAT(failedLines, ElementsAre(2));
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from " + t), "2");

  script.OnError = [](const TDBError&, const TSqlStatement&) { return TScriptErrorAction::Abort; };
  script.SetSQL("insert into " + t + " values (2);\ninsert into " + t + " values (3);");
  // Abort ends the script without an exception: the duplicate 2 fails first, so 3 is never
  // inserted and the count stays at 2.
  EXPECT_NO_THROW(script.Execute());
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from " + t), "2");
}

}  // namespace
}  // namespace corvina
