// The proposals for short files cut from real public data (tests/data/sniff-corpus/README.md says
// where each comes from), checked field by field. The summary line counts the right ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/ClassRegistration.h"
#include "app/SniffJob.h"

namespace corvina {
namespace {

struct TCorpusCase {
  const char* File;
  const char* Charset;
  bool CharsetWarning;
  char16_t Delimiter;
  char16_t Quote;
  bool Header;
  bool MultiLine;
  int ColumnCount;
  int StartRow;
  const char* Types;                         // one per column, separated by blanks
  std::map<std::size_t, std::string> Dates;  // column -> date format; every other column has none
  std::map<std::size_t, std::string> Nulls;  // column -> NULL text; every other column has none
};

const char* const kV = "varchar(255)";

std::string Repeat(const char* word, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(i == 0 ? "" : " ") + word;
  return out;
}

const std::string kNowcastTypes =
    "date int varchar(255) decimal(4,1) varchar(255) int varchar(255) decimal(2,1) int decimal(6,4) varchar(255) "
    "decimal(5,1) varchar(255) varchar(255) varchar(255) varchar(255) decimal(3,1) decimal(4,1) decimal(5,3) "
    "decimal(5,3) int decimal(3,1) varchar(255) decimal(3,1) varchar(255) varchar(255) decimal(3,1) decimal(5,1) "
    "decimal(5,3) decimal(5,1)";
const std::string kUnicodeTypes =
    "varchar(255) varchar(255) varchar(255) int varchar(255) varchar(255) varchar(255) "
    "int int varchar(255) varchar(255) varchar(255) varchar(255) varchar(255) "
    "varchar(255)";
const std::string kCountryTypes = Repeat(kV, 4);
const std::string kTabTypes = Repeat(kV, 2);

const std::vector<TCorpusCase>& Cases() {
  static const std::vector<TCorpusCase> cases = {
      {"debian-releases.csv",
       "UTF-8",
       false,
       u',',
       0,
       true,
       false,
       8,
       1,
       "decimal(3,1) varchar(255) varchar(255) date date date date date",
       {{3, "yyyy-mm-dd"}, {4, "yyyy-mm-dd"}, {5, "yyyy-mm-dd"}, {6, "yyyy-mm-dd"}, {7, "yyyy-mm-dd"}},
       {}},
      {"penguins-raw.csv",
       "UTF-8",
       false,
       u',',
       u'"',
       true,
       false,
       17,
       1,
       "varchar(255) int varchar(255) varchar(255) varchar(255) varchar(255) varchar(255) varchar(255) date "
       "decimal(3,1) decimal(3,1) int int varchar(255) decimal(6,5) decimal(7,5) varchar(255)",
       {{8, "yyyy-mm-dd"}},
       {{9, "NA"}, {10, "NA"}, {11, "NA"}, {12, "NA"}, {14, "NA"}, {15, "NA"}}},
      {"nowcast-us.csv", "UTF-8", false, u',', 0, true, false, 30, 1, kNowcastTypes.c_str(), {{0, "mm/dd/yy"}}, {}},
      {"elec-equip.csv", "UTF-8", false, u',', 0, true, false, 2, 1, "date decimal(4,2)", {{0, "mon-dd-yyyy"}}, {}},
      {"co2-weekly.csv", "UTF-8", false, u',', 0, true, false, 2, 1, "date decimal(4,1)", {{0, "yyyymmdd"}}, {}},
      {"macrodata.csv",
       "UTF-8",
       false,
       u',',
       u'"',
       true,
       false,
       14,
       1,
       "int int decimal(7,3) decimal(5,1) decimal(6,3) decimal(6,3) decimal(5,1) decimal(5,3) decimal(4,1) "
       "decimal(3,2) decimal(2,1) decimal(6,3) decimal(3,2) decimal(3,2)",
       {},
       {}},
      {"unicode-data.txt", "UTF-8", false, u';', 0, false, false, 15, 1, kUnicodeTypes.c_str(), {}, {}},
      {"iso3166.tab", "UTF-8", false, u'\t', 0, false, false, 2, 31, kTabTypes.c_str(), {}, {}},
      {"iso3166-latin1.tab", "Ansi", false, u'\t', 0, false, false, 2, 1, kTabTypes.c_str(), {}, {}},
      {"countries-gb18030.csv", "Ansi", true, u',', 0, true, false, 4, 1, kCountryTypes.c_str(), {}, {}},
      {"countries-euc-jp.csv", "Ansi", true, u',', 0, true, false, 4, 1, kCountryTypes.c_str(), {}, {}},
  };
  return cases;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// Right and checked proposals per field, over the whole corpus.
std::map<std::string, std::pair<int, int>>& Tally() {
  static std::map<std::string, std::pair<int, int>> tally;
  return tally;
}

template <class T>
void Check(const std::string& field, const T& proposed, const T& expected, const std::string& where) {
  auto& [right, checked] = Tally()[field];
  ++checked;
  if (proposed == expected) ++right;
  EXPECT_EQ(proposed, expected) << field << " of " << where;
}

class SniffCorpusTest : public ::testing::Test {
 protected:
  SniffCorpusTest() { RegisterStartupClasses(); }
  static void TearDownTestSuite() {
    std::string line = "corpus proposals right:";
    for (const auto& [field, counts] : Tally()) {
      line += " " + field + " " + std::to_string(counts.first) + "/" + std::to_string(counts.second) + ";";
    }
    std::printf("%s\n", line.c_str());
  }
};

TEST_F(SniffCorpusTest, EveryProposalOfEveryFile) {
  for (const TCorpusCase& row : Cases()) {
    SCOPED_TRACE(row.File);
    const TFileProposal report = TSniffJob::Sniff(std::string(CORVINA_SNIFF_CORPUS) + "/" + row.File);
    const TTextLayout& layout = report.Layout;
    const std::string file = row.File;
    Check("encoding", layout.Charset + (layout.CharsetWarning.empty() ? "" : " (warned)"),
          std::string(row.Charset) + (row.CharsetWarning ? " (warned)" : ""), file);
    Check("delimiter", static_cast<int>(layout.Delimiter), static_cast<int>(row.Delimiter), file);
    Check("quote", static_cast<int>(layout.Quote), static_cast<int>(row.Quote), file);
    Check("header", layout.Header, row.Header, file);
    Check("multi-line", layout.MultiLine, row.MultiLine, file);
    Check("column count", layout.ColumnCount, row.ColumnCount, file);
    Check("start row", layout.StartRow, row.StartRow, file);
    const std::vector<std::string> types = Words(row.Types);
    ASSERT_EQ(types.size(), static_cast<std::size_t>(row.ColumnCount));
    for (std::size_t c = 0; c < types.size(); ++c) {
      const std::string where = file + " column " + std::to_string(c + 1);
      const TColumnProposal* column = c < report.Columns.size() ? &report.Columns[c] : nullptr;
      Check("types", column ? column->ProposedType : std::string("(none)"), types[c], where);
      const auto date = row.Dates.find(c);
      const std::string expectedDate = date == row.Dates.end() ? "" : date->second;
      const std::string proposedDate = column ? column->DateFormat : "";
      if (!expectedDate.empty() || !proposedDate.empty()) Check("date formats", proposedDate, expectedDate, where);
      const auto null = row.Nulls.find(c);
      const std::string expectedNull = null == row.Nulls.end() ? "" : null->second;
      const std::string proposedNull = column ? column->NullText : "";
      if (!expectedNull.empty() || !proposedNull.empty()) Check("NULL texts", proposedNull, expectedNull, where);
    }
  }
}

}  // namespace
}  // namespace corvina
