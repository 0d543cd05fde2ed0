/*
 * Checks two pure pieces of report logic: which label a failure message gets, and how the report's
 * field list is kept and filled. Only messages that begin with one of the exact-case prefixes get
 * a fixed name, and the database flag names a database error only when no prefix applies; any
 * other message is its own label. TReportFields keeps each name at the position where it was first
 * set, matches names without regard to case, and drops a field whose value is set to empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/update/logic/ReportLabel.h"
#include "ui/update/logic/VersionText.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

struct TLabelCase {
  const char* Name;
  const char* Message;
  bool FromDatabase;
  const char* Expected;
};

TEST(ReportMessageLabel, NamesKnownFailures) {
  // Rows such as AssertionBeforeDatabase show that a known prefix wins over the database flag.
  const TLabelCase cases[] = {
      {"AssertionFailure", "Assertion failure (TxtReader.cpp, line 120)", false, "Assertion failure"},
      {"AssertionBeforeDatabase", "Assertion failure (UniConnection.cpp, line 9)", true, "Assertion failure"},
      {"AccessViolation", "Access violation at address 0040A1B2. Read of address 00000000", false, "Memory Error"},
      {"AccessViolationBeforeDatabase", "Access violation at address 00000010", true, "Memory Error"},
      {"Database", "Lost connection to MySQL server during query", true, "Database Error"},
      {"LowerCasePrefixIsAMessage", "access violation at address 0040A1B2", false,
       "access violation at address 0040A1B2"},
      {"PrefixInsideIsAMessage", "Error: Assertion failure", false, "Error: Assertion failure"},
      {"Plain", "Cannot open file \"orders.csv\"", false, "Cannot open file \"orders.csv\""},
      {"Empty", "", false, ""},
  };
  for (const TLabelCase& row : cases) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ReportMessageLabel(row.Message, row.FromDatabase), row.Expected);
  }
}

TEST(TReportFields, KeepsFirstOrderAndRemovesOnEmpty) {
  TReportFields fields;
  fields.Set("app_name", "Corvina");
  fields.Set("msg", "first");
  fields.Set("keyword", "office_engine");
  fields.Set("MSG", "second");  // names match without regard to case; the place stays
  fields.Set("keyword", "");
  fields.Set("absent", "");
  // keyword was removed by its empty value and absent was never added, so two fields remain.
  EXPECT_THAT(fields.Items(), ElementsAre(Pair("app_name", "Corvina"), Pair("msg", "second")));
  EXPECT_EQ(fields.Value("Msg"), "second");
  EXPECT_FALSE(fields.Has("keyword"));
  EXPECT_EQ(fields.Value("keyword"), "");
}

TEST(ErrorReportFields, SetsTheFieldsInOrder) {
  const std::string message = "Access violation at address 0040A1B2";
  const TReportFields fields = ErrorReportFields(message, "Debian GNU/Linux 12 (bookworm)", "System Language: English");
  // The fields come in a fixed order, with os_version second although it comes from the second
  // argument; info joins message and system info with a blank line.
  EXPECT_THAT(fields.Items(),
              ElementsAre(Pair("app_name", "Corvina"), Pair("os_version", "Debian GNU/Linux 12 (bookworm)"),
                          Pair("app_version", TVersionText::Full() + " (" + TVersionText::Architecture() + ")"),
                          Pair("info", "Exception: " + message + "\r\n\r\nSystem Info: System Language: English"),
                          Pair("msg", message)));
}

TEST(ErrorReportFields, UnknownOperatingSystemLeavesItsFieldOut) {
  // An empty system name leaves its field out, while empty system info still leaves info ending
  // with its label.
  const TReportFields fields = ErrorReportFields("failed", "", "");
  EXPECT_FALSE(fields.Has("os_version"));
  EXPECT_EQ(fields.Value("info"), "Exception: failed\r\n\r\nSystem Info: ");
}

}  // namespace
}  // namespace corvina
