// From a text file to a loaded table in one command, and the proposal written out as a session
// file or a CREATE TABLE script, against the test server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "CliDbFixture.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Tracks the new tables its tests create so TearDown drops them, and reads back their column types
// and rows through information_schema and group_concat.
class CliImportTest : public test::CliDbFixture {
 protected:
  void TearDown() override {
    for (std::string table : FMade) {
      // Doubling each backtick lets the name sit inside backtick quotes. The search resumes two
      // past the match to skip the pair, so "a`b" becomes "a``b".
      for (std::size_t pos = table.find('`'); pos != std::string::npos; pos = table.find('`', pos + 2)) table.insert(pos, "`");
      Connection.ExecSQL("drop table if exists `" + table + "`");
    }
  }
  // The name is recorded before any table exists, so TearDown drops it even when the test stops
  // early; the drop uses if exists.
  std::string NewTableName(const std::string& prefix) {
    FMade.push_back(test::UniqueName(prefix));
    return FMade.back();
  }
  // Gives "name type" pairs in column order, joined by commas.
  std::string ColumnTypes(const std::string& table) {
    return test::Scalar(Connection, "select group_concat(concat(column_name, ' ', column_type) order by ordinal_position) "
                                    "from information_schema.columns where table_schema = '" +
                                        Db.Schema + "' and table_name = '" + table + "'");
  }
  // Gives "order_id/customer" for each row in order_id order, joined by commas.
  std::string Rows(const std::string& table) {
    return test::Scalar(Connection, "select group_concat(concat_ws('/', order_id, customer) order by order_id) from `" +
                                        table + "`");
  }

 private:
  std::vector<std::string> FMade;
};

TEST_F(CliImportTest, ImportsIntoANewTableAndTheSavedSessionLoadsItAgain) {
  const std::string data = OrdersFile();
  const std::string table = NewTableName("imp new");
  const std::string session = Dir.File("orders.ldr");
  // The password is given as an argument here, with no MYSQL_PWD, so it is what the saved session
  // stores.
  const test::TCliRun run = test::RunCli(
      WithLogon({"import=" + data, "table=" + table, "load_type=replace", "save=" + session, "password=" + Db.Password}),
      Dir.Path());
  EXPECT_EQ(run.Status, 2) << run.Stderr;  // the row with 29/02/2026 is rejected
  EXPECT_THAT(ColumnTypes(table), HasSubstr("order_id int(11),order_date date,"));
  const std::string loaded = Rows(table);
  EXPECT_EQ(loaded, "1/Müller & Söhne,2/Acme,4/O'Brien \"The Builder\"");

  const std::string saved = test::TempDir::Read(session);
  EXPECT_THAT(saved, HasSubstr("DestTable=" + table));
  // load_type=replace is saved as LoadType=1.
  EXPECT_THAT(saved, HasSubstr("LoadType=1"));
  EXPECT_THAT(saved, HasSubstr("PasswordEncrypted=1"));
  // The password from the arguments is saved encrypted, not as it was written.
  EXPECT_THAT(saved, Not(HasSubstr("Password=" + Db.Password)));
  struct stat st {};
  ASSERT_EQ(::stat(session.c_str(), &st), 0);
  // Only the owner may read and write the saved session.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // This run has no logon arguments and no MYSQL_PWD, so it logs on from the saved session.
  // Replace then leaves the same three rows, not six.
  const test::TCliRun again = test::RunCli({"session=" + session}, Dir.Path());
  EXPECT_EQ(again.Status, 2) << again.Stderr;
  EXPECT_EQ(Rows(table), loaded);
}

TEST_F(CliImportTest, PasswordKeptOutsideTheArgumentsStaysOutOfTheSession) {
  const std::string data = Dir.Write("one.csv", "id,name\n1,a\n");
  const std::string session = Dir.File("one.ldr");
  const test::TCliRun run = test::RunCli(
      WithLogon({"import=" + data, "table=" + NewTableName("imp_pwd"), "save=" + session}), Dir.Path(), PasswordEnv());
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  const std::string saved = test::TempDir::Read(session);
  EXPECT_THAT(saved, HasSubstr("Username=" + Db.User));
  // With the password only in MYSQL_PWD, the session keeps the user name but writes
  // SavePassword=0.
  EXPECT_THAT(saved, HasSubstr("SavePassword=0"));
}

