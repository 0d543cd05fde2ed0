#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/ClassRegistration.h"
#include "app/SniffJob.h"
#include "base/Errors.h"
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

TEST_F(TSniffJobTest, Utf16FileWithAMarkIsRead) {
  std::string bytes = "\xFF\xFE";
  for (const char c : std::string("id;name\r\n1;x\r\n")) bytes += std::string{c, '\0'};
  const TFileProposal report = TSniffJob::Sniff(Dir.Write("u.csv", bytes));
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
  const TFileProposal report = TSniffJob::Sniff(file);
  EXPECT_EQ(report.SampleRows, 3);
  ASSERT_EQ(report.Columns.size(), 4u);
  const TColumnProposal& id = report.Columns[0];
  EXPECT_EQ(id.ProposedType, "int");
  EXPECT_EQ(id.NumberNotation, "nfNormal");
  const TColumnProposal& date = report.Columns[1];
  EXPECT_EQ(date.DateFormat, "dd.mm.yyyy");
  EXPECT_EQ(date.DBDateFormat, "%d.%m.%Y");
  EXPECT_EQ(date.ProposedType, "date");
  EXPECT_EQ(date.NumberNotation, "");
  EXPECT_EQ(report.Columns[2].Samples, (std::vector<std::string>{"Filiale Nord", "Filiale; Nord", "Filiale Nord"}))
      << "the quote of the third line is seen";
  const TColumnProposal& amount = report.Columns[3];
  EXPECT_EQ(amount.NumberNotation, "nfNethedland");
  EXPECT_TRUE(amount.OtherNotationSamples.empty());
}

TEST_F(TSniffJobTest, WarnsWhenTheFirstValueDecidesAgainstTheOthers) {
  const std::string file = Dir.Write("o.csv", "id,amount\n1,\"1,5\"\n2,99.90\n3,N/A\n4,7.5\n");
  const TFileProposal report = TSniffJob::Sniff(file);
  const TColumnProposal& amount = report.Columns[1];
  EXPECT_EQ(amount.NumberNotation, "nfNethedland");
  EXPECT_EQ(amount.OtherNotationSamples, (std::vector<std::string>{"99.90", "7.5"}));
  EXPECT_THAT(TSniffJob::PlainText(report),
              HasSubstr("  warning:     the first value decides the notation; these read otherwise on their own: "
                        "\"99.90\", \"7.5\"\n"));
}

TEST_F(TSniffJobTest, PlainTextAndJson) {
  TFileProposal report;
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

TEST_F(TSniffJobTest, WarningStartRowAndNullTextOnlyWhenThereAreAny) {
  TFileProposal report;
  report.FileName = "f.tab";
  report.Layout = {"Ansi", u'\t', 0, false, false, 1, 3, "set the code page"};
  report.SampleRows = 1;
  report.Columns = {{"n", {"NA"}, "", "", "nfNormal", {}, "int", "NA"}};
  EXPECT_EQ(TSniffJob::PlainText(report),
            "File:          f.tab\n"
            "Character set: Ansi\n"
            "  warning:     set the code page\n"
            "Start row:     3 (after the comment lines)\n"
            "Delimiter:     TAB\n"
            "Quote:         (none)\n"
            "Header:        no\n"
            "Multi-line:    no\n"
            "Columns:       1\n"
            "Sample rows:   1\n"
            "\n"
            "Column 1: n\n"
            "  type:        int\n"
            "  NULL text:   \"NA\"\n"
            "  numbers:     nfNormal: decimal point, commas between thousands dropped (1,234.50)\n"
            "  samples:     \"NA\"\n");
  const std::string json = TSniffJob::Json(report);
  EXPECT_THAT(json, HasSubstr("  \"charset\": \"Ansi\",\n  \"charsetWarning\": \"set the code page\",\n"
                              "  \"startRow\": 3,\n  \"delimiter\": \"\\t\",\n"));
  EXPECT_THAT(json, HasSubstr("\"numberNotation\": \"nfNormal\", \"nullText\": \"NA\", "));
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
