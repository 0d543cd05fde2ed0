#include "base/CmdLineParams.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

TEST(TCmdLineParams, NamesIgnoreCaseValuesAreTrimmedFirstWins) {
  const TCmdLineParams p({"SESSION= /data/my file.ldr \t", "session=/other.ldr", "logfile=a=b", "noequals",
                          "Mysql_Server=db1", "server=db2"});
  EXPECT_EQ(p.Value("session"), "/data/my file.ldr");
  EXPECT_EQ(p.Value("logfile"), "a=b");
  EXPECT_EQ(p.Value("noequals"), "");
  EXPECT_FALSE(p.Has("noequals"));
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
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sql);
    EXPECT_EQ(MaskSqlPasswords(row.sql), row.expected);
  }
}

}  // namespace
}  // namespace corvina
