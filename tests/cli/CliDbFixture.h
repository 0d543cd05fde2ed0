#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "db/DbTestSupport.h"
#include "support/TempDir.h"
#include "support/TestDb.h"

namespace corvina::test {

// The built program against the test server: a table of the test schema per test, session
// files written into the test's folder, the logon given as arguments or as a [TargetDB] section.
class CliDbFixture : public ::testing::Test {
 protected:
  static constexpr const char* kColumns =
      "order_id INT PRIMARY KEY, order_date DATE NOT NULL, customer VARCHAR(80) NOT NULL, "
      "amount DECIMAL(12,2) NULL, note VARCHAR(200) NULL";
  static constexpr const char* kFields =
      "order_id#int##|order_date#date#dd/mm/yyyy#|customer#varchar(80)##|amount#decimal(12,2)##N/A|"
      "note#varchar(200)##";

  void SetUp() override {
    ASSERT_TRUE(LoadTestDbSettings(Db));
    ASSERT_TRUE(ConfigureTestConnection(Connection));
    Connection.Connect();
    Table = std::make_unique<TScopedTable>(Connection, "cli", kColumns);
  }

  // "server=", "port=", "username=", "database=" of the test server (the password goes through
  // MYSQL_PWD, see PasswordEnv).
  std::vector<std::string> LogonArgs() const {
    return {"server=" + Db.Host, "port=" + std::to_string(Db.Port), "username=" + Db.User, "database=" + Db.Schema};
  }
  TEnvironment PasswordEnv() const { return {{"MYSQL_PWD", Db.Password}}; }
  // The arguments followed by LogonArgs.
  std::vector<std::string> WithLogon(std::vector<std::string> args) const {
    const std::vector<std::string> logon = LogonArgs();
    args.insert(args.end(), logon.begin(), logon.end());
    return args;
  }

  std::string TargetDBSection() const {
    return "[TargetDB]\r\nServer=" + Db.Host + "\r\nPort=" + std::to_string(Db.Port) + "\r\nUsername=" + Db.User +
           "\r\nPassword=" + Db.Password + "\r\nPasswordEncrypted=0\r\nDatabase=" + Db.Schema + "\r\nUseSSH=0\r\n";
  }

  // The [Load] section of a 1-to-1 session of a comma-separated file with a header.
  std::string FileSessionLoad(const std::string& dataFile, const std::string& table, int loadType = 0) const {
    return "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + dataFile +
           "\r\nSourceEncodingName=Auto Detect\r\nTxtStartRow=1\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\n"
           "SourceHeader=-1\r\nSourceMultiLine=-1\r\nSourceColumnCount=5\r\nDestSchema=" +
           Db.Schema + "\r\nDestTable=" + table + "\r\nLoadType=" + std::to_string(loadType) +
           "\r\nDestFields=" + kFields + "\r\nErrorsToAllow=50\r\n";
  }

  // The [Load] section of an N-to-1 session over the *.csv files of a folder.
  std::string FolderSessionLoad(const std::string& folder, const std::string& table) const {
    return "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nDataFolder=" + folder +
           "\r\nFilter=*.csv\r\nRecursive=0\r\nSourceEncodingName=Auto Detect\r\nSourceDelimiter=,\r\n"
           "SourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestSchema=" +
           Db.Schema + "\r\nDestTable=" + table + "\r\nLoadType=0\r\nDestFields=" + kFields +
           "\r\nErrorsToAllow=50\r\n";
  }

  // Four rows, one of which has a date that does not exist.
  std::string OrdersFile(const std::string& name = "orders.csv") const {
    return Dir.Write(name,
                     "order_id,order_date,customer,amount,note\n"
                     "1,03/01/2026,\"Müller & Söhne\",99.90,\"Rush, before noon\"\n"
                     "2,15/01/2026,Acme,\"1,234.50\",\n"
                     "3,29/02/2026,Zeta,45.00,Date does not exist\n"
                     "4,28/02/2026,\"O'Brien \"\"The Builder\"\"\",N/A,\"two\nlines\"\n");
  }

  std::string Count() { return Scalar(Connection, "select count(*) from `" + Table->Name() + "`"); }

  // A session run, its job log and the item's counts from it ("N records", "M rows can not").
  struct TLoggedRun {
    TCliRun Cli;
    std::string Log;
    std::string Loaded;
    std::string Rejected;
  };
  // Runs the [Load] section with the test server's [TargetDB], as name.ldr logging to name.log.
  TLoggedRun RunLogged(const std::string& name, const std::string& load, const std::vector<std::string>& args = {}) {
    const std::string log = Dir.File(name + ".log");
    std::vector<std::string> all{"session=" + Dir.Write(name + ".ldr", load + TargetDBSection()), "logfile=" + log};
    all.insert(all.end(), args.begin(), args.end());
    TLoggedRun run{RunCli(all, Dir.Path()), {}, {}, {}};
    run.Log = TempDir::Read(log);
    std::smatch counts;
    if (std::regex_search(run.Log, counts, std::regex("(\\d+) records    Elapsed: [^\\r\\n]*?(\\d+) rows can not"))) {
      run.Loaded = counts[1].str();
      run.Rejected = counts[2].str();
    }
    return run;
  }

  TempDir Dir;
  TestDbSettings Db;
  TUniConnection Connection;
  std::unique_ptr<TScopedTable> Table;
  std::string Log = Dir.File("job.log");
};

}  // namespace corvina::test
