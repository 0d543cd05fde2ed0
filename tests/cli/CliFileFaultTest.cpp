// Files as they really are, through the built program: real-file layouts read into the table as
// a standard CSV reader reads them, and files that cannot be written (a full disk, simulated by a
// file-size limit of the program; symbolic links planted at their paths) fail the job with a
// message instead of losing rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliDbFixture.h"

namespace corvina {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;

constexpr long long kFileLimit = 32 * 1024;

class CliFileFaultTest : public test::CliDbFixture {
 protected:
  // A session of the orders table without an error limit.
  std::string Session(const std::string& name, const std::string& data, const std::string& extra = {}) {
    std::string load = FileSessionLoad(data, Table->Name());
    load.replace(load.find("ErrorsToAllow=50"), 16, "ErrorsToAllow=0");
    return Dir.Write(name, load + extra);
  }
  // `rows` orders with a long note; every `badEvery`th has a value more than the table takes, so
  // it is rejected with a short message.
  std::string Orders(const std::string& name, int rows, int badEvery) {
    std::string text = "order_id,order_date,customer,amount,note\n";
    for (int id = 1; id <= rows; ++id) {
      const bool bad = badEvery > 0 && id % badEvery == 0;
      text += std::to_string(id) + ",01/02/2026,Acme,1.5," + std::string(150, 'n') + (bad ? ",surplus\n" : "\n");
    }
    return Dir.Write(name, text);
  }
  static std::vector<std::string> Lines(const std::string& text, const std::string& lineBreak) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find(lineBreak, at);
      lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? text.size() : end + lineBreak.size();
    }
    return lines;
  }
};

// A blank last field, empty values closing the first record of a file without a header, and line
// breaks inside quoted values: the table holds what Python's csv module reads from these files
// (with the leading blanks of a field dropped).
TEST_F(CliFileFaultTest, RealFileLayoutsLoadAsACsvReaderReadsThem) {
  test::TScopedTable table(Connection, "cli_csv", "c1 VARCHAR(20) NULL, c2 VARCHAR(20) NULL, c3 VARCHAR(20) NULL, "
                                                  "c4 VARCHAR(20) NULL");
  const struct {
    const char* name;
    std::string data;
    const char* layout;  // the session's text settings
    const char* rows;    // c1|c2|c3|c4 of each row, ordered by c1; a value the file does not have is empty
  } rows[] = {
      {"blank last field, multi-line records", "id,name,note\r\n1,a,   \r\n2,b,c\r\n3,e,f\r\n",
       "SourceDelimiter=,\r\nSourceHeader=-1\r\nSourceMultiLine=-1\r\n", "1|a||;2|b|c|;3|e|f|"},
      {"no header, first record ends in empty values", "a;b;;\nc;d;e;f\n",
       "SourceDelimiter=;\r\nSourceHeader=0\r\nSourceMultiLine=0\r\n", "a|b||;c|d|e|f"},
      {"no header, column count given", "a,b\nc,d,e,f\n",
       "SourceDelimiter=,\r\nSourceHeader=0\r\nSourceMultiLine=0\r\nSourceColumnCount=4\r\n", "a|b||;c|d|e|f"},
      {"line breaks inside values", "id,v\n1,\"x\ny\"\n2,\"p\r\nq\"\n3,\"r\rs\"\n",
       "SourceDelimiter=,\r\nSourceHeader=-1\r\nSourceMultiLine=-1\r\n", "1|x\ny||;2|p\r\nq||;3|r\rs||"},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Connection.ExecSQL("delete from `" + table.Name() + "`");
    const std::string data = Dir.Write("real" + std::to_string(++n) + ".csv", row.data);
    const std::string session = Dir.Write(
        "real" + std::to_string(n) + ".ldr",
        "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + data +
            "\r\nSourceQuotedBy=\"\r\n" + row.layout + "DestSchema=" + Db.Schema + "\r\nDestTable=" + table.Name() +
            "\r\nLoadType=0\r\nDestFields=c1#varchar(20)##|c2#varchar(20)##|c3#varchar(20)##|c4#varchar(20)##\r\n"
            "ErrorsToAllow=0\r\n");
    const test::TCliRun run = test::RunCli(WithLogon({"session=" + session}), Dir.Path(), PasswordEnv());
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    // An empty value loads as NULL, as the program loads every empty value.
    EXPECT_EQ(test::Scalar(Connection, "select group_concat(concat_ws('|', ifnull(c1, ''), ifnull(c2, ''), "
                                       "ifnull(c3, ''), ifnull(c4, '')) order by c1 separator ';') from `" +
                                           table.Name() + "`"),
              row.rows);
  }
}