TEST_F(CliImportTest, LoadsIntoAnExistingTableOnlyWhenEveryColumnHasAField) {
  const std::string data = OrdersFile();
  const test::TCliRun fits = test::RunCli(WithLogon({"import=" + data, "table=" + Table->Name()}), Dir.Path(),
                                          PasswordEnv());
  // The file's header names match every column of the fixture's table, so 3 of its 4 rows load.
  EXPECT_EQ(fits.Status, 2) << fits.Stderr;
  EXPECT_EQ(Count(), "3");

  const test::TScopedTable other(Connection, "imp_other", "order_id int, label text");
  const test::TCliRun refused =
      test::RunCli(WithLogon({"import=" + data, "table=" + other.Name()}), Dir.Path(), PasswordEnv());
  // The label column has no field, so the import is refused before any row loads.
  EXPECT_EQ(refused.Status, 1);
  EXPECT_THAT(refused.Stderr, HasSubstr("has no field \"order_date\" for the column \"order_date\" (column 2)"));
  EXPECT_EQ(test::Scalar(Connection, "select count(*) from `" + other.Name() + "`"), "0");
}

TEST_F(CliImportTest, ProposedCreateTableRunsAsAScript) {
  const std::string data = OrdersFile();
  const std::string table = NewTableName("imp `odd` name");
  // sniff needs no logon. format=sql prints the CREATE TABLE to stdout with the backticks in the
  // name doubled.
  const test::TCliRun sniff = test::RunCli({"sniff=" + data, "format=sql", "table=" + table}, Dir.Path());
  ASSERT_EQ(sniff.Status, 0) << sniff.Stderr;
  EXPECT_THAT(sniff.Stdout, HasSubstr("create table `imp ``odd`` name"));
  const std::string script = Dir.Write("create.sql", sniff.Stdout);
  const test::TCliRun sql = test::RunCli(WithLogon({"sql=" + script}), Dir.Path(), PasswordEnv());
  EXPECT_EQ(sql.Status, 0) << sql.Stderr;
  EXPECT_THAT(ColumnTypes(table), HasSubstr("customer varchar(255)"));
}

TEST_F(CliImportTest, BadArgumentsSayWhatIsWrong) {
  const std::string data = OrdersFile();
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"LoadType", {"import=" + data, "load_type=merge"}, "load_type=merge is not known"},
      {"UpsertWithoutKey", {"import=" + data, "load_type=upsert"}, "load_type=upsert needs key=FIELD"},
      {"MissingFile", {"import=" + Dir.File("none.csv")}, "import file: " + Dir.File("none.csv") + " not exists."},
      {"OnlyComments",
       {"import=" + Dir.Write("comments.csv", "# one\n# two\n")},
       "No table is proposed for " + Dir.File("comments.csv") + ": it has no columns."},
      {"Binary",
       {"import=" + Dir.Write("binary.csv", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\x03\0>\0\xff\xfe\x90\x91\n", 19))},
       "the text reads neither as UTF-8 nor as code page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TCliRun run = test::RunCli(WithLogon(c.args), Dir.Path(), PasswordEnv());
    // Every case must exit with status 1 and name its problem in stderr.
    EXPECT_EQ(run.Status, 1);
    EXPECT_THAT(run.Stderr, HasSubstr(c.message));
  }
  // No table named after the two refused files may be left behind.
  EXPECT_EQ(test::Scalar(Connection, "select count(*) from information_schema.tables where table_schema = '" +
                                         Db.Schema + "' and table_name in ('comments', 'binary')"),
            "0");
}

}  // namespace
}  // namespace corvina
