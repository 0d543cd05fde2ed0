// Every load type from a file, a folder and a URL into the test server, through saved session
// files: the table, the counters, the job log and the bad-record files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ImportFixture.h"
#include "base/Log.h"

namespace corvina {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAreArray;

namespace fs = std::filesystem;

enum class TSourceKind { File, Folder, Url };

// The rows every case reads, split over two files for a folder; 9 has a name too long for its
// column, 5 a day that does not exist. The table holds 1 and 9 before the run.
const std::vector<std::vector<std::string>> kRowsA = {
    {"1", "new", "1,234.50", "03/01/2026"}, {"2", "two", "2.5", "15/01/2026"}, {"3", "three", "", "28/02/2026"}};
const std::vector<std::vector<std::string>> kRowsB = {{"9", "waytoolongname", "1", "01/01/2026"},
                                                      {"5", "five", "5", "30/02/2026"}};
constexpr const char* kBefore = "1|old|NULL|NULL;9|keep|NULL|NULL";

struct TCase {
  const char* name;
  const char* loadType;
  TSourceKind kind;
  // The table afterwards, the rows loaded, and the ids of the rejected rows per file ("a", "b").
  const char* table;
  int loaded;
  std::map<std::string, std::vector<std::string>> rejected;
};

constexpr const char* kAppended = "1|old|NULL|NULL;2|two|2.50|2026-01-15;3|three|NULL|2026-02-28;9|keep|NULL|NULL";
constexpr const char* kReplaced = "1|new|1234.50|2026-01-03;2|two|2.50|2026-01-15;3|three|NULL|2026-02-28";
constexpr const char* kUpdated = "1|new|1234.50|2026-01-03;9|keep|NULL|NULL";
constexpr const char* kUpserted =
    "1|new|1234.50|2026-01-03;2|two|2.50|2026-01-15;3|three|NULL|2026-02-28;9|keep|NULL|NULL";

std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  const std::pair<const char*, TSourceKind> kinds[] = {
      {"File", TSourceKind::File}, {"Folder", TSourceKind::Folder}, {"Url", TSourceKind::Url}};
  for (const auto& [kindName, kind] : kinds) {
    (void)kindName;
    // A duplicate key is a write error for "Append" only.
    cases.push_back({"", "Append", kind, kAppended, 2, {{"a", {"1"}}, {"b", {"9", "5"}}}});
    cases.push_back({"", "Replace", kind, kReplaced, 3, {{"b", {"9", "5"}}}});
    // An update whose key matches no row changes nothing and is no error: 2, 3 and 5 count as
    // loaded, and the day of 5 is never looked at.
    cases.push_back({"", "Update", kind, kUpdated, 4, {{"b", {"9"}}}});
    cases.push_back({"", "Upsert", kind, kUpserted, 3, {{"b", {"9", "5"}}}});
  }
  return cases;
}

void PrintTo(const TCase& c, std::ostream* os) { *os << c.loadType << " " << static_cast<int>(c.kind); }

std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
  static const char* kinds[] = {"File", "Folder", "Url"};
  return std::string(info.param.loadType) + "_" + kinds[static_cast<int>(info.param.kind)];
}

std::string Csv(const std::vector<std::vector<std::string>>& rows) {
  std::string text = test::kImportHeader;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      const bool quote = row[i].find(',') != std::string::npos;
      text += (i > 0 ? "," : "") + (quote ? "\"" + row[i] + "\"" : row[i]);
    }
    text += "\n";
  }
  return text;
}

const std::vector<std::string>& RowOf(const std::string& id) {
  for (const auto* rows : {&kRowsA, &kRowsB}) {
    for (const auto& row : *rows) {
      if (row[0] == id) return row;
    }
  }
  throw std::logic_error("no row " + id);
}

// Collects what the "cmdline" logger writes while it lives (the job log of the command line).
class TCmdlineLog {
 public:
  TCmdlineLog() { TLog::GetLogger("cmdline").AddAppender(&FAppender); }
  ~TCmdlineLog() { TLog::GetLogger("cmdline").RemoveAppender(&FAppender); }
  TCmdlineLog(const TCmdlineLog&) = delete;
  TCmdlineLog& operator=(const TCmdlineLog&) = delete;
  std::string Text() const { return FAppender.GetText(); }

