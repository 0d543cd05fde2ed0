/*
 * Checks, against a live MySQL server, that prepared values and their SQL formats are read by
 * str_to_date as the expected dates. SetUp loads the connection settings, connects over TCP and
 * switches to strict SQL mode. Quote escapes literals for the connection, and ServerReads sends
 * one select, returning its text and the warning count. Each table row is tried by its own name
 * and by the database form that column detection proposes for it.
 */
#include <gtest/gtest.h>
#include <mysql.h>

#include <memory>
#include <string>

#include "formats/DateFormatRows.h"
#include "formats/MysqlDateFormatParser.h"
#include "platform/LocaleSettings.h"
#include "support/TestDb.h"

namespace corvina {
namespace {

using test::kDateFormatRows;

struct TMysqlCloser {
  void operator()(MYSQL* mysql) const { mysql_close(mysql); }
};

class MysqlDateFormatParserDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestDbSettings s;
    // Without connection settings the test fails at once instead of being skipped.
    if (!test::LoadTestDbSettings(s)) GTEST_FAIL();
    FMysql.reset(mysql_init(nullptr));
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(FMysql.get(), MYSQL_OPT_PROTOCOL, &protocol);
    ASSERT_NE(mysql_real_connect(FMysql.get(), s.Host.c_str(), s.User.c_str(), s.Password.c_str(), s.Schema.c_str(),
                                 static_cast<unsigned>(s.Port), nullptr, 0),
              nullptr)
        << mysql_error(FMysql.get());
    // Strict mode makes the server report bad dates instead of quietly accepting them.
    ASSERT_EQ(mysql_query(FMysql.get(), "set sql_mode = 'STRICT_ALL_TABLES'"), 0) << mysql_error(FMysql.get());
  }

  std::string Quote(const std::string& text) {
    // mysql_real_escape_string needs room for twice the input length plus a terminator. The buffer
    // is then cut to the length it returns.
    std::string escaped(text.size() * 2 + 1, '\0');
    escaped.resize(mysql_real_escape_string(FMysql.get(), escaped.data(), text.data(), text.size()));
    return "'" + escaped + "'";
  }

  // What the server reads with str_to_date, and how many warnings it raised.
  std::string ServerReads(const std::string& value, const std::string& format, unsigned& warnings) {
    // Casting to char returns the date as text, so it can be compared directly with the row's
    // expected reading.
    const std::string sql = "select cast(str_to_date(" + Quote(value) + "," + Quote(format) + ") as char)";
    if (mysql_query(FMysql.get(), sql.c_str()) != 0) return std::string("error: ") + mysql_error(FMysql.get());
    MYSQL_RES* result = mysql_store_result(FMysql.get());
    if (result == nullptr) return "no result";
    const MYSQL_ROW row = mysql_fetch_row(result);
    // A NULL from str_to_date comes back as a null field and is reported as the text "NULL".
    std::string text = row != nullptr && row[0] != nullptr ? row[0] : "NULL";
    mysql_free_result(result);
    // Warnings are read only on success, so the error paths leave the caller's count unchanged.
    warnings = mysql_warning_count(FMysql.get());
    return text;
  }

  std::unique_ptr<MYSQL, TMysqlCloser> FMysql;
};

// Each layout of the table, prepared by name and through the database form that column
// detection proposes, is read by the server as the date it stands for, without warnings.
TEST_F(MysqlDateFormatParserDbTest, ServerReadsEveryPreparedLayout) {
  TMysqlDateFormatParser parser(LocaleSettings::English());
  for (const auto& row : kDateFormatRows) {
    SCOPED_TRACE(std::to_string(row.Row) + " " + std::string(row.Name));
    const std::string value(row.Value);
    const std::string byColumn = parser.DetectColumnDBFormat({{value}}, 0);
    for (const std::string& setting : {std::string(row.Name), byColumn}) {
      SCOPED_TRACE(setting);
      unsigned warnings = 0;
      EXPECT_EQ(ServerReads(parser.PrepareValue(value, setting), parser.ToSqlFormat(setting), warnings),
                row.ServerReads);
      EXPECT_EQ(warnings, 0U);
    }
  }
}

TEST_F(MysqlDateFormatParserDbTest, GermanMonthNamesReachTheServerInEnglish) {
  TMysqlDateFormatParser parser(LocaleSettings::German());
  // The format is detected from the German sample, so the preparation step must turn the month
  // name into English before the server reads it.
  const std::string setting = parser.DetectColumnDBFormat({{"04 M\u00e4r 2020"}}, 0);
  unsigned warnings = 0;
  EXPECT_EQ(ServerReads(parser.PrepareValue("04 M\u00e4r 2020", setting), parser.ToSqlFormat(setting), warnings),
            "2020-03-04");
  EXPECT_EQ(warnings, 0U);
}

}  // namespace
}  // namespace corvina
