// The session executor over real text files into the test server: its protocol lines, the item
// summary of a folder import, Stop, and moving the imported files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/ImportFixture.h"

namespace corvina {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace fs = std::filesystem;

// Builds source files inside the fixture's Dir and checks the result by querying the destination
// table through Observer.
class SessionExecutorTest : public test::ImportFixture {
 protected:
  // Three good rows with ids from `first`.
  std::string GoodFile(const std::string& name, int first) {
    // The date field is "0" plus id%9+1, which is always one digit, so the day part stays two
    // characters. With first=1 the first line is "1,n1,1.5,02/01/2026", and id 9 gives
    // "01/01/2026".
    std::string text = test::kImportHeader;
    for (int id = first; id < first + 3; ++id) {
      text += std::to_string(id) + ",n" + std::to_string(id) + "," + std::to_string(id) + ".5,0" +
              std::to_string(id % 9 + 1) + "/01/2026\n";
    }
    return Dir.Write(name, text);
  }
  // The count is compared as the string the server returns.
  std::string Count() { return test::Scalar(Observer, "select count(*) from `" + Table->Name() + "`"); }
  // The table name quoted with its schema, in the form the protocol's "To Table:" line prints.
  std::string Qualified() const { return "`" + Db.Schema + "`.`" + Table->Name() + "`"; }
  void StopDuringTheSecondOfFiveFiles(const test::TSessionSpec& spec);
  // The absolute path of item i of a folder session, in the order the folder was scanned.
  static std::string ItemPath(TConvertSession& session, std::int32_t i) {
    // Both casts are on references and throw std::bad_cast if the session is not a folder session,
    // so this is only called on sessions from FolderSession.
    auto& set = dynamic_cast<TNItemSourceSetOptions&>(session.SourceSetOptions());
    return dynamic_cast<TFolderChoiceOptions&>(set.ChoiceOptions()).AbsoluteName(set.ItemName(i));
  }
};

TEST_F(SessionExecutorTest, OneToOneRunWritesTheProtocolWithoutAnItemSummary) {
  const std::string data = GoodFile("orders.csv", 1);
  auto session = FileSession(data);
  // A single-file session produces six protocol lines and none of the "Total N files" summary that
  // folder runs append.
  const test::TRunResult run = Run(*session);
  ASSERT_TRUE(run.Executed);
  EXPECT_THAT(run.Log, ElementsAre("Start Convert", "From File: " + data, "To Table: " + Qualified(),
                                   "3 records    Elapsed: <t>", "Total Convert Records: 3", "End Convert"));
  ASSERT_EQ(run.Outcomes.size(), 1u);
  EXPECT_EQ(run.Outcomes[0].Name, data);
  EXPECT_EQ(run.Outcomes[0].Result, "Success");
  EXPECT_EQ(run.TotalConverted, 3);
  EXPECT_EQ(Count(), "3");
}

TEST_F(SessionExecutorTest, TheJobLogIsAppendedToAndNeverEmptied) {
  const std::string log = Dir.Write("job.log", "[2026-01-01 00:00:00:000] an earlier job\r\n");
  auto session = FileSession(GoodFile("orders.csv", 1));
  // The second run appends to the same log. Log lines come back without their bracketed time
  // prefix, so the earlier line reads as "an earlier job".
  Run(*session, nullptr, log);
  // The rows of the first run are deleted so the second run loads into an empty table.
  Exec("delete from `" + Table->Name() + "`");
  const test::TRunResult run = Run(*session, nullptr, log);
  // 13 lines are the earlier line plus six lines for each of the two runs.
  ASSERT_GE(run.Log.size(), 13u);
  EXPECT_EQ(run.Log[0], "an earlier job");
  EXPECT_EQ(std::count(run.Log.begin(), run.Log.end(), "Start Convert"), 2);
  EXPECT_EQ(run.Log.back(), "End Convert");
}

TEST_F(SessionExecutorTest, ADestinationThatTakesNoRowsRunsNoRowLoopAndSucceeds) {
  auto session = FileSession(GoodFile("orders.csv", 1));
  // With "Struct Only" the destination takes no rows, so the protocol has no source, table or
  // row-count lines.
  DestOf(*session).TableOptions().LoadType = "Struct Only";
  const test::TRunResult run = Run(*session);
  ASSERT_TRUE(run.Executed);
  EXPECT_THAT(run.Log, ElementsAre("Start Convert", "Total Convert Records: 0", "End Convert"));
  ASSERT_EQ(run.Outcomes.size(), 1u);
  EXPECT_EQ(run.Outcomes[0].Result, "Success");
  EXPECT_EQ(Count(), "0");
}

TEST_F(SessionExecutorTest, FolderRunWhoseSecondFileCannotBeOpenedListsItsPathAsFailed) {
  const std::string folder = Dir.Path() + "/in";
  fs::create_directories(folder);
  GoodFile("in/a.csv", 1);
  GoodFile("in/b.csv", 11);
  GoodFile("in/c.csv", 21);
  auto session = FolderSession(folder);
  ASSERT_EQ(session->ItemCount(), 3);
  // The second file in scan order becomes a folder of the same name: it cannot be opened as a file.
  const std::string second = ItemPath(*session, 1);
  fs::remove(second);
  fs::create_directories(second);

  // A file that cannot be opened fails only its own item; the third file still loads, giving 6
  // rows from two files of 3.
  const test::TRunResult run = Run(*session);
  ASSERT_TRUE(run.Executed);
  ASSERT_EQ(run.Outcomes.size(), 3u);
  EXPECT_EQ(run.Outcomes[0].Result, "Success");
  EXPECT_EQ(run.Outcomes[1].Result, "Failed");
  EXPECT_EQ(run.Outcomes[1].Name, second);
  EXPECT_EQ(run.Outcomes[2].Result, "Success");
  EXPECT_EQ(run.TotalConverted, 6);
  EXPECT_EQ(Count(), "6");
  // At most the last 8 lines are taken; min keeps the start iterator from moving before begin when
  // the log is shorter.
  const std::vector<std::string> tail(run.Log.end() - std::min<std::size_t>(run.Log.size(), 8), run.Log.end());
  EXPECT_THAT(tail, ElementsAre("Total Convert Records: 6", "End Convert", "Total 3 files", "Converted 3 files",
                                "Succeeded 2 files", "Failed (partly) 1 files", "Failed (partly) files:", second));
  EXPECT_THAT(run.Log, Contains("Convert Failed"));
  EXPECT_THAT(run.Log, Contains("ConvertSessionExecutor.Convert ConvertSession.ConfigOne(1) Exception"));
  EXPECT_THAT(run.Log, Contains("Can not find file: " + second));
}

// Stop during the second of five files: it ends "Partly", and the same executor runs again from
// the start.
void SessionExecutorTest::StopDuringTheSecondOfFiveFiles(const test::TSessionSpec& spec) {
  const std::string folder = Dir.Path() + "/in";
  fs::create_directories(folder);
  // Files f0 to f4 get ids 1–3, 11–13, 21–23, 31–33 and 41–43. Distinct ids matter for the Upsert
  // variant keyed on id, where a repeated id would update a row instead of adding one and spoil
  // the count of 15.
  for (int f = 0; f < 5; ++f) GoodFile("in/f" + std::to_string(f) + ".csv", 10 * f + 1);
  auto session = FolderSession(folder, spec);
  ASSERT_EQ(session->ItemCount(), 5);
  const std::string second = ItemPath(*session, 1);

  // The executor lives outside Run so the pump can call its Stop and the same instance can run the
  // session a second time.
  TConvertSessionExecutor executor;
  bool stopAsked = false;
  {
    // The Stop button, pressed while the first row of the second file is being loaded.
    test::TCallbackPump pump([&](int) {
      // The flag makes Stop fire once, at the first callback after the source switches to the
      // second file.
      if (!stopAsked && SourceOf(*session).GetFile() == second) {
        stopAsked = true;
        executor.Stop();
      }
    });
    // The pump lives only inside these braces, so the second run below has no stop hook.
    const test::TRunResult run = Run(*session, &executor);
    ASSERT_TRUE(stopAsked);
    ASSERT_TRUE(run.Executed);
    ASSERT_EQ(run.Outcomes.size(), 2u);
    EXPECT_EQ(run.Outcomes[0].Result, "Success");
    EXPECT_EQ(run.Outcomes[0].ConvertedRows, 3);
    EXPECT_EQ(run.Outcomes[1].Name, second);
    EXPECT_EQ(run.Outcomes[1].Result, "Partly");
    // Stop rolls back the open transaction: the row being loaded is not counted, and the rows
    // committed before the stop stay loaded, exactly the rows counted.
    EXPECT_EQ(run.Outcomes[1].ConvertedRows, 0);
    EXPECT_EQ(run.TotalConverted, 3);
    EXPECT_EQ(Count(), "3");
    EXPECT_THAT(run.Log, Contains("Stopped"));
    const std::vector<std::string> tail(run.Log.end() - std::min<std::size_t>(run.Log.size(), 8), run.Log.end());
    // The stopped file counts as converted but failed partly; the three files after it are not
    // converted at all.
    EXPECT_THAT(tail, ElementsAre("Total Convert Records: 3", "End Convert", "Total 5 files", "Converted 2 files",
                                  "Succeeded 1 files", "Failed (partly) 1 files", "Failed (partly) files:", second));
  }

  // The table is emptied so the count of 15 comes from the second run alone.
  Exec("delete from `" + Table->Name() + "`");
  // The stop from the first run does not carry into this run on the same executor: all five files
  // load in full.
  const test::TRunResult again = Run(*session, &executor);
  ASSERT_TRUE(again.Executed);
  ASSERT_EQ(again.Outcomes.size(), 5u);
  for (const auto& outcome : again.Outcomes) {
    SCOPED_TRACE(outcome.Name);
    EXPECT_EQ(outcome.Result, "Success");
    EXPECT_EQ(outcome.ConvertedRows, 3);
  }
  EXPECT_EQ(Count(), "15");
  EXPECT_THAT(again.Log, Not(Contains("Stopped")));
  // When no file failed, the summary ends at "Failed (partly) 0 files", with no list of failed
  // files after it, so only 6 lines are compared.
  const std::vector<std::string> tail(again.Log.end() - std::min<std::size_t>(again.Log.size(), 6), again.Log.end());
  EXPECT_THAT(tail, ElementsAre("Total Convert Records: 15", "End Convert", "Total 5 files", "Converted 5 files",
                                "Succeeded 5 files", "Failed (partly) 0 files"));
}

TEST_F(SessionExecutorTest, StopDuringAnItemEndsItPartlyAndTheNextRunStartsNormallyWithBatches) {
  // The default spec loads in batches, as this test's name says.
  StopDuringTheSecondOfFiveFiles({});
}

TEST_F(SessionExecutorTest, StopDuringAnItemEndsItPartlyAndTheNextRunStartsNormallyRowByRow) {
  test::TSessionSpec spec;
  // Upsert keyed on id makes the same scenario load row by row, according to this test's name.
  spec.LoadType = "Upsert";
  spec.UpdateKey = "id";
  StopDuringTheSecondOfFiveFiles(spec);
}

TEST_F(SessionExecutorTest, MoveFilesMovesOnlyTheFilesImportedWithSuccess) {
  const std::string folder = Dir.Path() + "/in";
  const std::string done = Dir.Path() + "/done";
  fs::create_directories(folder);
  fs::create_directories(done);
  GoodFile("in/a.csv", 1);
  // The second row of b.csv has a name too long for its column, so b.csv loads 1 of 2 rows and
  // ends "Partly"; 3+1+3 gives the count of 7.
  Dir.Write("in/b.csv", std::string(test::kImportHeader) + "11,ok,1,01/01/2026\n12,much too long,1,01/01/2026\n");
  GoodFile("in/c.csv", 21);
  test::TSessionSpec spec;
  spec.MoveFiles = true;
  spec.MoveToFolder = done;
  auto session = FolderSession(folder, spec);

  const test::TRunResult run = Run(*session);
  ASSERT_TRUE(run.Executed);
  ASSERT_EQ(run.Outcomes.size(), 3u);
  for (const auto& outcome : run.Outcomes) {
    SCOPED_TRACE(outcome.Name);
    const std::string name = fs::path(outcome.Name).filename().string();
    EXPECT_EQ(outcome.Result, name == "b.csv" ? "Partly" : "Success");
    EXPECT_EQ(fs::exists(folder + "/" + name), name == "b.csv");
    // Only files that end in "Success" are moved; the partly loaded file stays in the source
    // folder.
    EXPECT_EQ(fs::exists(done + "/" + name), name != "b.csv");
  }
  EXPECT_EQ(Count(), "7");
  // The bad-record file is written beside its source as b_bad.txt, with a quoted header followed
  // by the refused row.
  EXPECT_THAT(BadLines(folder + "/b_bad.txt"),
              ElementsAre("\"id\",\"name\",\"amount\",\"day\"", Quoted({"12", "much too long", "1", "01/01/2026"})));
}

}  // namespace
}  // namespace corvina