 private:
  TMemoryLogAppender FAppender;
};

class ImportEndToEndTest : public test::ImportFixture, public ::testing::WithParamInterface<TCase> {
 protected:
  void TearDown() override {
    if (!FServed.empty()) fs::remove(FServed);
  }

  // The rows as the source kind offers them; returns the file of each part ("a", "b").
  std::map<std::string, std::string> WriteSource(TSourceKind kind) {
    if (kind == TSourceKind::Folder) {
      fs::create_directories(Dir.File("in"));
      return {{"a", Dir.Write("in/a.csv", Csv(kRowsA))}, {"b", Dir.Write("in/b.csv", Csv(kRowsB))}};
    }
    std::vector<std::vector<std::string>> all = kRowsA;
    all.insert(all.end(), kRowsB.begin(), kRowsB.end());
    if (kind == TSourceKind::File) {
      const std::string file = Dir.Write("data.csv", Csv(all));
      return {{"a", file}, {"b", file}};
    }
    EXPECT_TRUE(test::LoadHttpServers(FHttp));
    FServedName = "e2e_" + std::to_string(::getpid()) + "_" + Table->Name() + ".csv";
    FServed = FHttp.Root + "/" + FServedName;
    std::ofstream(FServed, std::ios::binary) << Csv(all);
    fs::create_directories(Dir.File("dl"));
    const std::string target = Dir.File("dl/data.csv");
    return {{"a", target}, {"b", target}};
  }

  std::unique_ptr<TConvertSession> Session(TSourceKind kind, const std::map<std::string, std::string>& files,
                                           const test::TSessionSpec& spec) {
    switch (kind) {
      case TSourceKind::File:
        return FileSession(files.at("a"), spec);
      case TSourceKind::Folder:
        return FolderSession(Dir.File("in"), spec);
      case TSourceKind::Url:
        return UrlSession(FHttp.Http + "/" + FServedName, files.at("a"), spec);
    }
    return nullptr;
  }

  static std::string BadFileOf(const std::string& source) {
    return source.substr(0, source.size() - std::string(".csv").size()) + "_bad.txt";
  }

  test::THttpServers FHttp;
  std::string FServedName;
  std::string FServed;
};

