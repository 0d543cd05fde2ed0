/*
 * Covers TCmdLineParams and MaskSqlPasswords. TCmdLineParams splits "name=value" arguments at the
 * first "=", matches names without case, trims blanks around values, and keeps the first of any
 * repeated name. Connection lookups match any argument whose name contains the asked word.
 * MaskSqlPasswords swaps each password literal in a statement or server message for eight
 * asterisks, keeping the keywords, quotes, prefixes and comments around it.
 */
#include "base/CmdLineParams.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

TEST(TCmdLineParams, NamesIgnoreCaseValuesAreTrimmedFirstWins) {
  // Trimming strips the leading blank and trailing " \t" but keeps the blank inside the path.
  // "logfile=a=b" splits at the first "=" only.
  const TCmdLineParams p({"SESSION= /data/my file.ldr \t", "session=/other.ldr", "logfile=a=b", "noequals",
                          "Mysql_Server=db1", "server=db2"});
  EXPECT_EQ(p.Value("session"), "/data/my file.ldr");
  EXPECT_EQ(p.Value("logfile"), "a=b");
  EXPECT_EQ(p.Value("noequals"), "");
  // Value gives "" for an argument with no "=", and Has still reports it absent.
  EXPECT_FALSE(p.Has("noequals"));
  // "Mysql_Server=db1" comes first and its name contains "server", so it answers for "server" and
  // the later "server=db2" is ignored.
  EXPECT_EQ(p.ConnectionValue("server"), "db1");
  EXPECT_EQ(p.ConnectionValue("database"), "");
}

TEST(TCmdLineParams, ConnectionParamsDetectedByNameContainingServerOrDatabase) {
  struct Row {
    const char* arg;
    bool expected;
  } rows[] = {{"target_server=x", true}, {"DATABASE=x", true}, {"mysql_database=", true},
              {"username=x", false},     {"server", false},    {"session=server.ldr", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arg);
    EXPECT_EQ(TCmdLineParams({row.arg}).HasConnectionParams(), row.expected);
  }
}

TEST(MaskSqlPasswords, HidesPasswordLiterals) {
  struct Row {
    const char* sql;
    const char* expected;
  } rows[] = {
      {"CREATE USER 'u'@'%' IDENTIFIED BY 'secret';", "CREATE USER 'u'@'%' IDENTIFIED BY '********';"},
      {"set password = PASSWORD('it''s');", "set password = PASSWORD('********');"},
      {"alter user x identified  by \"p\\\"w\" ;", "alter user x identified  by \"********\" ;"},
      {"select password from users", "select password from users"},
      {"IDENTIFIED BY 'unterminated", "IDENTIFIED BY '********"},
      // Every form of the server's statements that carries a password.
      {"CREATE USER u IDENTIFIED BY PASSWORD '*A1B2'", "CREATE USER u IDENTIFIED BY PASSWORD '********'"},
      {"create user u identified with mysql_native_password by 'pw'",
       "create user u identified with mysql_native_password by '********'"},
      {"CREATE USER u IDENTIFIED WITH 'caching_sha2_password' AS '$A$005$x'",
       "CREATE USER u IDENTIFIED WITH 'caching_sha2_password' AS '********'"},
      {"CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('pw') OR unix_socket",
       "CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('********') OR unix_socket"},
      {"CREATE USER u IDENTIFIED VIA unix_socket OR mysql_native_password USING 'hash'",
       "CREATE USER u IDENTIFIED VIA unix_socket OR mysql_native_password USING '********'"},
      {"ALTER USER u IDENTIFIED BY 'new' REPLACE 'old' RETAIN CURRENT PASSWORD",
       "ALTER USER u IDENTIFIED BY '********' REPLACE '********' RETAIN CURRENT PASSWORD"},
      {"CREATE USER a IDENTIFIED BY 'x', b@'%' IDENTIFIED BY 'y'",
       "CREATE USER a IDENTIFIED BY '********', b@'%' IDENTIFIED BY '********'"},
      {"GRANT ALL ON db.* TO u IDENTIFIED BY 'pw'", "GRANT ALL ON db.* TO u IDENTIFIED BY '********'"},
      {"SET PASSWORD = 'pw'", "SET PASSWORD = '********'"},
      {"SET PASSWORD FOR 'u'@'%' = '*hash'", "SET PASSWORD FOR 'u'@'%' = '********'"},
      {"set password for u@localhost = password('pw')", "set password for u@localhost = password('********')"},
      {"SELECT OLD_PASSWORD('pw')", "SELECT OLD_PASSWORD('********')"},
      {"CHANGE MASTER TO MASTER_HOST='h', MASTER_PASSWORD='pw', MASTER_PORT=3306",
       "CHANGE MASTER TO MASTER_HOST='h', MASTER_PASSWORD='********', MASTER_PORT=3306"},
      {"CHANGE REPLICATION SOURCE TO SOURCE_PASSWORD = 'pw'", "CHANGE REPLICATION SOURCE TO SOURCE_PASSWORD = '********'"},
      {"START SLAVE USER='u' PASSWORD='pw'", "START SLAVE USER='u' PASSWORD='********'"},
      // Comments, "=" and introducers between the keyword and its literal.
      {"IDENTIFIED BY /* c */ 'pw'", "IDENTIFIED BY /* c */ '********'"},
      {"IDENTIFIED BY -- c\n 'pw'", "IDENTIFIED BY -- c\n '********'"},
      {"IDENTIFIED # c\nBY 'pw'", "IDENTIFIED # c\nBY '********'"},
      {"PASSWORD /* = */ = /**/ ( 'pw')", "PASSWORD /* = */ = /**/ ( '********')"},
      {"IDENTIFIED BY _utf8mb4'pw'", "IDENTIFIED BY _utf8mb4'********'"},
      {"IDENTIFIED BY _latin1 /* c */ 'pw' COLLATE latin1_bin", "IDENTIFIED BY _latin1 /* c */ '********' COLLATE latin1_bin"},
      {"IDENTIFIED BY N'pw'", "IDENTIFIED BY N'********'"},
      {"IDENTIFIED BY X'7077'", "IDENTIFIED BY X'********'"},
      {"MASTER_PASSWORD=0x7077", "MASTER_PASSWORD=0x********"},
      {"IDENTIFIED BY 'it''s \\' too'", "IDENTIFIED BY '********'"},
      // A server message quotes the statement in quotes of its own; where the end of the literal
      // cannot be told ('' reads as a quote inside it), the rest is hidden too.
      {"You have an error near 'IDENTIFIED BY 'secret' at line 1'",
       "You have an error near 'IDENTIFIED BY '********' at line 1'"},
      {"You have an error near 'IDENTIFIED BY 'secret'' at line 1", "You have an error near 'IDENTIFIED BY '********"},
      // No literal after the keyword: nothing to hide.
      {"Unknown column 'password' in 'field list'", "Unknown column 'password' in 'field list'"},
      {"ALTER USER u IDENTIFIED BY RANDOM PASSWORD", "ALTER USER u IDENTIFIED BY RANDOM PASSWORD"},
      {"SET PASSWORD FOR u TO RANDOM", "SET PASSWORD FOR u TO RANDOM"},
  };
  // Each row is one full input; the output must match exactly, with no trimming.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sql);
    EXPECT_EQ(MaskSqlPasswords(row.sql), row.expected);
  }
}

}  // namespace
}  // namespace corvina
