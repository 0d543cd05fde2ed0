// Imports that go wrong on the way, through saved session files into the test server: every row
// read is loaded or counted as an error, every rejected row is in the bad-record file, and each
// item ends with the result and the messages it deserves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ImportFixture.h"
#include "base/Errors.h"
#include "base/Log.h"

namespace corvina {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace fs = std::filesystem;

constexpr const char* kBadHeader = "\"id\",\"name\",\"amount\",\"day\"";

class ImportBadInputTest : public test::ImportFixture {
 protected:
  void TearDown() override {
    if (!FServed.empty()) fs::remove(FServed);
  }

  std::string Data(const std::string& name, const std::string& rows) {
    return Dir.Write(name, std::string(test::kImportHeader) + rows);
  }
  std::string Count() { return test::Scalar(Observer, "select count(*) from `" + Table->Name() + "`"); }
  // Files of a folder session in the order the folder was scanned.
  static std::string ItemPath(TConvertSession& session, std::int32_t i) {
    auto& set = dynamic_cast<TNItemSourceSetOptions&>(session.SourceSetOptions());
    return dynamic_cast<TFolderChoiceOptions&>(set.ChoiceOptions()).AbsoluteName(set.ItemName(i));
  }
  // Three good rows with ids from `first`.
  static std::string GoodRows(int first) {
    std::string rows;
    for (int id = first; id < first + 3; ++id) rows += std::to_string(id) + ",n,1,01/01/2026\n";
    return std::string(test::kImportHeader) + rows;
  }
  static void Rewrite(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  // Rows read = rows loaded + rows counted as errors, and every error row is in the bad file.
  void ExpectAccounted(const TItemOutcome& outcome, int rowsRead, const std::string& badFile) {
    SCOPED_TRACE(outcome.Name);
    EXPECT_EQ(outcome.ConvertedRows + outcome.ErrorRows, rowsRead);
    const std::vector<std::string> bad = BadLines(badFile);
    EXPECT_EQ(static_cast<int>(bad.empty() ? 0 : bad.size() - 1), outcome.ErrorRows) << badFile;
  }

  // Runs a one-file session while another session of the server runs `sql` at the row loop's
  // `call`th pause; all `rows` rows of the file must end up rejected and in the bad-record file.
  test::TRunResult RunAllRejected(TConvertSession& session, int call, const std::string& sql, int rows) {
    std::string error;
    test::TCallbackPump pump([&](int at) {
      if (at != call) return;
      try {
        Observer.ExecSQL(sql);
      } catch (const std::exception& e) {
        error = e.what();
      }
    });
    test::TRunResult run = Run(session);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(run.Executed);
    if (run.Outcomes.size() != 1u) {
      ADD_FAILURE() << run.Outcomes.size() << " outcomes";
      return run;
    }
    EXPECT_EQ(run.Outcomes[0].Result, "Partly");
    EXPECT_EQ(run.Outcomes[0].ConvertedRows, 0);
    EXPECT_EQ(run.Outcomes[0].ErrorRows, rows);
    ExpectAccounted(run.Outcomes[0], rows, Dir.File("data_bad.txt"));
    return run;
  }

  // Six rows in the table, named "old", and an Update session of a file that rewrites them: line
  // `id` of the file is line(id).
  template <class Line>
  std::unique_ptr<TConvertSession> UpdateOfSixRows(Line line) {
    Exec("insert into `" + Table->Name() + "` (id, name) select seq, 'old' from seq_1_to_6");
    std::string rows;
    for (int id = 1; id <= 6; ++id) rows += line(id) + "\n";
    test::TSessionSpec spec;
    spec.LoadType = "Update";
    spec.UpdateKey = "id";
    spec.ErrorsToAllow = 10;
    return FileSession(Data("data.csv", rows), spec);
  }

  std::string FServed;
};

TEST_F(ImportBadInputTest, RowsWithFewerFieldsAreFilledUpAndRowsWithMoreAreRejectedWhole) {
  const std::string data = Data("data.csv",
                                "1,one,1,01/01/2026\n"
                                "2,two,2\n"
                                "3,three,3,03/01/2026,surplus\n"
                                "4,four,4,04/01/2026\n");
  auto session = FileSession(data);
  const test::TRunResult run = Run(*session);
  ASSERT_TRUE(run.Executed);
  ASSERT_EQ(run.Outcomes.size(), 1u);
  EXPECT_EQ(run.Outcomes[0].Result, "Partly");
  EXPECT_EQ(run.Outcomes[0].ConvertedRows, 3);
  EXPECT_EQ(run.Outcomes[0].ErrorRows, 1);
  // A short record is padded with empty values, which load as NULL.
  EXPECT_EQ(TableRows(), "1|one|1.00|2026-01-01;2|two|2.00|NULL;4|four|4.00|2026-01-04");
  // A value the table has no field for is never dropped without a word: the row is rejected with
  // every field it had. (The row loop does so for every reader that reports the values beyond its
  // columns through SurplusCount and SurplusValue; the text reader has to report them.)
  EXPECT_THAT(BadLines(Dir.File("data_bad.txt")),
              ElementsAre(kBadHeader, "\"3\",\"three\",\"3\",\"03/01/2026\",\"surplus\""));
  EXPECT_THAT(run.Log, Contains("Read Data Error, at:  Line 4\r\nThe record has 5 values, but the source only 4 "
                                "columns; the values beyond them: \"surplus\""));
}

TEST_F(ImportBadInputTest, AFileThatVanishesBetweenScanAndReadFailsAloneAndIsNamed) {
  fs::create_directories(Dir.File("in"));
  for (const char* name : {"a", "b", "c"}) Dir.Write(std::string("in/") + name + ".csv", GoodRows(name[0] * 10));
  auto session = FolderSession(Dir.File("in"));
  ASSERT_EQ(session->ItemCount(), 3);
  const std::string gone = ItemPath(*session, 1);
  fs::remove(gone);

  const test::TRunResult run = Run(*session);
  ASSERT_TRUE(run.Executed);
  ASSERT_EQ(run.Outcomes.size(), 3u);
  EXPECT_EQ(run.Outcomes[1].Name, gone);
  EXPECT_EQ(run.Outcomes[1].Result, "Failed");
  for (const int i : {0, 2}) {
    EXPECT_EQ(run.Outcomes[i].Result, "Success");
    ExpectAccounted(run.Outcomes[i], 3, "");
  }
  EXPECT_EQ(Count(), "6");
  const auto failed = std::find(run.Log.begin(), run.Log.end(), "Convert Failed");
  ASSERT_NE(failed, run.Log.end());
  ASSERT_GE(run.Log.end() - failed, 3);
  EXPECT_EQ(*(failed + 1), "ConvertSessionExecutor.Convert ConvertSession.ConfigOne(1) Exception");
  EXPECT_EQ(*(failed + 2), "Can not find file: " + gone);
  EXPECT_THAT(std::vector<std::string>(run.Log.end() - 8, run.Log.end()),
              ElementsAre("Total Convert Records: 6", "End Convert", "Total 3 files", "Converted 3 files",
                          "Succeeded 2 files", "Failed (partly) 1 files", "Failed (partly) files:", gone));
}

// Which file fails is chosen after the folder was scanned, since the scan order is the platform's.
struct TFolderCase {
  const char* name;
  const char* loadType;
  int failing;  // index of the file that cannot be read
};

void PrintTo(const TFolderCase& c, std::ostream* os) { *os << c.name; }

class ImportFolderTest : public ImportBadInputTest, public ::testing::WithParamInterface<TFolderCase> {};

TEST_P(ImportFolderTest, FailingAndSucceedingFilesEachGetTheirResultAndTheOthersAreLoaded) {
  const TFolderCase& c = GetParam();
  fs::create_directories(Dir.File("in"));
  for (const char* name : {"a", "b", "c"}) Dir.Write(std::string("in/") + name + ".csv", GoodRows(1));
  test::TSessionSpec spec;
  spec.LoadType = c.loadType;
  if (spec.LoadType == "Upsert") spec.UpdateKey = "id";
  auto session = FolderSession(Dir.File("in"), spec);
  ASSERT_EQ(session->ItemCount(), 3);
  // One file empty, one with a rejected row, one good.
  const int partly = (c.failing + 1) % 3;
  const int good = (c.failing + 2) % 3;
  Rewrite(ItemPath(*session, c.failing), "");
  Rewrite(ItemPath(*session, partly),
          std::string(test::kImportHeader) + "11,ok,1,01/01/2026\n12,too long name,1,01/01/2026\n");
  Rewrite(ItemPath(*session, good), GoodRows(21));

  const test::TRunResult run = Run(*session);
  ASSERT_TRUE(run.Executed);
  ASSERT_EQ(run.Outcomes.size(), 3u);
  EXPECT_EQ(run.Outcomes[c.failing].Result, "Failed");
  EXPECT_EQ(run.Outcomes[partly].Result, "Partly");
  EXPECT_EQ(run.Outcomes[good].Result, "Success");
  const std::string partlyPath = ItemPath(*session, partly);
  ExpectAccounted(run.Outcomes[partly], 2, partlyPath.substr(0, partlyPath.size() - 4) + "_bad.txt");
  ExpectAccounted(run.Outcomes[good], 3, "");
  EXPECT_THAT(run.Log, Contains("The file is empty: " + ItemPath(*session, c.failing)));
  // Whatever the position of the failing file, the others are loaded and committed.
  EXPECT_EQ(TableRows(), "11|ok|1.00|2026-01-01;21|n|1.00|2026-01-01;22|n|1.00|2026-01-01;23|n|1.00|2026-01-01");
  const std::vector<std::string> expectedFailed =
      c.failing < partly ? std::vector<std::string>{ItemPath(*session, c.failing), ItemPath(*session, partly)}
                         : std::vector<std::string>{ItemPath(*session, partly), ItemPath(*session, c.failing)};
  EXPECT_THAT(std::vector<std::string>(run.Log.end() - 7, run.Log.end()),
              ElementsAre("Total 3 files", "Converted 3 files", "Succeeded 1 files", "Failed (partly) 2 files",
                          "Failed (partly) files:", expectedFailed[0], expectedFailed[1]));
  // The loading session is left as it was found.
  EXPECT_EQ(test::Scalar(Connection, "select @@autocommit"), "1");
}

const TFolderCase kFolderCases[] = {
    {"FirstFileFailsWithBatches", "Append", 0}, {"MiddleFileFailsWithBatches", "Append", 1},
    {"LastFileFailsWithBatches", "Append", 2},  {"FirstFileFailsRowByRow", "Upsert", 0},
    {"MiddleFileFailsRowByRow", "Upsert", 1},   {"LastFileFailsRowByRow", "Upsert", 2},
};

std::string FolderCaseName(const ::testing::TestParamInfo<TFolderCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Positions, ImportFolderTest, ::testing::ValuesIn(kFolderCases), FolderCaseName);

class ImportUrlTest : public ImportBadInputTest {
 protected:
  void SetUp() override {
    ImportBadInputTest::SetUp();
    ASSERT_TRUE(test::LoadHttpServers(FHttp));
  }
  test::THttpServers FHttp;
};

TEST_F(ImportUrlTest, AUrlAnswering404StopsTheSessionBeforeAnythingIsLoaded) {
  TMemoryLogAppender cmdline;
  TLog::GetLogger("cmdline").AddAppender(&cmdline);
  const std::string url = FHttp.Http + "/no_such_file_" + std::to_string(::getpid()) + ".csv";
  const std::string target = Dir.File("dl.csv");
  EXPECT_THAT(
      [&] { UrlSession(url, target); },
      ThrowsMessage<Error>(StrEq("Download exception: The server answered HTTP status 404 for \"" + url + "\"")));
  TLog::GetLogger("cmdline").RemoveAppender(&cmdline);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(Count(), "0");
  EXPECT_THAT(cmdline.GetText(), AllOf(HasSubstr("Start download"), HasSubstr("From " + url), HasSubstr("To " + target),
                                       HasSubstr("End download")));
}

TEST_F(ImportUrlTest, AUrlRedirectingToAnotherSchemeStopsTheSession) {
  FServed = FHttp.Root + "/redirected_" + std::to_string(::getpid()) + ".csv";
  std::ofstream(FServed, std::ios::binary) << GoodRows(1);
  const std::string target = Dir.File("dl.csv");
  for (const std::string& to : {"file://" + FServed, std::string("ftp://127.0.0.1/x.csv")}) {
    SCOPED_TRACE(to);
    const std::string url = FHttp.Http + "/redirect?to=" + to;
    EXPECT_THAT([&] { UrlSession(url, target); },
                ThrowsMessage<Error>(AllOf(StartsWith("Download exception: "), HasSubstr(url))));
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_EQ(Count(), "0");
}

TEST_F(ImportUrlTest, AnHttpsUrlReachedThroughARedirectIsImported) {
  FServed = FHttp.Root + "/secure_" + std::to_string(::getpid()) + ".csv";
  std::ofstream(FServed, std::ios::binary) << GoodRows(1);
  ::setenv("CORVINA_CA_FILE", FHttp.Ca.c_str(), 1);
  const std::string url = FHttp.Http + "/redirect?to=" + FHttp.Https + "/" + fs::path(FServed).filename().string();
  auto session = UrlSession(url, Dir.File("dl.csv"));
  ::unsetenv("CORVINA_CA_FILE");
  const test::TRunResult run = Run(*session);
  ASSERT_TRUE(run.Executed);
  ASSERT_EQ(run.Outcomes.size(), 1u);
  EXPECT_EQ(run.Outcomes[0].Name, url);
  EXPECT_EQ(run.Outcomes[0].Result, "Success");
  EXPECT_EQ(Count(), "3");
}

// The table is dropped from another session of the server while the row loop runs.
TEST_F(ImportBadInputTest, ATableDroppedMidRunRejectsTheRowsNotYetWrittenIntoTheBadFile) {
  std::string rows;
  for (int id = 1; id <= 6; ++id) rows += std::to_string(id) + ",n" + std::to_string(id) + ",1,01/01/2026\n";
  const std::string data = Data("data.csv", rows);
  auto session = FileSession(data);
  Exec("set session lock_wait_timeout = 5");
  const test::TRunResult run = RunAllRejected(*session, 3, "drop table `" + Table->Name() + "`", 6);
  // The job log says why the rows failed, not only which.
  EXPECT_THAT(run.Log, Contains(HasSubstr("doesn't exist")));
  EXPECT_THAT(run.Log, Contains("0 records    Elapsed: <t>.  6 rows can not convert."));
}

// Rows written one by one wait in an open transaction until its commit; the server dropping the
// connection meanwhile takes them along, so they are rejected with the rows after them.
// A connection lost in the middle of a row-by-row update is no row's fault: the connection is
// opened again and the rows since the last commit run once more, so every row is updated and
// none is rejected.
TEST_F(ImportBadInputTest, AConnectionLostDuringARowByRowUpdateIsOpenedAgainAndNoRowRejected) {
  auto session =
      UpdateOfSixRows([](int id) { return std::to_string(id) + ",n" + std::to_string(id) + ",1,01/01/2026"; });
  const std::string kill = "kill connection " + test::Scalar(Connection, "select connection_id()");
  std::string error;
  test::TCallbackPump pump([&](int at) {
    if (at != 4) return;
    try {
      Observer.ExecSQL(kill);
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  const test::TRunResult run = Run(*session);
  EXPECT_EQ(error, "");
  ASSERT_EQ(run.Outcomes.size(), 1u);
  EXPECT_EQ(run.Outcomes[0].Result, "Success");
  EXPECT_EQ(run.Outcomes[0].ConvertedRows, 6);
  EXPECT_EQ(run.Outcomes[0].ErrorRows, 0);
  EXPECT_EQ(test::Scalar(Observer, "select count(*) from `" + Table->Name() + "` where name = 'old'"), "0");
  EXPECT_FALSE(fs::exists(Dir.File("data_bad.txt")));
  EXPECT_THAT(run.Log, Contains(HasSubstr("The connection to the database was lost: ")));
  EXPECT_THAT(run.Log, Contains(HasSubstr("Connected again; the load continues from row 1.")));
}

// The server ends a row-by-row transaction (the import loses a deadlock) and one of its earlier
// rows fails when run again, since the winner deleted the row its foreign key needs: the failing
// row and that earlier one are rejected, the other earlier row stays written.
TEST_F(ImportBadInputTest, ARowFailingAgainAfterADeadlockIsRejectedBesideTheFailedRow) {
  TUniConnection rival;
  ASSERT_TRUE(test::ConfigureTestConnection(rival));
  rival.Connect();
  const test::TScopedTable parent(rival, "parent", "amount DECIMAL(10,2) PRIMARY KEY");
  const test::TScopedTable heavy(rival, "heavy", "id INT PRIMARY KEY, n INT");
  rival.ExecSQL("insert into `" + parent.Name() + "` select seq from seq_1_to_6");
  rival.ExecSQL("insert into `" + heavy.Name() + "` select seq, 0 from seq_1_to_200");
  auto session = UpdateOfSixRows(
      [](int id) { return std::to_string(id) + ",n" + std::to_string(id) + "," + std::to_string(id) + ","; });
  Exec("alter table `" + Table->Name() + "` add foreign key (amount) references `" + parent.Name() + "` (amount)");
  // A second unique key keeps the update row by row.
  Exec("alter table `" + Table->Name() + "` add unique key (name, id)");

  rival.StartTransaction();
  rival.ExecSQL("update `" + heavy.Name() + "` set n = 1");  // the heavier side wins the deadlock
  rival.ExecSQL("update `" + Table->Name() + "` set name = 'rival' where id = 3");  // row 3 waits for it
  std::thread winner([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    try {  // row 1's foreign key check holds this parent row: a deadlock
      rival.ExecSQL("delete from `" + parent.Name() + "` where amount = 1");
      rival.Commit();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the rival lost: " << e.what();
      rival.Rollback();
    }
  });
  const test::TRunResult run = Run(*session);
  winner.join();
  rival.ExecSQL("set foreign_key_checks = 0");  // the tables go in any order
  ASSERT_EQ(run.Outcomes.size(), 1u);
  EXPECT_EQ(run.Outcomes[0].ConvertedRows, 4);
  EXPECT_EQ(run.Outcomes[0].ErrorRows, 2);
  ExpectAccounted(run.Outcomes[0], 6, Dir.File("data_bad.txt"));
  EXPECT_THAT(BadLines(Dir.File("data_bad.txt")),
              ElementsAre(kBadHeader, Quoted({"3", "n3", "3", ""}), Quoted({"1", "n1", "1", ""})));
  EXPECT_EQ(TableRows(),
            "1|old|NULL|NULL;2|n2|2.00|NULL;3|rival|NULL|NULL;4|n4|4.00|NULL;5|n5|5.00|NULL;6|n6|6.00|NULL");
  EXPECT_THAT(run.Log, Contains(HasSubstr("Deadlock")));
  EXPECT_THAT(run.Log, Contains(HasSubstr("Row 1 was rolled back with the transaction and failed again")));
}

TEST_F(ImportBadInputTest, TheErrorLimitReachedWhileABatchIsOpenStopsTheLoopAndKeepsTheBatch) {
  // "x" is no integer: each such row is rejected when its value is set, while 1 and 3 wait in the
  // open batch.
  const std::string data = Data("data.csv",
                                "1,a,1,01/01/2026\nx2,b,1,01/01/2026\n3,c,1,01/01/2026\nx4,d,1,01/01/2026\n"
                                "x5,e,1,01/01/2026\n6,f,1,01/01/2026\n7,g,1,01/01/2026\n");
  test::TSessionSpec spec;
  spec.ErrorsToAllow = 2;
  auto session = FileSession(data, spec);
  const test::TRunResult run = Run(*session);
  ASSERT_TRUE(run.Executed);
  ASSERT_EQ(run.Outcomes.size(), 1u);
  EXPECT_EQ(run.Outcomes[0].Result, "Partly");
  EXPECT_EQ(run.Outcomes[0].ConvertedRows, 2);
  EXPECT_EQ(run.Outcomes[0].ErrorRows, 3);
  ExpectAccounted(run.Outcomes[0], 5, Dir.File("data_bad.txt"));
  EXPECT_EQ(TableRows(), "1|a|1.00|2026-01-01;3|c|1.00|2026-01-01");
  EXPECT_THAT(BadLines(Dir.File("data_bad.txt")),
              ElementsAre(kBadHeader, Quoted({"x2", "b", "1", "01/01/2026"}), Quoted({"x4", "d", "1", "01/01/2026"}),
                          Quoted({"x5", "e", "1", "01/01/2026"})));
  EXPECT_THAT(run.Log, Contains("Maxinum error count (2) exceeded. "));
  EXPECT_THAT(run.Log, Contains("2 records    Elapsed: <t>.  3 rows can not convert."));
}

TEST_F(ImportBadInputTest, TheErrorLimitPassedByAFailedBatchStillAccountsForEveryRowOfIt) {
  // Names too long for their column fail on the server, when the batch is written.
  const std::string data = Data("data.csv",
                                "1,a,1,01/01/2026\n2,much too long,1,01/01/2026\n3,c,1,01/01/2026\n"
                                "4,much too long,1,01/01/2026\n5,e,1,01/01/2026\n");
  test::TSessionSpec spec;
  spec.ErrorsToAllow = 1;
  auto session = FileSession(data, spec);
  const test::TRunResult run = Run(*session);
  ASSERT_TRUE(run.Executed);
  ASSERT_EQ(run.Outcomes.size(), 1u);
  EXPECT_EQ(run.Outcomes[0].Result, "Partly");
  EXPECT_EQ(run.Outcomes[0].ConvertedRows, 3);
  EXPECT_EQ(run.Outcomes[0].ErrorRows, 2);
  ExpectAccounted(run.Outcomes[0], 5, Dir.File("data_bad.txt"));
  EXPECT_EQ(TableRows(), "1|a|1.00|2026-01-01;3|c|1.00|2026-01-01;5|e|1.00|2026-01-01");
  EXPECT_THAT(BadLines(Dir.File("data_bad.txt")),
              ElementsAre(kBadHeader, Quoted({"2", "much too long", "1", "01/01/2026"}),
                          Quoted({"4", "much too long", "1", "01/01/2026"})));
}

}  // namespace
}  // namespace corvina