// Every rejected row is in the bad-record file whole, or counted as missing from it; the item
// fails with the file, the reason and the count.
TEST_F(CliFileFaultTest, ABadRecordFileOnAFullDiskFailsTheJobAndNamesTheMissingRows) {
  const std::string data = Orders("orders.csv", 600, 2);
  const std::string session = Session("orders.ldr", data);
  const test::TCliRun run = test::RunCli(WithLogon({"session=" + session}), Dir.Path(), PasswordEnv(), kFileLimit);
  EXPECT_EQ(run.Status, 1) << run.Stderr;
  EXPECT_EQ(Count(), "300");
  const std::string bad = Dir.File("orders_bad.txt");
  const std::string text = test::TempDir::Read(bad);
  ASSERT_THAT(text, StartsWith("\xEF\xBB\xBF\"order_id\","));
  EXPECT_THAT(text, EndsWith("\r\n"));
  const std::vector<std::string> lines = Lines(text.substr(3, text.size() - 5), "\r\n");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_THAT(lines[i], MatchesRegex("\"[0-9]+\",\"01/02/2026\",\"Acme\",\"1.5\",\"n{150}\",\"surplus\"")) << i;
  }
  const int recorded = static_cast<int>(lines.size()) - 1;
  EXPECT_GT(recorded, 0);
  EXPECT_LT(recorded, 300);
  EXPECT_THAT(run.Stderr, HasSubstr("[error]\tConvert Failed: " + std::to_string(300 - recorded) +
                                    " rejected rows are missing from the bad-record file \"" + bad + "\": Cannot write \"" +
                                    bad + "\": File too large\n"));
}

// A link beside the source and another where the file would go instead: no row is written
// through either, and the job says so.
TEST_F(CliFileFaultTest, BadRecordFilesThatAreLinksEverywhereFailTheJob) {
  const std::string data = Orders("orders.csv", 4, 2);
  const std::string target = Dir.Write("target.txt", "keep");
  fs::create_symlink(target, Dir.File("orders_bad.txt"));
  const std::string fallback = Dir.File("home/Documents/Corvina/orders_bad.txt");
  fs::create_directories(fs::path(fallback).parent_path());
  fs::create_symlink(target, fallback);
  const test::TCliRun run = test::RunCli(WithLogon({"session=" + Session("orders.ldr", data)}), Dir.Path(), PasswordEnv());
  EXPECT_EQ(run.Status, 1) << run.Stderr;
  EXPECT_EQ(Count(), "2");
  EXPECT_THAT(run.Stderr, HasSubstr("[error]\tConvert Failed: 2 rejected rows are missing from the bad-record file \"" + fallback +
                                    "\": Cannot write \"" + fallback + "\": not a regular file\n"));
  EXPECT_EQ(test::TempDir::Read(target), "keep");
}

// Rows count as converted only once they are in the file; the file holds whole statements only.
TEST_F(CliFileFaultTest, ASqlFileOnAFullDiskFailsTheJobWithTheRowsItHolds) {
  const std::string data = Orders("orders.csv", 600, 0);
  const std::string sqlFile = Dir.File("orders.sql");
  const std::string session =
      Session("orders.ldr", data, "SaveToSql=1\r\nSaveToSqlFile=" + sqlFile + "\r\nSqlToSqlEncoding=UTF-8\r\n");
  const test::TCliRun run = test::RunCli(WithLogon({"session=" + session}), Dir.Path(), PasswordEnv(), kFileLimit);
  EXPECT_EQ(run.Status, 1) << run.Stderr;
  EXPECT_EQ(Count(), "0");
  const std::string text = test::TempDir::Read(sqlFile);
  EXPECT_THAT(text, EndsWith(";\r\n"));
  const int statements = static_cast<int>(Lines(text, ";\r\n").size());
  EXPECT_GT(statements, 0);
  EXPECT_LT(statements, 600);
  EXPECT_THAT(run.Stderr, HasSubstr("[error]\tConvert Failed: Cannot write \"" + sqlFile + "\": File too large; the file holds " +
                                    std::to_string(statements) + " complete rows.\n"));
}

// The load may finish, but a log with holes fails the job; a link at the log's path is refused
// before the job starts.
TEST_F(CliFileFaultTest, AJobLogThatCannotBeWrittenFailsTheJob) {
  const std::string data = Orders("orders.csv", 20, 0);
  const std::string session = Session("orders.ldr", data);
  const std::string log = Dir.Write("full.log", std::string(kFileLimit - 150, '.') + "\r\n");
  test::TCliRun run =
      test::RunCli(WithLogon({"session=" + session, "logfile=" + log}), Dir.Path(), PasswordEnv(), kFileLimit);
  EXPECT_EQ(run.Status, 1) << run.Stderr;
  EXPECT_EQ(Count(), "20");
  EXPECT_THAT(run.Stderr, HasSubstr("Cannot write log file \"" + log + "\": File too large\n"));
  EXPECT_THAT(run.Stderr, MatchesRegex(".*\\[error\\]\tThe log file \"" + log +
                                       "\" is incomplete: [0-9]+ lines could not be written\\.\n"));
  EXPECT_THAT(test::TempDir::Read(log), EndsWith("\r\n")) << "no line is cut";

  Connection.ExecSQL("delete from `" + Table->Name() + "`");
  const std::string target = Dir.Write("target.log", "keep");
  fs::create_symlink(target, Dir.File("link.log"));
  run = test::RunCli(WithLogon({"session=" + session, "logfile=" + Dir.File("link.log")}), Dir.Path(), PasswordEnv());
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr, "[error]\tCannot write log file \"" + Dir.File("link.log") + "\": it is a symbolic link.\n");
  EXPECT_EQ(Count(), "0");
  EXPECT_EQ(test::TempDir::Read(target), "keep");
}

}  // namespace
}  // namespace corvina
