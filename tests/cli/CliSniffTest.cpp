// The sniff job of the built program: no server, no logon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "CliRunner.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each test gets its own temporary folder holding a header and two data rows: one quoted customer
// has UTF-8 umlauts, one has the delimiter inside its quotes, and one amount is quoted with a
// thousands comma.
class CliSniffTest : public ::testing::Test {
 protected:
  test::TempDir Dir;
  // Members are initialized in declaration order, so Dir must stay above File, which writes
  // through it.
  std::string File = Dir.Write("orders.csv",
                               "order_id,order_date,customer,amount\n"
                               "1001,03/01/2026,\"Müller & Söhne\",99.90\n"
                               "1002,15/01/2026,\"Acme, Inc.\",\"1,234.50\"\n");
};

TEST_F(CliSniffTest, PlainTextOnStdout) {
  // Connection arguments are not needed and not used: nothing listens on port 1.
  const test::TCliRun run = test::RunCli({"sniff=" + File, "server=127.0.0.1", "port=1"}, Dir.Path());
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  // The summary block is matched as a prefix, so field order and label padding must stay exact;
  // Sample rows counts the two data lines, not the header.
  EXPECT_THAT(run.Stdout, StartsWith("File:          " + File +
                                     "\n"
                                     "Character set: UTF-8\n"
                                     "Delimiter:     ,\n"
                                     "Quote:         \"\n"
                                     "Header:        yes\n"
                                     "Multi-line:    no\n"
                                     "Columns:       4\n"
                                     "Sample rows:   2\n"));
  EXPECT_THAT(run.Stdout, HasSubstr("Column 2: order_date\n"
                                    "  type:        date\n"
                                    "  date format: dd/mm/yyyy (%d/%m/%Y)\n"));
  // Only the start of the numbers line is checked, so the text after the colon may change without
  // failing here.
  EXPECT_THAT(run.Stdout, HasSubstr("Column 4: amount\n"
                                    "  type:        varchar(255)\n"
                                    "  numbers:     nfNormal: "));
  // Samples keep the comma inside "Acme, Inc." and print the umlauts unchanged.
  EXPECT_THAT(run.Stdout, HasSubstr("  samples:     \"Müller & Söhne\", \"Acme, Inc.\"\n"));
}

TEST_F(CliSniffTest, JsonForScripts) {
  // The JSON output carries the same findings; the date column gives both the pattern and its
  // MySQL format string.
  const test::TCliRun run = test::RunCli({"sniff=" + File, "format=json"}, Dir.Path());
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_THAT(run.Stdout, StartsWith("{\n  \"file\": \"" + File + "\",\n  \"charset\": \"UTF-8\",\n"));
  EXPECT_THAT(run.Stdout, HasSubstr("{\"name\": \"order_date\", \"proposedType\": \"date\", "
                                    "\"dateFormat\": \"dd/mm/yyyy\", \"mysqlDateFormat\": \"%d/%m/%Y\""));
  EXPECT_THAT(run.Stdout, HasSubstr("\"samples\": [\"Müller & Söhne\", \"Acme, Inc.\"]"));
}

TEST_F(CliSniffTest, CommentLinesCodePagesAndNullTexts) {
  // tzdata's country list: a block of "#" lines, then tab-separated codes and names.
  const std::string table = Dir.Write("iso3166.tab",
                                      "# ISO 3166 alpha-2 country codes\n#\n"
                                      "#country-\n#code\tname of country\nAD\tAndorra\n"
                                      "AE\tUnited Arab Emirates\nAF\tAfghanistan\n");
  // Four comment lines come first, so data starts on row 5, and the first data line, AD and
  // Andorra, is not taken as a header.
  const test::TCliRun tab = test::RunCli({"sniff=" + table}, Dir.Path());
  EXPECT_EQ(tab.Status, 0) << tab.Stderr;
  EXPECT_THAT(tab.Stdout, HasSubstr("Character set: UTF-8\nStart row:     5 (after the comment lines)\n"
                                    "Delimiter:     TAB\nQuote:         (none)\nHeader:        no\n"));

  // The lone high bytes are not valid UTF-8, so the sniffer reports Ansi; "\xDF" ends its literal
  // because a following e would be read as another hex digit.
  const std::string latin1 = Dir.Write("m.csv",
                                       "id,name,weight\n1,M\xFCller,NA\n2,G\xF6\xDF"
                                       "e,3.25\n3,Ona,NA\n");
  const test::TCliRun ansi = test::RunCli({"sniff=" + latin1}, Dir.Path());
  EXPECT_EQ(ansi.Status, 0) << ansi.Stderr;
  EXPECT_THAT(ansi.Stdout, HasSubstr("Character set: Ansi\nDelimiter:     ,\n"));
  EXPECT_THAT(ansi.Stdout, HasSubstr("  samples:     \"Müller\", \"Göße\", \"Ona\"\n"));
  // NA fills two of the three weights and is reported as the NULL text, leaving 3.25 to set
  // decimal(3,2).
  EXPECT_THAT(ansi.Stdout, HasSubstr("Column 3: weight\n  type:        decimal(3,2)\n  NULL text:   \"NA\"\n"));
}

// Each bad input must exit with status 1, print nothing on stdout and write exactly one error
// line, compared whole, to stderr.
TEST_F(CliSniffTest, Failures) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string stderrText;
  } rows[] = {
      {"missing file",
       {"sniff=" + Dir.File("none.csv")},
       "[error]\tsniff file: " + Dir.File("none.csv") + " not exists.\n"},
      {"empty file",
       {"sniff=" + Dir.Write("empty.csv", "")},
       "[error]\tThe file is empty: " + Dir.File("empty.csv") + "\n"},
      {"unknown format", {"sniff=" + File, "format=xml"}, "[error]\tunknown format: xml (text, json or sql)\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const test::TCliRun run = test::RunCli(row.args, Dir.Path());
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Stderr, row.stderrText);
    EXPECT_EQ(run.Stdout, "");
  }
}

TEST_F(CliSniffTest, HelpAndVersion) {
  const test::TCliRun help = test::RunCli({"--help"}, Dir.Path());
  EXPECT_EQ(help.Status, 0);
  EXPECT_THAT(help.Stdout, StartsWith("Usage: corvina-cli name=value ...\n"));
  EXPECT_EQ(help.Stderr, "");
  const test::TCliRun version = test::RunCli({"--version"}, Dir.Path());
  EXPECT_EQ(version.Status, 0);
  // The expected text is built from the CORVINA_VERSION macro compiled into the test, so it
  // follows whatever version the build defines.
  EXPECT_EQ(version.Stdout, std::string("corvina-cli ") + CORVINA_VERSION + "\n");
}

}  // namespace
}  // namespace corvina
