/*
 * Exercises TSniffJob end to end. Sniff reads a file from a per-test temporary folder and returns
 * a TFileProposal: a layout (charset, delimiter, quote, header, rows) plus one TColumnProposal per
 * column. PlainText and Json render such a proposal, and DelimiterText names a delimiter. Some
 * tests sniff bytes written on the spot. Others build a proposal by hand, so the rendered text is
 * pinned down exactly, independent of detection.
 */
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
  // Fresh temporary folder for each test object; Write creates a file there and returns its path,
  // File only builds a path.
  test::TempDir Dir;
};

// FF FE is the little-endian UTF-16 mark, and each ASCII character followed by a zero byte is its
// UTF-16LE form. The header row "id;name" must be decoded to give the column name, and it is kept
// out of Samples.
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

// Semicolon-delimited, day-first dates with dots, and amounts with a dot between thousands and a
// comma before decimals. SampleRows counts the three data lines, not the header.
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
  // The display format and the database format are proposed together; a date column gets no number
  // notation.
  EXPECT_EQ(date.DateFormat, "dd.mm.yyyy");
  EXPECT_EQ(date.DBDateFormat, "%d.%m.%Y");
  EXPECT_EQ(date.ProposedType, "date");
  EXPECT_EQ(date.NumberNotation, "");
  EXPECT_EQ(report.Columns[2].Samples, (std::vector<std::string>{"Filiale Nord", "Filiale; Nord", "Filiale Nord"}))
      << "the quote of the third line is seen";
  // All three amounts (1.250,00, 980,40, 12,5) read the same way, so no value is listed as reading
  // otherwise.
  const TColumnProposal& amount = report.Columns[3];
  EXPECT_EQ(amount.NumberNotation, "nfNethedland");
  EXPECT_TRUE(amount.OtherNotationSamples.empty());
}

// The first amount is quoted because it contains the comma delimiter. It is "1,5", so the
// comma-decimal notation wins. "99.90" and "7.5" are listed as reading otherwise on their own;
// "N/A" is not a number and is not listed.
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
  // Layout fields in order: charset, delimiter, quote, header, multi-line, column count. Column
  // fields: name, samples, date format, database date format, number notation, other-notation
  // samples, type.
  TFileProposal report;
  report.FileName = "/data/a \"b\".csv";
  report.Layout = {"UTF-8", u'\t', u'"', true, true, 2};
  report.SampleRows = 1;
  report.Columns = {{"when", {"01/02/2026"}, "dd/mm/yyyy", "%d/%m/%Y", "", {}, "datetime"},
                    {"note", {"two\r\nlines"}, "", "", "", {}, "varchar(255)"}};
  // Plain text prints the file name raw and shows CR LF inside a sample as \r\n. An empty number
  // notation leaves out the "numbers:" line.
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
  // JSON escapes quotes and the tab, writes empty strings as null and an empty list as [], and
  // emits the database date format under "mysqlDateFormat".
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

// Two more layout fields, start row 3 and a charset warning, plus an eighth column field, the NULL
// text "NA". These are the only cases that add lines or keys.
TEST_F(TSniffJobTest, WarningStartRowAndNullTextOnlyWhenThereAreAny) {
  TFileProposal report;
  report.FileName = "f.tab";
  report.Layout = {"Ansi", u'\t', 0, false, false, 1, 3, "set the code page"};
  report.SampleRows = 1;
  report.Columns = {{"n", {"NA"}, "", "", "nfNormal", {}, "int", "NA"}};
  // The warning sits right under the character set, and the start row comes before the delimiter.
  // nfNormal is spelled out with a worked example.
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
  // In JSON, charsetWarning and startRow follow charset, and nullText follows numberNotation.
  EXPECT_THAT(json, HasSubstr("  \"charset\": \"Ansi\",\n  \"charsetWarning\": \"set the code page\",\n"
                              "  \"startRow\": 3,\n  \"delimiter\": \"\\t\",\n"));
  EXPECT_THAT(json, HasSubstr("\"numberNotation\": \"nfNormal\", \"nullText\": \"NA\", "));
}

// A missing file and an empty file both throw Error, each with its own exact message.
TEST_F(TSniffJobTest, FileErrors) {
  const std::string missing = Dir.File("none.csv");
  EXPECT_THAT([&] { TSniffJob::Sniff(missing); },
              ThrowsMessage<Error>(StrEq("sniff file: " + missing + " not exists.")));
  const std::string empty = Dir.Write("empty.csv", "");
  EXPECT_THAT([&] { TSniffJob::Sniff(empty); }, ThrowsMessage<Error>(StrEq("The file is empty: " + empty)));
}

// Bad input must not throw; Sniff still returns what it could find.
TEST_F(TSniffJobTest, BadInputGivesAProposalFromWhatThereIs) {
  std::string binary;
  // Since 7 and 256 share no factor, (i * 7) % 256 runs through all 256 byte values, 16 times over
  // in 4096 bytes.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7) % 256);
  struct Row {
    const char* name;
    std::string bytes;
    char16_t delimiter;
    bool header;
    std::int32_t columns;
    std::int32_t sampleRows;
    bool charsetWarning;
  } rows[] = {
      {"one line", "a,b,c\n", u',', false, 3, 1, false},
      {"only a header", "id,name\n", u',', true, 2, 0, false},
      {"only comments", "# made by hand\n# nothing else\n", 0, false, 0, 0, false},
      {"no line break", "x;y", u';', false, 2, 1, false},
      {"a line longer than the sample", std::string(5 << 20, 'x'), 0, false, 0, 0, false},
      {"binary", binary, u',', false, 0, 0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row rewrites the same bad.csv, so one row's bytes never mix with the previous row's.
    const TFileProposal report = TSniffJob::Sniff(Dir.Write("bad.csv", row.bytes));
    EXPECT_EQ(!report.Layout.CharsetWarning.empty(), row.charsetWarning);
    if (std::string(row.name) == "binary") continue;  // any layout, as long as it comes
    EXPECT_EQ(static_cast<int>(report.Layout.Delimiter), static_cast<int>(row.delimiter));
    EXPECT_EQ(report.Layout.Header, row.header);
    EXPECT_EQ(report.Layout.ColumnCount, row.columns);
    EXPECT_EQ(report.SampleRows, row.sampleRows);
    // Columns exist when there is a header or at least one data row. "only a header" still has 2
    // columns with 0 sample rows; "only comments" has none.
    EXPECT_EQ(report.Columns.size(), static_cast<std::size_t>(row.header           ? row.columns
                                                              : row.sampleRows > 0 ? row.columns
                                                                                   : 0));
  }
}

// Tab and blank are named in words, other characters stand as themselves, and 0 gives an empty
// string.
TEST(TSniffJobText, DelimiterAsSessionFilesWriteIt) {
  EXPECT_EQ(TSniffJob::DelimiterText(u'\t'), "TAB");
  EXPECT_EQ(TSniffJob::DelimiterText(u' '), "WHITESPACE");
  EXPECT_EQ(TSniffJob::DelimiterText(u';'), ";");
  EXPECT_EQ(TSniffJob::DelimiterText(0), "");
}

}  // namespace
}  // namespace corvina
