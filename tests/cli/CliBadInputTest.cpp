// Files and arguments as users really write them, through the built program: each gives a
// clear message and the right exit status, never a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CliDbFixture.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;

// Widens each byte to two, with a zero high byte, after the FF FE byte-order mark. The result is
// UTF-16LE text only when the input is ASCII; "Ab" becomes FF FE 41 00 62 00.
std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (const char c : ascii) out += std::string{c, '\0'};
  return out;
}

class CliBadInputTest : public test::CliDbFixture {
 protected:
  // Two valid rows under a header that matches the field names of kFields, so every case that
  // succeeds expects 2 rows in the table.
  std::string GoodData(const std::string& name) {
    return Dir.Write(name, "order_id,order_date,customer,amount,note\n1,01/02/2026,A,1.5,\n2,02/02/2026,B,2,x\n");
  }
};

TEST_F(CliBadInputTest, EachGivesAClearMessageAndStatus) {
  const std::string table = Table->Name();
  // status is the expected exit status. stderrParts are substrings stderr must hold, and an empty
  // list means stderr must be empty. rowsLoaded is the table's count(*) as text after the run.
  // args is a function, so its files are written only when the row runs, after the table is
  // cleared.
  struct Row {
    const char* name;
    std::function<std::vector<std::string>()> args;
    int status;
    std::vector<std::string> stderrParts;
    const char* rowsLoaded;
  };
  // The empty and the binary session files fail before any row loads. The binary one is built with
  // an explicit length of 13, so its embedded zero bytes stay in the string.
  const std::vector<Row> rows = {
      {"empty session file",
       [&] { return WithLogon({"session=" + Dir.Write("empty.ldr", "")}); },
       1,
       {"[error]\tinvalid session file: " + Dir.File("empty.ldr") + ", it has no [Load] section.\n"},
       "0"},
      {"binary session file",
       [&] { return WithLogon({"session=" + Dir.Write("bin.ldr", std::string("\0\x01\x02\xff[Lo\0ad]\n\x80", 13))}); },
       1,
       {"invalid session file: " + Dir.File("bin.ldr")},
       "0"},
      {"missing Load section",
       [&] { return std::vector<std::string>{"session=" + Dir.Write("logon.ldr", TargetDBSection())}; },
       1,
       {"invalid session file: " + Dir.File("logon.ldr") + ", it has no [Load] section."},
       "0"},
      {"UTF-16LE session file with its own logon",
       [&] {
         // This session carries its own [TargetDB] section, so no logon arguments are added to it.
         return std::vector<std::string>{
             "session=" +
             Dir.Write("u16.ldr", Utf16Le(FileSessionLoad(GoodData("u16.csv"), table) + TargetDBSection()))};
       },
       0,
       {},
       "2"},
      {"written by hand with odd spacing and quotes",
       [&] {
         // The session keeps loading both rows despite blanks around the section name, keys and
         // values, and a double-quoted value with blanks outside its quotes. A tab before -1, a
         // single-quoted schema and CRLF endings don't stop it either.
         const std::string text = "  [Load]  \r\nConvertType = TxtToTable\r\n  SourceFile =   \"" +
                                  GoodData("hand.csv") +
                                  "\"  \r\nSourceDelimiter= ,\r\nSourceQuotedBy = \"\r\nSourceHeader=\t-1\r\n"
                                  "DestSchema='" +
                                  Db.Schema + "'\r\nDestTable = " + table + "\r\nDestFields=" + kFields + "\r\n";
         return WithLogon({"session=" + Dir.Write("hand.ldr", text)});
       },
       0,
       {},
       "2"},
      {"older key names",
       [&] {
         // The older names DataFile, Delimiter, QuotedBy, Header, Schema, Table and Fields must
         // load the same two rows as the current names.
         const std::string text = "[Load]\r\nConvertType=TxtToTable\r\nDataFile=" + GoodData("old.csv") +
                                  "\r\nDelimiter=,\r\nQuotedBy=\"\r\nHeader=1\r\nSchema=" + Db.Schema +
                                  "\r\nTable=" + table + "\r\nFields=" + kFields + "\r\n";
         return WithLogon({"session=" + Dir.Write("old.ldr", text)});
       },
       0,
       {},
       "2"},
      {"data file that does not exist",
       [&] { return WithLogon({"session=" + Dir.Write("gone.ldr", FileSessionLoad(Dir.File("gone.csv"), table))}); },
       1,
       {"[error]\tCan not find file: " + Dir.File("gone.csv") + "\n"},
       "0"},
      {"session file that does not exist",
       [&] { return WithLogon({"session=" + Dir.File("none.ldr")}); },
       1,
       {"[error]\tsession file: " + Dir.File("none.ldr") + " not exists.\n"},
       "0"},
      {"workspace with blank lines, a missing file and an upper-case extension",
       [&] {
         const std::string good = Dir.Write("ws-good.ldr", FileSessionLoad(GoodData("ws.csv"), table));
         const std::string upper = Dir.Write("ws-upper.LDR", FileSessionLoad(GoodData("ws2.csv"), table));
         // The list opens with a blank line and has another before the last entry. Only
         // ws-good.ldr loads its 2 rows. The expected errors cover an empty session name, the
         // missing file and the .LDR file, and these failures give status 1.
         return WithLogon({"workspace=" + Dir.Write("ws.txt", "\r\n" + Dir.File("missing.ldr") + "\r\n" + upper +
                                                                  "\r\n\r\n" + good + "\r\n")});
       },
       1,
       {"[error]\tsession file:  not exists.\n", "[error]\tsession file: " + Dir.File("missing.ldr") + " not exists.\n",
        "[error]\tinvalid session file: " + Dir.File("ws-upper.LDR") + "\n"},
       "2"},
      {"blanks, quotes and equals signs in values",
       [&] {
         const std::string data = GoodData("my \"odd\" dir=1/data file.csv");
         const std::string session = Dir.Write("my \"odd\" dir=1/a b=c.ldr", FileSessionLoad(data, table));
         // Both paths hold quotes, blanks and '=', and the session argument has blanks around its
         // name and value. The run needs those blanks dropped and the argument split at its first
         // '=' alone.
         return WithLogon({"  session  =  " + session + "  ", "logfile=" + Dir.File("my \"odd\" dir=1/job log.txt")});
       },
       0,
       {},
       "2"},
      {"load type out of range",
       [&] {
         return WithLogon({"session=" + Dir.Write("lt99.ldr", FileSessionLoad(GoodData("lt99.csv"), table, 99))});
       },
       1,
       {"[error]\tThe session file \"" + Dir.File("lt99.ldr") +
        "\" has an invalid value: LoadType=99 (a whole number from 0 to 3 is expected).\n"},
       "0"},
      {"load type that is no number",
       [&] {
         std::string load = FileSessionLoad(GoodData("ltabc.csv"), table);
         // 10 is the length of "LoadType=0", which FileSessionLoad writes with its default load
         // type of 0.
         load.replace(load.find("LoadType=0"), 10, "LoadType=abc");
         return WithLogon({"session=" + Dir.Write("ltabc.ldr", load)});
       },
       1,
       {"has an invalid value: LoadType=abc (a whole number from 0 to 3 is expected).\n"},
       "0"},
      {"connections beyond the range",
       [&] {
         // Appended after the [Load] keys, so the key falls inside that section.
         return WithLogon(
             {"session=" + Dir.Write("c17.ldr", FileSessionLoad(GoodData("c17.csv"), table) + "Connections=17\r\n")});
       },
       1,
       {"has an invalid value: Connections=17 (a whole number from 1 to 16 is expected).\n"},
       "0"},
      {"connections that is no number",
       [&] {
         return WithLogon({"session=" + Dir.Write("cabc.ldr", FileSessionLoad(GoodData("cabc.csv"), table) +
                                                                  "Connections=two\r\n")});
       },
       1,
       {"has an invalid value: Connections=two (a whole number from 1 to 16 is expected).\n"},
       "0"},
      {"connections argument of zero",
       [&] {
         // On the command line a bad value gets its own message, not the one used for a session
         // key.
         return WithLogon(
             {"session=" + Dir.Write("c0.ldr", FileSessionLoad(GoodData("c0.csv"), table)), "connections=0"});
       },
       1,
       {"connections=0 is not valid: a whole number from 1 to 16 is expected.\n"},
       "0"},
      {"connections argument over a valid session key",
       [&] {
         // A valid session key and a valid argument together still run and load both rows.
         return WithLogon(
             {"session=" + Dir.Write("c2.ldr", FileSessionLoad(GoodData("c2.csv"), table) + "Connections=2\r\n"),
              "connections=3"});
       },
       0,
       {},
       "2"},
      {"negative row window",
       [&] {
         // SkipRows goes with LoadRowsType=Part, and -5 is refused before any row loads.
         return WithLogon({"session=" + Dir.Write("skip.ldr", FileSessionLoad(GoodData("skip.csv"), table) +
                                                                  "LoadRowsType=Part\r\nSkipRows=-5\r\n")});
       },
       1,
       {"has an invalid value: SkipRows=-5 (a whole number from 0 to 2147483646 is expected).\n"},
       "0"},
      {"session file that does not exist, logon from it",
       [&] { return std::vector<std::string>{"session=" + Dir.File("missing.ldr")}; },
       1,
       {"[error]\tsession file: " + Dir.File("missing.ldr") + " not exists.\n"},
       "0"},
      {"mistyped job name",
       [&] { return WithLogon({"sesion=" + Dir.Write("typo.ldr", FileSessionLoad(GoodData("typo.csv"), table))}); },
       1,
       {"[warn]\tArgument \"sesion\" is ignored: the name is not known (see --help).\n",
        "[error]\tNo job given: name one of workspace=, session=, source_sql=, dest_sql=, sql=, sniff=, import= (see "
        "--help).\n"},
       "0"},
      {"log file in a folder that does not exist",
       [&] {
         // The missing folder refuses the job, so no row loads.
         return WithLogon({"session=" + Dir.Write("l.ldr", FileSessionLoad(GoodData("l.csv"), table)),
                           "logfile=" + Dir.File("no-such-folder/job.log")});
       },
       1,
       {"[error]\tCannot write log file \"" + Dir.File("no-such-folder/job.log") + "\": the folder \"" +
        Dir.File("no-such-folder") + "\" does not exist.\n"},
       "0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clearing the table first makes rowsLoaded count only this row's run.
    Connection.ExecSQL("delete from `" + table + "`");
    // row.args() runs here and writes the row's files; every row's run gets the password through
    // MYSQL_PWD.
    const test::TCliRun run = test::RunCli(row.args(), Dir.Path(), PasswordEnv());
    EXPECT_EQ(run.Status, row.status) << run.Stderr;
    if (row.stderrParts.empty()) {
      EXPECT_EQ(run.Stderr, "");
    }
    for (const std::string& part : row.stderrParts) EXPECT_THAT(run.Stderr, HasSubstr(part));
    EXPECT_EQ(Count(), row.rowsLoaded);
  }
}

}  // namespace
}  // namespace corvina
