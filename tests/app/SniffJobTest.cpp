#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/ClassRegistration.h"
#include "app/Errors.h"
#include "app/SniffJob.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class TSniffJobTest : public ::testing::Test {
 protected:
  TSniffJobTest() { RegisterStartupClasses(); }
  test::TempDir Dir;
};

// The wizard's first-pass proposal, on the first two lines.
TEST_F(TSniffJobTest, LayoutDetection) {
  struct Row {
    const char* name;
    std::string text;
    char16_t delimiter;
    char16_t quote;
    bool header;
    std::int32_t columns;
    bool multiLine;
  } rows[] = {
      {"comma with header", "id,name,amount\n1,Bob,3\n", u',', 0, true, 3, false},
      {"quote seen on the second line", "id,name,amount\n1,\"Bob\",3\n", u',', u'"', true, 3, false},
      {"semicolon wins", "a;b;c\n1;2;3\n", u';', 0, false, 3, false},
      {"semicolon wins over comma", "a,b;c\n1,2;3\n", u';', 0, false, 2, false},
      {"quoted first line", "\"x\",\"y\"\n", u',', u'"', false, 2, false},
      {"single quotes", "'x','y'\n", u',', u'\'', false, 2, false},
      {"pipe", "a|b|c\n", u'|', 0, false, 3, false},
      {"hash", "a#b\n", u'#', 0, false, 2, false},
      {"tab", "order_date\tcustomer\n", u'\t', 0, true, 2, false},
      {"blank", "x y z\n", u' ', 0, false, 3, false},
      {"one column", "abc\n", u',', 0, false, 1, false},
      {"quoted field over a line break", "id,note\n1,\"two\nlines\"\n2,x\n", u',', u'"', true, 2, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TSniffLayout layout = TSniffJob::DetectLayout(Dir.Write("f.csv", row.text));
    EXPECT_EQ(layout.Delimiter, row.delimiter);
    EXPECT_EQ(layout.Quote, row.quote);
    EXPECT_EQ(layout.Header, row.header);
    EXPECT_EQ(layout.ColumnCount, row.columns);
    EXPECT_EQ(layout.MultiLine, row.multiLine);
    EXPECT_EQ(layout.Charset, "UTF-8");
  }
}

TEST_F(TSniffJobTest, Utf16FileWithAMarkIsRead) {
  std::string bytes = "\xFF\xFE";
  for (const char c : std::string("id;name\r\n1;x\r\n")) bytes += std::string{c, '\0'};
  const TSniffReport report = TSniffJob::Sniff(Dir.Write("u.csv", bytes));
  EXPECT_EQ(report.Layout.Charset, "Unicode");
  EXPECT_EQ(report.Layout.Delimiter, u';');
  ASSERT_EQ(report.Columns.size(), 2u);
  EXPECT_EQ(report.Columns[1].Name, "name");
  EXPECT_EQ(report.Columns[1].Samples, std::vector<std::string>{"x"});
}

TEST_F(TSniffJobTest, ProposalsPerColumn) {
  const std::string file = Dir.Write("branch.csv",
                                     "order_id;order_date;customer;amount\n"
                                     "2001;02.03.2026;Filiale Nord;1.250,00\n"
                                     "2002;09.03.2026;\"Filiale; Nord\";980,40\n"
                                     "2003;16.03.2026;Filiale Nord;12,5\n");
  const TSniffReport report = TSniffJob::Sniff(file);
  EXPECT_EQ(report.SampleRows, 3);
  ASSERT_EQ(report.Columns.size(), 4u);
  const TSniffColumn& id = report.Columns[0];
  EXPECT_EQ(id.ProposedType, "bigint");
  EXPECT_EQ(id.NumberNotation, "nfNormal");
  const TSniffColumn& date = report.Columns[1];
  EXPECT_EQ(date.DateFormat, "dd.mm.yyyy");
  EXPECT_EQ(date.DBDateFormat, "%d.%m.%Y");
  EXPECT_EQ(date.ProposedType, "datetime");
  EXPECT_EQ(date.NumberNotation, "");
  EXPECT_EQ(report.Columns[2].Samples, (std::vector<std::string>{"Filiale Nord", "\"Filiale", "Filiale Nord"}))
      << "no quote proposed from the first two lines, as the wizard proposes";
  const TSniffColumn& amount = report.Columns[3];
  EXPECT_EQ(amount.NumberNotation, "nfNethedland");
  EXPECT_TRUE(amount.OtherNotationSamples.empty());
}

TEST_F(TSniffJobTest, WarnsWhenTheFirstValueDecidesAgainstTheOthers) {
  const std::string file = Dir.Write("o.csv", "id,amount\n1,\"1,5\"\n2,99.90\n3,N/A\n4,7.5\n");
  const TSniffReport report = TSniffJob::Sniff(file);
  const TSniffColumn& amount = report.Columns[1];
  EXPECT_EQ(amount.NumberNotation, "nfNethedland");
  EXPECT_EQ(amount.OtherNotationSamples, (std::vector<std::string>{"99.90", "7.5"}));
  EXPECT_THAT(TSniffJob::PlainText(report),
              HasSubstr("  warning:     the first value decides the notation; these read otherwise on their own: "
                        "\"99.90\", \"7.5\"\n"));
}

TEST_F(TSniffJobTest, PlainTextAndJson) {
  TSniffReport report;
  report.FileName = "/data/a \"b\".csv";
  report.Layout = {"UTF-8", u'\t', u'"', true, true, 2};
  report.SampleRows = 1;
  report.Columns = {{"when", {"01/02/2026"}, "dd/mm/yyyy", "%d/%m/%Y", "", {}, "datetime"},
                    {"note", {"two\r\nlines"}, "", "", "", {}, "varchar(255)"}};
  EXPECT_EQ(TSniffJob::PlainText(report),
            "File:          /data/a \"b\".csv\n"
            "Character set: UTF-8\n"
            "Delimiter:     TAB\n"
            "Quote:         \"\n"
            "Header:        yes\n"
            "Multi-line:    yes\n"
            "Columns:       2\n"
            "Sample rows:   1\n"
            "\n"
            "Column 1: when\n"
            "  type:        datetime\n"
            "  date format: dd/mm/yyyy (%d/%m/%Y)\n"
            "  samples:     \"01/02/2026\"\n"
            "\n"
            "Column 2: note\n"
            "  type:        varchar(255)\n"
            "  samples:     \"two\\r\\nlines\"\n");
  EXPECT_EQ(TSniffJob::Json(report),
            "{\n"
            "  \"file\": \"/data/a \\\"b\\\".csv\",\n"
            "  \"charset\": \"UTF-8\",\n"
            "  \"delimiter\": \"\\t\",\n"
            "  \"quote\": \"\\\"\",\n"
            "  \"header\": true,\n"
            "  \"multiLine\": true,\n"
            "  \"columnCount\": 2,\n"
            "  \"sampleRows\": 1,\n"
            "  \"columns\": [\n"
            "    {\"name\": \"when\", \"proposedType\": \"datetime\", \"dateFormat\": \"dd/mm/yyyy\", "
            "\"mysqlDateFormat\": \"%d/%m/%Y\", \"numberNotation\": null, \"otherNotationSamples\": [], "
            "\"samples\": [\"01/02/2026\"]},\n"
            "    {\"name\": \"note\", \"proposedType\": \"varchar(255)\", \"dateFormat\": null, "
            "\"mysqlDateFormat\": null, \"numberNotation\": null, \"otherNotationSamples\": [], "
            "\"samples\": [\"two\\r\\nlines\"]}\n"
            "  ]\n"
            "}\n");
}

TEST_F(TSniffJobTest, FileErrors) {
  const std::string missing = Dir.File("none.csv");
  EXPECT_THAT([&] { TSniffJob::Sniff(missing); },
              ThrowsMessage<Error>(StrEq("sniff file: " + missing + " not exists.")));
  const std::string empty = Dir.Write("empty.csv", "");
  EXPECT_THAT([&] { TSniffJob::Sniff(empty); }, ThrowsMessage<Error>(StrEq("The file is empty: " + empty)));
}

TEST(TSniffJobText, DelimiterAsSessionFilesWriteIt) {
  EXPECT_EQ(TSniffJob::DelimiterText(u'\t'), "TAB");
  EXPECT_EQ(TSniffJob::DelimiterText(u' '), "WHITESPACE");
  EXPECT_EQ(TSniffJob::DelimiterText(u';'), ";");
  EXPECT_EQ(TSniffJob::DelimiterText(0), "");
}

}  // namespace
}  // namespace corvina
