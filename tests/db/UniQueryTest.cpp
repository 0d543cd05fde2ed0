/*
 * Exercises TUniQuery against a live server: named parameters, result fields, preparation, errors,
 * and array execution, where each parameter holds one value per row. Each array test runs once per
 * case in kArrayCases. It checks both the stored rows and LastArrayBinding, which reports the path
 * the query actually took. The usual order is SetArrayBinding, SetSQL, Params().SetValueCount,
 * filling the slots, then ExecuteArray; after each run the slots read as NULL again. Count and
 * test::Scalar read the results back through plain SQL on the same connection.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "db/DbTestSupport.h"
#include "db/UniQuery.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class TUniQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ConfigureTestConnection(FConnection)) GTEST_SKIP();
    FConnection.Connect();
  }
  // The SQL is built by plain concatenation, so where is raw SQL text; the default "1" counts
  // every row.
  std::string Count(const std::string& table, const std::string& where = "1") {
    return test::Scalar(FConnection, "select count(*) from `" + table + "` where " + where);
  }
  TUniConnection FConnection;
};

TEST_F(TUniQueryTest, BindsNamedParametersOfEveryType) {
  test::TScopedTable table(FConnection, "qtypes",
                           "i bigint, d double, s varchar(100), n varchar(10), b blob, t datetime");
  TUniQuery query(&FConnection);
  query.SetSQL("insert into `" + table.Name() + "` (i, d, s, n, b, t) values (:i, :d, :s, :n, :b, :t)");
  ASSERT_EQ(query.ParamCount(), 6);
  // The name is upper case while the SQL says :i, so parameter lookup ignores case; the int64
  // minimum checks the full signed range.
  query.ParamByName("I").SetAsInteger(std::numeric_limits<std::int64_t>::min());
  query.ParamByName("d").SetAsFloat(-1.25e-3);
  query.ParamByName("s").SetAsString("grüße 🐟 'quoted' \\ back");
  // Clear leaves the parameter NULL, which reads back below as a NULL field.
  query.ParamByName("n").Clear();
  query.ParamByName("b").SetAsBlob(std::string("\0\x01\xff", 3));
  query.ParamByName("t").SetAsString("2024-02-29 13:14:15");
  query.Execute();
  EXPECT_EQ(query.RowsAffected(), 1u);

  TUniQuery select(&FConnection);
  select.SetSQL("select i, d, s, n, hex(b) hb, t from `" + table.Name() + "` where s = :s");
  select.ParamByName("s").SetAsString("grüße 🐟 'quoted' \\ back");
  select.Open();
  ASSERT_FALSE(select.Eof());
  EXPECT_EQ(select.FieldByName("i").AsInteger(), std::numeric_limits<std::int64_t>::min());
  // The double comes back as text in its short decimal form.
  EXPECT_EQ(select.FieldByName("d").AsString(), "-0.00125");
  EXPECT_EQ(select.Fields(2).AsString(), "grüße 🐟 'quoted' \\ back");
  // Field lookup ignores case as well.
  EXPECT_TRUE(select.FieldByName("N").IsNull());
  EXPECT_EQ(select.FieldByName("hb").AsString(), "0001FF");
  EXPECT_EQ(select.FieldByName("t").AsString(), "2024-02-29 13:14:15");
  select.Next();
  EXPECT_TRUE(select.Eof());
}

TEST_F(TUniQueryTest, ParameterUsedTwiceTakesOneValue) {
  test::TScopedTable table(FConnection, "qupsert", "k int primary key, v varchar(20)");
  TUniQuery query(&FConnection);
  query.SetSQL("insert into `" + table.Name() + "` (k, v) values (:k, :v) on duplicate key update v = :v");
  // The count is two, not three: a repeated name is one parameter, and both places take its value.
  ASSERT_EQ(query.ParamCount(), 2);
  // The second pass hits the same key, so the update branch must write "second".
  for (const char* value : {"first", "second"}) {
    query.ParamByName("k").SetAsInteger(7);
    query.ParamByName("v").SetAsString(value);
    query.Execute();
  }
  EXPECT_EQ(test::Scalar(FConnection, "select v from `" + table.Name() + "` where k = 7"), "second");
}

TEST_F(TUniQueryTest, TextWithoutParametersRunsAndReturnsRows) {
  TUniQuery query(&FConnection);
  // The colon inside the quoted literal is not taken as a parameter, so the count below is zero.
  query.SetSQL("select 1 as one, null as nothing, 'a:b' as colon union all select 2, null, 'c'");
  EXPECT_EQ(query.ParamCount(), 0);
  query.Open();
  ASSERT_EQ(query.FieldCount(), 3);
  EXPECT_EQ(query.FieldName(2), "colon");
  EXPECT_EQ(query.Fields(0).AsInteger(), 1);
  EXPECT_EQ(query.Fields(2).AsString(), "a:b");
  EXPECT_TRUE(query.Fields(1).IsNull());
  query.Next();
  EXPECT_EQ(query.Fields(0).AsInteger(), 2);
  query.Next();
  EXPECT_TRUE(query.Eof());
  query.Close();
  EXPECT_FALSE(query.Active());
}

TEST_F(TUniQueryTest, LongValuesOfAPreparedResultArriveWhole) {
  TUniQuery query(&FConnection);
  // :n is used twice but bound once; the second row is longer than the first, and both long values
  // must come back at full length.
  query.SetSQL("select repeat('x', :n) as big, :n + 1 as next union all select repeat('y', 300000), 0");
  query.ParamByName("n").SetAsInteger(70000);
  query.Open();
  EXPECT_EQ(query.FieldByName("big").AsString(), std::string(70000, 'x'));
  EXPECT_EQ(query.FieldByName("next").AsInteger(), 70001);
  query.Next();
  EXPECT_EQ(query.FieldByName("big").AsString(), std::string(300000, 'y'));
}

TEST_F(TUniQueryTest, MissingNamesAndNonIntegersRaiseClearMessages) {
  TUniQuery query(&FConnection);
  query.SetSQL("select 'abc' as t");
  // An unknown parameter name, an unknown field name and text read as an integer each raise Error
  // with these exact messages.
  EXPECT_THAT([&] { query.ParamByName("x"); },
              ::testing::ThrowsMessage<Error>(::testing::StrEq("Parameter 'x' not found")));
  query.Open();
  EXPECT_THAT([&] { query.FieldByName("u"); },
              ::testing::ThrowsMessage<Error>(::testing::StrEq("Field 'u' not found")));
  EXPECT_THAT([&] { query.FieldByName("t").AsInteger(); },
              ::testing::ThrowsMessage<Error>(::testing::StrEq("Field 't': 'abc' is not a valid integer value")));
}

TEST_F(TUniQueryTest, FailingStatementRaisesSqlTextAndServerMessage) {
  TUniQuery query(&FConnection);
  const std::string sql = "insert into `no_such_table_q` (a) values (:a)";
  query.SetSQL(sql);
  query.ParamByName("a").SetAsInteger(1);
  try {
    query.Execute();
    FAIL();
  } catch (const TDBError& e) {
    // The message is the SQL text, a CRLF, then the server's message; the connection stays open
    // after the failed statement.
    EXPECT_EQ(std::string(e.what()), sql + "\r\nTable '" + test::TestSchema() + ".no_such_table_q' doesn't exist");
  }
  EXPECT_TRUE(FConnection.Connected());
}

TEST_F(TUniQueryTest, PrepareAndUnprepare) {
  TUniQuery query(&FConnection);
  query.SetSQL("select :a + 1");
  EXPECT_FALSE(query.Prepared());
  query.Prepare();
  EXPECT_TRUE(query.Prepared());
  // After Prepare, the parameter is reachable by position.
  query.Param(0).SetAsInteger(41);
  query.Open();
  EXPECT_EQ(query.Fields(0).AsInteger(), 42);
  // Unprepare also closes the open result; the same object can then take new SQL, prepare it and
  // open it.
  query.Unprepare();
  EXPECT_FALSE(query.Prepared());
  EXPECT_FALSE(query.Active());
  query.SetSQL("select 1");
  query.Prepare();
  query.Open();
  EXPECT_EQ(query.Fields(0).AsInteger(), 1);
}

TEST_F(TUniQueryTest, QueryOutlivesItsConnection) {
  TUniQuery query;
  {
    TUniConnection connection;
    ASSERT_TRUE(test::ConfigureTestConnection(connection));
    connection.Connect();
    query.SetConnection(&connection);
    query.SetSQL("select :a");
    query.Param(0).SetAsInteger(1);
    query.Open();
  }
  // Destroying the connection detaches the query: it loses the pointer, its open result and its
  // preparation, and Execute then raises this message.
  EXPECT_EQ(query.Connection(), nullptr);
  EXPECT_FALSE(query.Active());
  EXPECT_FALSE(query.Prepared());
  EXPECT_THAT([&] { query.Execute(); },
              ::testing::ThrowsMessage<Error>(::testing::StrEq("The query has no connection")));
}

// ---- arrays of parameter rows, on every path ----

struct ArrayCase {
  // Used by INSTANTIATE_TEST_SUITE_P as the suffix of each test name.
  const char* name;
  TArrayBinding binding;
  // The path LastArrayBinding must report after the requested binding has run.
  TArrayBinding expected;
};

class TUniQueryArrayTest : public TUniQueryTest, public ::testing::WithParamInterface<ArrayCase> {};

TEST_P(TUniQueryArrayTest, WritesEveryRowWithTypedValuesAndNulls) {
  test::TScopedTable table(FConnection, "qarray",
                           "id int primary key, i bigint, d double, s varchar(50), u varchar(10)");
  TUniQuery query(&FConnection);
  query.SetArrayBinding(GetParam().binding);
  query.SetSQL("insert into `" + table.Name() + "` (id, i, d, s, u) values (:id, :i, :d, :s, :u)");
  // Parameters are typed by position, so Param(1) and Param(2) follow the order of i and d in the
  // SQL.
  query.Param(1).SetDataType(TUniDataType::Integer);
  query.Param(2).SetDataType(TUniDataType::Float);
  constexpr int kRows = 1000;
  // Each parameter gets 1000 slots, one per row, and both batches reuse them.
  query.Params().SetValueCount(kRows);
  TUniParam& id = query.ParamByName("id");
  TUniParam& i = query.ParamByName("i");
  TUniParam& d = query.ParamByName("d");
  TUniParam& s = query.ParamByName("s");
  TTransactionScope transaction(FConnection);  // row by row would otherwise sync every row
  for (int batch = 0; batch < 2; ++batch) {
    for (int row = 0; row < kRows; ++row) {
      // Keys continue across batches, so batch 1, row 5 gives 1005 and the primary key never
      // repeats.
      const int key = batch * kRows + row;
      id.SetInteger(row, key);
      // Rows 0, 7, ..., 994 leave i unset and must arrive as NULL.
      if (row % 7 != 0) i.SetInteger(row, std::int64_t{key} * 1000003);
      // Quarters are exact in binary, so d * 4 = id holds exactly in the checks below.
      d.SetFloat(row, key / 4.0);
      s.SetText(row, "row " + std::to_string(key) + " ü");
      // "u" is set in the first batch only: the second must not see its old values.
      if (batch == 0) query.ParamByName("u").SetText(row, "set");
    }
    query.ExecuteArray(kRows);
    EXPECT_EQ(query.RowsAffected(), static_cast<std::uint64_t>(kRows));
    EXPECT_EQ(query.LastArrayBinding(), GetParam().expected);
  }
  transaction.Commit();
  const std::string& t = table.Name();
  EXPECT_EQ(Count(t), "2000");
  // (1000 + 6) / 7 = 143 unset rows per batch, 286 for both; the second batch never sets them, so
  // they are NULL only because the first execute emptied the slots.
  EXPECT_EQ(Count(t, "i is null"), std::to_string(2 * ((kRows + 6) / 7)));
  // The remaining 2000 - 286 = 1714 rows hold the product.
  EXPECT_EQ(Count(t, "i = id * 1000003"), std::to_string(2000 - 2 * ((kRows + 6) / 7)));
  EXPECT_EQ(Count(t, "d * 4 = id"), "2000");
  EXPECT_EQ(Count(t, "s = concat('row ', id, ' ü')"), "2000");
  EXPECT_EQ(Count(t, "u = 'set'"), "1000");
  // Ids 1000 to 1999 come from the second batch, where u was never set.
  EXPECT_EQ(Count(t, "u is null and id >= 1000"), "1000");
}

TEST_P(TUniQueryArrayTest, RunsAPartOfTheRowsFromAnOffset) {
  test::TScopedTable table(FConnection, "qoffset", "id int primary key");
  TUniQuery query(&FConnection);
  query.SetArrayBinding(GetParam().binding);
  query.SetSQL("insert into `" + table.Name() + "` values (:id)");
  query.Params().SetValueCount(10);
  for (int row = 0; row < 10; ++row) query.Param(0).SetInteger(row, row);
  // Runs three rows from offset five, which are rows 5, 6 and 7.
  query.ExecuteArray(3, 5);
  EXPECT_EQ(test::Scalar(FConnection, "select group_concat(id order by id) from `" + table.Name() + "`"), "5,6,7");
  // Six rows from offset five would need a slot past the tenth, so Error is raised.
  EXPECT_THROW(query.ExecuteArray(6, 5), Error);
}

TEST_P(TUniQueryArrayTest, MixedKindsInOneColumnTravelAsText) {
  test::TScopedTable table(FConnection, "qmixed", "id int primary key, v varchar(40)");
  TUniQuery query(&FConnection);
  query.SetArrayBinding(GetParam().binding);
  query.SetSQL("insert into `" + table.Name() + "` values (:id, :v)");
  query.Params().SetValueCount(3);
  for (int row = 0; row < 3; ++row) query.Param(0).SetInteger(row, row);
  // One column gets an integer, a float and text in its three rows.
  query.Param(1).SetInteger(0, 12345678901234);
  query.Param(1).SetFloat(1, 0.5);
  query.Param(1).SetText(2, "text");
  query.ExecuteArray(3);
  EXPECT_EQ(test::Scalar(FConnection, "select group_concat(v order by id) from `" + table.Name() + "`"),
            "12345678901234,0.5,text");
}

TEST_P(TUniQueryArrayTest, BlobsKeepEveryByte) {
  test::TScopedTable table(FConnection, "qblob", "id int primary key, b blob");
  TUniQuery query(&FConnection);
  query.SetArrayBinding(GetParam().binding);
  query.SetSQL("insert into `" + table.Name() + "` values (:id, :b)");
  // The column is typed as a blob, so its bytes are sent as bytes.
  query.Param(1).SetDataType(TUniDataType::Blob);
  query.Params().SetValueCount(3);
  const std::string bytes("\0\xff'\\\x80", 5);
  for (int row = 0; row < 3; ++row) query.Param(0).SetInteger(row, row);
  query.Param(1).SetBlob(0, bytes);
  // Row 1 is never set and reads NULL; the empty blob in row 2 stays an empty value, as the
  // trailing empty item in the expected list shows.
  query.Param(1).SetBlob(2, "");
  query.ExecuteArray(3);
  EXPECT_EQ(test::Scalar(FConnection,
                         "select group_concat(coalesce(hex(b), 'NULL') order by id) from `" + table.Name() + "`"),
            "00FF275C80,NULL,");
}

TEST_P(TUniQueryArrayTest, FailingRowRaisesSqlAndMessage) {
  test::TScopedTable table(FConnection, "qfail", "id int primary key");
  TUniQuery query(&FConnection);
  query.SetArrayBinding(GetParam().binding);
  const std::string sql = "insert into `" + table.Name() + "` values (:id)";
  query.SetSQL(sql);
  query.Params().SetValueCount(3);
  query.Param(0).SetInteger(0, 1);
  // Row 1 repeats key 1, so the batch fails on it.
  query.Param(0).SetInteger(1, 1);
  query.Param(0).SetInteger(2, 2);
  try {
    query.ExecuteArray(3);
    FAIL();
  } catch (const TDBError& e) {
    // Only the start is matched: the SQL, a CRLF and the opening of the server's message.
    EXPECT_THAT(std::string(e.what()), StartsWith(sql + "\r\nDuplicate entry '1'"));
  }
  EXPECT_TRUE(query.Param(0).IsNull(0)) << "slots are emptied after a failed batch too";
  EXPECT_TRUE(FConnection.Connected());
}

// Rows that together exceed the server's packet limit go in several executes.
TEST_P(TUniQueryArrayTest, SplitsBatchesThatExceedThePacketLimit) {
  test::TScopedTable table(FConnection, "qbig", "id int primary key, v longtext");
  const std::uint64_t limit = FConnection.MaxAllowedPacket();
  ASSERT_GT(limit, 0u);
  // Each value is a fifth of the packet limit, so any one row fits but all six together cannot
  // travel in one packet.
  const std::string value(static_cast<std::size_t>(limit / 5), 'z');
  TUniQuery query(&FConnection);
  query.SetArrayBinding(GetParam().binding);
  query.SetSQL("insert into `" + table.Name() + "` values (:id, :v)");
  query.Params().SetValueCount(6);
  for (int row = 0; row < 6; ++row) {
    query.Param(0).SetInteger(row, row);
    query.Param(1).SetText(row, value);
  }
  query.ExecuteArray(6);
  EXPECT_EQ(Count(table.Name(), "length(v) = " + std::to_string(value.size())), "6");
}

// The connection asks for found rows: an update counts every row its condition found, a row set
// to its own values and a key given twice too; a key found nowhere and a NULL key count nothing.
TEST_P(TUniQueryArrayTest, AnUpdateCountsTheRowsItsKeyFound) {
  test::TScopedTable table(FConnection, "qfound", "k int primary key, v int");
  FConnection.ExecSQL("insert into `" + table.Name() + "` values (1, 10), (2, 20), (3, 30)");
  TUniQuery query(&FConnection);
  query.SetArrayBinding(GetParam().binding);
  query.SetSQL("update `" + table.Name() + "` set v = :v where k = :k");
  query.Params().SetValueCount(5);
  TUniParam& v = query.ParamByName("v");
  TUniParam& k = query.ParamByName("k");
  // Each pair is a key and a new value, with -1 marking a NULL key. Key 1 is found, key 2 is found
  // although 20 is unchanged, 9 is found nowhere, 1 is found again, and NULL matches nothing: 3
  // rows.
  const std::int64_t rows[][2] = {{1, 11}, {2, 20}, {9, 90}, {1, 12}, {-1, 50}};
  for (int row = 0; row < 5; ++row) {
    if (rows[row][0] < 0) {
      k.SetNull(row);
    } else {
      k.SetInteger(row, rows[row][0]);
    }
    v.SetInteger(row, rows[row][1]);
  }
  query.ExecuteArray(5);
  EXPECT_EQ(query.RowsAffected(), 3u);
  // Only inserts travel as one multi-row statement.
  const TArrayBinding path =
      GetParam().expected == TArrayBinding::MultiRow ? TArrayBinding::RowByRow : GetParam().expected;
  EXPECT_EQ(query.LastArrayBinding(), path);
  // Key 1 ends at 12 because its later row ran last; keys 2 and 3 keep 20 and 30.
  EXPECT_EQ(test::Scalar(FConnection, "select group_concat(v order by k) from `" + table.Name() + "`"), "12,20,30");
}

TEST_F(TUniQueryTest, AnUpdateToTheSameValueCountsItsRow) {
  test::TScopedTable table(FConnection, "qsame", "k int primary key, v int");
  FConnection.ExecSQL("insert into `" + table.Name() + "` values (1, 10)");
  // Plain ExecSQL also counts a row that is set to its own value.
  EXPECT_EQ(FConnection.ExecSQL("update `" + table.Name() + "` set v = 10 where k = 1"), 1u);
  TUniQuery query(&FConnection);
  query.SetSQL("update `" + table.Name() + "` set v = 10 where k = 1");
  query.Execute();
  EXPECT_EQ(query.RowsAffected(), 1u);
  query.SetSQL("update `" + table.Name() + "` set v = :v where k = :k");
  query.ParamByName("v").SetAsInteger(10);
  query.ParamByName("k").SetAsInteger(1);
  query.Execute();
  EXPECT_EQ(query.RowsAffected(), 1u);
}

// With Auto, these statements are expected to take the Bulk path.
const ArrayCase kArrayCases[] = {
    {"Auto", TArrayBinding::Auto, TArrayBinding::Bulk},
    {"Bulk", TArrayBinding::Bulk, TArrayBinding::Bulk},
    {"MultiRow", TArrayBinding::MultiRow, TArrayBinding::MultiRow},
    {"RowByRow", TArrayBinding::RowByRow, TArrayBinding::RowByRow},
};
// Each instance is named after its case, for example
// Paths/TUniQueryArrayTest.BlobsKeepEveryByte/Bulk.
INSTANTIATE_TEST_SUITE_P(Paths, TUniQueryArrayTest, ::testing::ValuesIn(kArrayCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(TUniQueryTest, StatementsThatCannotBeExpandedGoRowByRow) {
  test::TScopedTable table(FConnection, "qnoexp", "k int primary key, v int");
  TUniQuery query(&FConnection);
  query.SetArrayBinding(TArrayBinding::MultiRow);
  // :v appears twice, once in the update clause; the statement is not expanded, and MultiRow falls
  // back to row by row.
  query.SetSQL("insert into `" + table.Name() + "` (k, v) values (:k, :v) on duplicate key update v = :v + 100");
  query.Params().SetValueCount(2);
  query.Param(0).SetInteger(0, 1);
  query.Param(1).SetInteger(0, 1);
  query.Param(0).SetInteger(1, 1);
  query.Param(1).SetInteger(1, 2);
  query.ExecuteArray(2);
  EXPECT_EQ(query.LastArrayBinding(), TArrayBinding::RowByRow);
  // Row 0 inserts key 1; row 1 hits the same key and sets v = 2 + 100 = 102.
  EXPECT_EQ(test::Scalar(FConnection, "select v from `" + table.Name() + "`"), "102");
}

TEST_F(TUniQueryTest, ExpressionsAroundParametersSurviveTheMultiRowForm) {
  test::TScopedTable table(FConnection, "qexpr", "id int primary key, t datetime, s varchar(20)");
  TUniQuery query(&FConnection);
  query.SetArrayBinding(TArrayBinding::MultiRow);
  // The text has a CRLF and spaces before values, a trailing space, parameters inside function
  // calls and a ")" inside a literal; the multi-row form must keep all of these for every row.
  query.SetSQL("insert into `" + table.Name() +
               "` (id,t,s) \r\n  values (:p_id_0,str_to_date(:p_t_0,'%d/%m/%Y'),"
               "concat(:p_s_0, ')')) ");
  query.Params().SetValueCount(2);
  for (int row = 0; row < 2; ++row) {
    query.Param(0).SetInteger(row, row);
    // Row 0 gives "01/02/2024", which is parsed day first as 2024-02-01.
    query.Param(1).SetText(row, "0" + std::to_string(row + 1) + "/02/2024");
    query.Param(2).SetText(row, "s(");
  }
  query.ExecuteArray(2);
  EXPECT_EQ(query.LastArrayBinding(), TArrayBinding::MultiRow);
  EXPECT_EQ(test::Scalar(FConnection, "select group_concat(date(t), s order by id) from `" + table.Name() + "`"),
            "2024-02-01s(),2024-02-02s()");
}

}  // namespace
}  // namespace corvina