TEST_P(ImportEndToEndTest, LoadsTheRowsAndAccountsForEveryOther) {
  const TCase& c = GetParam();
  Exec("insert into `" + Table->Name() + "` (id, name) values (1, 'old'), (9, 'keep')");
  ASSERT_EQ(TableRows(), kBefore);
  const auto files = WriteSource(c.kind);
  test::TSessionSpec spec;
  spec.LoadType = c.loadType;
  if (spec.LoadType == "Update" || spec.LoadType == "Upsert") spec.UpdateKey = "id";

  TCmdlineLog cmdline;
  auto session = Session(c.kind, files, spec);
  const test::TRunResult run = Run(*session);
  ASSERT_TRUE(run.Executed);

  // The table.
  EXPECT_EQ(TableRows(), c.table);

  // The counters: every row read is loaded or counted as an error.
  int converted = 0;
  int errors = 0;
  for (const auto& outcome : run.Outcomes) {
    converted += outcome.ConvertedRows;
    errors += outcome.ErrorRows;
  }
  int rejected = 0;
  for (const auto& [part, ids] : c.rejected) rejected += static_cast<int>(ids.size());
  EXPECT_EQ(converted, c.loaded);
  EXPECT_EQ(run.TotalConverted, c.loaded);
  EXPECT_EQ(errors, rejected);
  EXPECT_EQ(converted + errors, static_cast<int>(kRowsA.size() + kRowsB.size()));

  // The bad-record files: every rejected row, as the source had it, next to its source.
  std::map<std::string, std::vector<std::string>> expectedBad;
  for (const auto& [part, ids] : c.rejected) {
    auto& lines = expectedBad[BadFileOf(files.at(part))];
    for (const auto& id : ids) lines.push_back(Quoted(RowOf(id)));
  }
  for (const auto& [path, lines] : expectedBad) {
    SCOPED_TRACE(path);
    const std::vector<std::string> bad = BadLines(path);
    ASSERT_FALSE(bad.empty());
    EXPECT_EQ(bad.front(), "\"id\",\"name\",\"amount\",\"day\"");
    EXPECT_THAT(std::vector<std::string>(bad.begin() + 1, bad.end()), UnorderedElementsAreArray(lines));
  }
  for (const auto& [part, file] : files) {
    if (expectedBad.count(BadFileOf(file)) == 0) {
      EXPECT_FALSE(fs::exists(BadFileOf(file))) << BadFileOf(file);
    }
  }

  // The results per item, and the job log.
  ASSERT_FALSE(run.Log.empty());
  EXPECT_EQ(run.Log.front(), "Start Convert");
  const auto endLine = std::find(run.Log.begin(), run.Log.end(), "End Convert");
  ASSERT_NE(endLine, run.Log.end());
  ASSERT_NE(endLine, run.Log.begin());
  EXPECT_EQ(*(endLine - 1), "Total Convert Records: " + std::to_string(c.loaded));
  std::vector<std::string> failedNames;
  for (const auto& outcome : run.Outcomes) {
    SCOPED_TRACE(outcome.Name);
    const std::string part = c.kind == TSourceKind::Folder ? fs::path(outcome.Name).stem().string() : "a";
    int itemErrors = 0;
    for (const auto& [rejectedPart, ids] : c.rejected) {
      if (c.kind != TSourceKind::Folder || rejectedPart == part) itemErrors += static_cast<int>(ids.size());
    }
    EXPECT_EQ(outcome.ErrorRows, itemErrors);
    EXPECT_EQ(outcome.Result, itemErrors > 0 ? "Partly" : "Success");
    if (itemErrors > 0) failedNames.push_back(outcome.Name);
    std::string itemEnd = std::to_string(outcome.ConvertedRows) + " records    Elapsed: <t>";
    if (itemErrors > 0) itemEnd += ".  " + std::to_string(itemErrors) + " rows can not convert.";
    EXPECT_THAT(run.Log, Contains(itemEnd));
    EXPECT_THAT(run.Log, Contains("From File: " + files.at(part)));
    if (itemErrors > 0) {
      EXPECT_THAT(run.Log, Contains(AllOf(StartsWith("On record index "),
                                          EndsWith(", Please see the Bad File: " + BadFileOf(files.at(part)) + "."))));
    }
  }
  EXPECT_THAT(run.Log, Contains("To Table: `" + Db.Schema + "`.`" + Table->Name() + "`"));
  if (c.kind == TSourceKind::Folder) {
    ASSERT_EQ(run.Outcomes.size(), 2u);
    const int f = static_cast<int>(failedNames.size());
    std::vector<std::string> expectedTail = {
        "Total 2 files", "Converted 2 files", "Succeeded " + std::to_string(2 - f) + " files",
        "Failed (partly) " + std::to_string(f) + " files", "Failed (partly) files:"};
    expectedTail.insert(expectedTail.end(), failedNames.begin(), failedNames.end());
    EXPECT_THAT(std::vector<std::string>(endLine + 1, run.Log.end()), ElementsAreArray(expectedTail));
  } else {
    EXPECT_EQ(endLine + 1, run.Log.end());
    ASSERT_EQ(run.Outcomes.size(), 1u);
    EXPECT_EQ(run.Outcomes[0].Name, c.kind == TSourceKind::Url ? FHttp.Http + "/" + FServedName : files.at("a"));
  }
  // Every rejected row is named in the job log by its value.
  for (const auto& [part, ids] : c.rejected) {
    for (const auto& id : ids) {
      const std::string value = id == "9" ? "waytoolongname" : id == "5" ? "30/02/2026" : "Duplicate entry '1'";
      EXPECT_THAT(run.Log, Contains(HasSubstr(value))) << "row " << id;
    }
  }
  if (c.kind == TSourceKind::Url) {
    EXPECT_THAT(cmdline.Text(), AllOf(HasSubstr("Start download"), HasSubstr("From " + FHttp.Http + "/" + FServedName),
                                      HasSubstr("To " + files.at("a")), HasSubstr("End download")));
  }
}

INSTANTIATE_TEST_SUITE_P(LoadTypesAndSources, ImportEndToEndTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace corvina
