/*
 * Checks DetectTextLayout, the first-pass layout proposal, on one-file samples. For each sample it
 * checks the delimiter, the quote (0 when none was seen), the header flag, the column count,
 * whether quoted values span lines, and that the charset comes out as UTF-8. When no delimiter
 * shows, one column is proposed with ',' kept as the delimiter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/TempDir.h"
#include "text/LayoutDetection.h"

namespace corvina {
namespace {

// The wizard's first-pass proposal on small files.
TEST(DetectTextLayout, ProposesTheLayoutOfTheFirstLines) {
  // In "semicolon wins over comma", ';' is chosen, so the column count is 2 rather than the 3 that
  // commas alone would give.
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
      {"semicolon wins", "a;b;c\n1;2;3\n", u';', 0, true, 3, false},
      {"semicolon wins over comma", "a,b;c\n1,2;3\n", u';', 0, true, 2, false},
      {"quoted first line", "\"x\",\"y\"\n", u',', u'"', false, 2, false},
      {"single quotes", "'x','y'\n", u',', u'\'', false, 2, false},
      {"pipe", "a|b|c\n", u'|', 0, false, 3, false},
      {"hash", "a#b\n", u'#', 0, false, 2, false},
      {"tab", "order_date\tcustomer\n", u'\t', 0, true, 2, false},
      {"blank", "x y z\n", u' ', 0, false, 3, false},
      {"one column", "abc\n", u',', 0, false, 1, false},
      {"quoted field over a line break", "id,note\n1,\"two\nlines\"\n2,x\n", u',', u'"', true, 2, true},
  };
  test::TempDir dir;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row rewrites the same file name, replacing the previous row's text.
    const TTextLayout layout = DetectTextLayout(dir.Write("f.csv", row.text));
    EXPECT_EQ(layout.Delimiter, row.delimiter);
    EXPECT_EQ(layout.Quote, row.quote);
    EXPECT_EQ(layout.Header, row.header);
    EXPECT_EQ(layout.ColumnCount, row.columns);
    EXPECT_EQ(layout.MultiLine, row.multiLine);
    EXPECT_EQ(layout.Charset, "UTF-8");
  }
}

}  // namespace
}  // namespace corvina
