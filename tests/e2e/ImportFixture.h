#pragma once

// Imports as a user runs them: text files written by the test, a session filled in code, saved
// to its session file, loaded back by the session object factory and run by the session executor
// into a table of the test server, with the job log written by the log outputer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "db/DbTestSupport.h"
#include "engine/Outputer.h"
#include "model/ConvertOptions.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/FolderChoiceOptions.h"
#include "model/SourceSetOptions.h"
#include "model/TableDestOptions.h"
#include "model/TxtSourceOptions.h"
#include "platform/EventPump.h"
#include "run/SessionExecutor.h"
#include "support/TempDir.h"
#include "support/TestHttp.h"

namespace corvina::test {

// Calls a function after every row of the row loop, as the window system would serve a click.
class TCallbackPump final : public TEventPump {
 public:
  explicit TCallbackPump(std::function<void(int call)> onCall) : FOnCall(std::move(onCall)) {
    SetCurrentEventPump(this);
  }
  ~TCallbackPump() override { SetCurrentEventPump(nullptr); }
  TCallbackPump(const TCallbackPump&) = delete;
  TCallbackPump& operator=(const TCallbackPump&) = delete;
  void ProcessMessages() override { FOnCall(++FCalls); }

 private:
  std::function<void(int)> FOnCall;
  int FCalls = 0;
};

// What a run left behind, besides the table and the bad-record files.
struct TRunResult {
  bool Executed = false;
  std::vector<TItemOutcome> Outcomes;
  std::int32_t TotalConverted = 0;
  // The job log, one entry per written line (a line may hold CR LF), time stamps removed and
  // elapsed times replaced by "<t>".
  std::vector<std::string> Log;
};

// What the session is to do, besides its source.
struct TSessionSpec {
  std::string LoadType = "Append";
  std::string UpdateKey;
  std::int32_t ErrorsToAllow = 0;
  bool MoveFiles = false;
  std::string MoveToFolder;
};

// The table every import goes into; amounts are written with thousands separators and days as
// dd/mm/yyyy in the files.
inline constexpr const char* kImportColumns =
    "id INT NOT NULL PRIMARY KEY, name VARCHAR(8) NULL, amount DECIMAL(10,2) NULL, day DATE NULL";
inline constexpr const char* kImportHeader = "id,name,amount,day\n";

class ImportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStartupClasses();
    ASSERT_TRUE(LoadTestDbSettings(Db));
    ASSERT_TRUE(ConfigureTestConnection(Connection));
    Connection.Connect();
    ASSERT_TRUE(ConfigureTestConnection(Observer));
    Observer.Connect();
    // Rows or a table left locked by an unfinished import fail a test quickly instead of hanging it.
    Observer.ExecSQL("set session lock_wait_timeout = 10, innodb_lock_wait_timeout = 10");
    Table = std::make_unique<TScopedTable>(Observer, "e2e", kImportColumns);
  }

  void Exec(const std::string& sql) { Observer.ExecSQL(sql); }

  // Every row of the table as "id|name|amount|day" ordered by id, joined by ";", as another
  // session of the server sees it (so only what was committed).
  std::string TableRows() {
    return Scalar(Observer,
                  "select ifnull(group_concat(concat_ws('|', id, ifnull(name, 'NULL'), ifnull(amount, 'NULL'), "
                  "ifnull(day, 'NULL')) order by id separator ';'), '') from `" +
                      Table->Name() + "`");
  }

  std::unique_ptr<TConvertSession> FileSession(const std::string& dataFile, const TSessionSpec& spec = {}) {
    auto session = Factory.CreateSession(TConvertTypeOptions::CreateFromConvertType("TxtToTable"));
    SourceOf(*session).SetFile(dataFile);
    return SaveAndLoad(*session, spec, "ldr");
  }

  // A one-file session whose file is downloaded from the URL when the session file is loaded.
  std::unique_ptr<TConvertSession> UrlSession(const std::string& url, const std::string& target,
                                              const TSessionSpec& spec = {}) {
    auto session = Factory.CreateSession(TConvertTypeOptions::CreateFromConvertType("TxtToTable"));
    SourceOf(*session).SetFile(target);
    SourceOf(*session).SourceUrl = url;
    return SaveAndLoad(*session, spec, "ldr");
  }

  std::unique_ptr<TConvertSession> FolderSession(const std::string& folder, const TSessionSpec& spec = {}) {
    auto session = Factory.CreateSession(TConvertTypeOptions::CreateFromConvertType("TxtSetToTable"));
    auto& choice = dynamic_cast<TFolderChoiceOptions&>(
        dynamic_cast<TNItemSourceSetOptions&>(session->SourceSetOptions()).ChoiceOptions());
    choice.DataFolder = folder;
    choice.Filter = "*.csv";
    choice.MoveFiles = spec.MoveFiles;
    choice.MoveToFolder = spec.MoveToFolder;
    return SaveAndLoad(*session, spec, "ldm");
  }

  static TTxtSourceOptions& SourceOf(TConvertSession& session) {
    return dynamic_cast<TTxtSourceOptions&>(session.SourceSetOptions().SourceOptions());
  }
  static TTableDestOptions& DestOf(TConvertSession& session) {
    return dynamic_cast<TTableDestOptions&>(session.DestSetOptions().DestOptions());
  }

  // Runs the session with a job log of its own (or the one given); the executor may be kept for
  // a second run.
  TRunResult Run(TConvertSession& session, TConvertSessionExecutor* executor = nullptr, std::string logFile = {}) {
    if (logFile.empty()) logFile = Dir.File("run" + std::to_string(++FRuns) + ".log");
    auto& outputer = FOutputers.emplace_back(std::make_unique<TLogConvertOutputer>());
    outputer->SetLogFileName(logFile);
    TConvertSessionExecutor own;
    TConvertSessionExecutor& ex = executor != nullptr ? *executor : own;
    ex.SetSession(&session);
    ex.SetOutputer(outputer.get());
    TRunResult result;
    result.Executed = ex.Execute();
    result.Outcomes = ex.Outcomes();
    result.TotalConverted = ex.TotalConverted();
    result.Log = LogEntries(logFile);
    return result;
  }

  static std::vector<std::string> LogEntries(const std::string& logFile) {
    std::vector<std::string> entries;
    if (!std::filesystem::exists(logFile)) return entries;
    const std::string text = TempDir::Read(logFile);
    static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )");
    static const std::regex elapsed(R"(Elapsed: \d\d:\d\d:\d\d\.\d{3})");
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n[", start);
      end = end == std::string::npos ? text.size() : end + 2;
      std::string entry = text.substr(start, end - start);
      if (entry.size() >= 2 && entry.compare(entry.size() - 2, 2, "\r\n") == 0) entry.resize(entry.size() - 2);
      entry = std::regex_replace(entry, stamp, "", std::regex_constants::format_first_only);
      entries.push_back(std::regex_replace(entry, elapsed, "Elapsed: <t>"));
      start = end;
    }
    return entries;
  }

  // The lines of a bad-record file after its byte-order mark; none when there is no file.
  static std::vector<std::string> BadLines(const std::string& path) {
    std::vector<std::string> lines;
    if (!std::filesystem::exists(path)) return lines;
    std::string text = TempDir::Read(path);
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << path << " starts without its UTF-8 mark";
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(text.substr(start));
        break;
      }
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // A source row as the bad-record file keeps it: every value quoted, the source's delimiter.
  static std::string Quoted(const std::vector<std::string>& values) {
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) line += ",";
      line += "\"" + values[i] + "\"";
    }
    return line;
  }

  TempDir Dir;
  TestDbSettings Db;
  TUniConnection Connection;  // the import's
  TUniConnection Observer;    // looks at the table from outside
  std::unique_ptr<TScopedTable> Table;
  TPelloraSessionObjectFactory Factory;

 private:
  std::unique_ptr<TConvertSession> SaveAndLoad(TConvertSession& session, const TSessionSpec& spec,
                                               const std::string& extension) {
    TTxtSourceOptions& source = SourceOf(session);
    source.ParseOptions().EncodingName = "Auto Detect";
    source.ParseOptions().StartRow = 1;
    source.ParseOptions().Delimiter = u',';
    source.ParseOptions().QuotedBy = u'"';
    source.ParseOptions().Header = true;
    TTableDestOptions& dest = DestOf(session);
    dest.SchemaOptions().DestSchema = Db.Schema;
    dest.TableOptions().DestTable = Table->Name();
    dest.TableOptions().LoadType = spec.LoadType;
    dest.TableOptions().UpdateKey = spec.UpdateKey;
    dest.MappedFields = {"id", "name", "amount", "day"};
    dest.DateFormats.Set("day", "dd/mm/yyyy");
    session.RowsSelectOptions().LoadRowsType = "All";
    session.MiscOptions().ErrorsToAllow = spec.ErrorsToAllow;
    const std::string file = Dir.File("import" + std::to_string(++FSessions) + "." + extension);
    session.SaveToFile(file);
    auto loaded = Factory.LoadSession(file);
    DestOf(*loaded).SetDestConnection(&Connection);
    return loaded;
  }

  int FRuns = 0;
  int FSessions = 0;
  std::deque<std::unique_ptr<TLogConvertOutputer>> FOutputers;
};

}  // namespace corvina::test
