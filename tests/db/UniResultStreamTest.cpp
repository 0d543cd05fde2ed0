/*
 * Checks TUniResultStream, which runs one statement on a connection and returns its rows in chunks
 * through FetchChunk, together with column metadata. It also covers TUniScript handing over the
 * rows of its last statement. Other cases cover a connection recovering after its streamed
 * statement is killed, count wrapping by TDBHelper, and quoting of exact table names. A chunk is
 * addressed as Value(row, column) and IsNull(row, column), and values are raw bytes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/DBHelper.h"
#include "db/DbTestSupport.h"
#include "db/UniResultStream.h"
#include "db/UniScript.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;

class TUniResultStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ConfigureTestConnection(FConnection)) GTEST_SKIP();
    FConnection.Connect();
  }
  TUniConnection FConnection;
};

TEST_F(TUniResultStreamTest, ColumnsTellWhereAValueComesFrom) {
  test::TScopedTable table(FConnection, "stream_t",
                           "id int primary key, name varchar(20) not null, data varbinary(8), note text");
  // name is an empty string and note is NULL, so the chunk must tell an empty value from a NULL
  // one.
  FConnection.ExecSQL("insert into `" + table.Name() + "` values (1, '', x'00ff', null)");
  TUniResultStream stream;
  stream.Open(FConnection, "select id, name as n, data, note, 1+1 as e from `" + table.Name() + "`");
  ASSERT_TRUE(stream.Active());
  const std::vector<TUniColumn>& columns = stream.Columns();
  ASSERT_EQ(columns.size(), 5u);
  EXPECT_EQ(columns[0].Schema, test::TestSchema());
  EXPECT_EQ(columns[0].OrgTable, table.Name());
  EXPECT_TRUE(columns[0].PrimaryKey);
  EXPECT_EQ(columns[1].Name, "n");
  EXPECT_EQ(columns[1].OrgName, "name");
  EXPECT_TRUE(columns[1].NotNull);
  EXPECT_FALSE(columns[1].Binary);
  EXPECT_TRUE(columns[2].Binary);
  EXPECT_TRUE(columns[3].Blob);
  EXPECT_FALSE(columns[3].Binary);
  // 1+1 comes from no table, so its OrgTable is empty.
  EXPECT_TRUE(columns[4].OrgTable.empty());

  const auto chunk = stream.FetchChunk(10);
  ASSERT_EQ(chunk->RowCount(), 1);
  EXPECT_EQ(chunk->Value(0, 0), "1");
  EXPECT_FALSE(chunk->IsNull(0, 1));
  EXPECT_EQ(chunk->Value(0, 1), "");
  EXPECT_EQ(chunk->Value(0, 2), std::string_view("\x00\xff", 2));
  EXPECT_TRUE(chunk->IsNull(0, 3));
  EXPECT_TRUE(stream.Eof());
  // After Eof, a further fetch returns an empty chunk rather than raising.
  EXPECT_EQ(stream.FetchChunk(10)->RowCount(), 0);
}

TEST_F(TUniResultStreamTest, RowsComeInChunksAndAStatementWithoutRowsCountsThem) {
  TUniResultStream stream;
  // seq_1_to_2500 is a MariaDB sequence table giving 2500 rows.
  stream.Open(FConnection, "select seq, concat('r', seq) from seq_1_to_2500");
  std::vector<int> sizes;
  while (!stream.Eof()) sizes.push_back(stream.FetchChunk(1000)->RowCount());
  EXPECT_EQ(sizes, (std::vector<int>{1000, 1000, 500})) << "the last short chunk ends the result";
  test::TScopedTable table(FConnection, "stream_n", "id int");
  // Reopening the same stream with a statement that returns no rows leaves it inactive and gives
  // only its row count.
  stream.Open(FConnection, "insert into `" + table.Name() + "` select seq from seq_1_to_7");
  EXPECT_FALSE(stream.Active());
  EXPECT_EQ(stream.RowsAffected(), 7u);
  // The wrapper must cope with a trailing semicolon and spaces, and with a trailing line comment.
  EXPECT_EQ(test::Scalar(FConnection, TDBHelper::CountWrapperSql("select * from seq_1_to_2500 ; ")), "2500");
  EXPECT_EQ(test::Scalar(FConnection, TDBHelper::CountWrapperSql("select 1 -- one")), "1");
}

// A reader that gives up ends the statement from another connection; closing then reads only
// what the server had sent, and the connection takes the next statement.
TEST_F(TUniResultStreamTest, AKilledHalfReadResultClosesAndTheConnectionGoesOn) {
  TUniConnection other;
  test::ConfigureTestConnection(other);
  other.Connect();
  TUniResultStream stream;
  stream.Open(FConnection, "select seq, seq * 2, 'abcdefgh', seq % 7, 'x' from seq_1_to_10000000");
  EXPECT_EQ(stream.FetchChunk(1000)->RowCount(), 1000);
  // The kill comes from the second connection and targets the first one by its connection id.
  other.KillQuery(FConnection.ConnectionId());
  EXPECT_THAT(
      [&] {
        while (!stream.Eof()) stream.FetchChunk(100000);
      },
      ::testing::Throws<TDBError>());
  stream.Close();
  EXPECT_TRUE(FConnection.Connected());
  EXPECT_EQ(test::Scalar(FConnection, "select 42"), "42");
}

TEST_F(TUniResultStreamTest, AScriptKeepsTheRowsOfItsLastStatementAndAsksItsMacros) {
  test::TScopedTable table(FConnection, "stream_s", "id int");
  TUniScript script(&FConnection);
  // KeepDataSet makes the script hold the rows of its last statement for TakeDataSet.
  script.KeepDataSet = true;
  std::vector<std::string> asked;
  script.OnMacro = [&](const std::string& name) {
    asked.push_back(name);
    return std::string("3");
  };
  // &v appears twice, yet OnMacro is asked once, as the check below expects; the & in the 'AT&T'
  // literal is not a macro. Both uses get 3, so ids 3 and 4 match id >= 3.
  script.SetSQL("insert into `" + table.Name() + "` values (&v), (4);\nselect id, 'AT&T' from `" + table.Name() +
                "` where id >= &v order by id");
  script.Execute();
  EXPECT_EQ(asked, std::vector<std::string>{"v"});
  std::unique_ptr<TUniResultStream> rows = script.TakeDataSet();
  ASSERT_TRUE(rows && rows->Active());
  const auto chunk = rows->FetchChunk(10);
  ASSERT_EQ(chunk->RowCount(), 2);
  // After ordering, row 1 is id 4.
  EXPECT_EQ(chunk->Value(1, 0), "4");
  EXPECT_EQ(chunk->Value(0, 1), "AT&T");
  rows->Close();

  script.SetSQL("insert into `" + table.Name() + "` values (5)");
  script.OnMacro = nullptr;
  std::uint64_t affected = 0;
  script.AfterExecute = [&](const TSqlStatement&, std::uint64_t rowsAffected) { affected = rowsAffected; };
  script.Execute();
  // With no statement that returns rows, nothing is kept.
  EXPECT_EQ(script.DataSet(), nullptr);
  EXPECT_EQ(affected, 1u);
}

TEST_F(TUniResultStreamTest, ExactNamesReachOnlyTheirTable) {
  const std::string schema = test::TestSchema();
  TMysqlDBHelper helper;
  // The padded and plain names differ only by the leading space, and both contain a backtick.
  const std::string padded = " " + test::UniqueName("pad`q");
  const std::string plain = padded.substr(1);
  FConnection.ExecSQL("create table " + helper.ExactQualifiedName(schema, plain) + " (id int)");
  FConnection.ExecSQL("create table " + helper.ExactQualifiedName(schema, padded) + " (id int)");
  FConnection.ExecSQL("drop table " + helper.ExactQualifiedName(schema, padded));
  // Dropping the padded table must leave the plain one, so exactly one name matches.
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from information_schema.tables where table_schema = '" + schema +
                                          "' and table_name = '" + FConnection.EscapeString(plain) + "'"),
            "1");
  // A backtick inside a name is doubled, and an empty schema gives an unqualified name.
  EXPECT_EQ(helper.ExactQualifiedName("", "a`b"), "`a``b`");
  FConnection.ExecSQL("drop table " + helper.ExactQualifiedName(schema, plain));
}

}  // namespace
}  // namespace corvina
