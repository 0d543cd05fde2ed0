// Layout decisions over the sample: lines beyond the second count, lines beyond the sample do not.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/Codec.h"
#include "support/TempDir.h"
#include "text/LayoutDetection.h"
#include "text/TextSample.h"

namespace corvina {
namespace {

// Callers include the line break in line, so the result is n whole lines.
std::string Lines(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line;
  return out;
}

TEST(SampleLayout, DecisionsComeFromTheWholeSample) {
  // One expected layout per text. StartRow is the 1-based line on which reading begins, which is 3
  // in the comment-block row because two # lines come first. A quote of 0 means no quote character
  // was chosen.
  struct Row {
    const char* name;
    std::string text;
    char16_t delimiter;
    char16_t quote;
    bool header;
    std::int32_t columns;
    bool multiLine;
    std::int32_t startRow;
  } rows[] = {
      {"quote first seen on the fifth line", "id,name,n\n1,a,2\n2,b,3\n3,c,4\n4,\"d, e\",5\n", u',', u'"', true, 3,
       false, 1},
      {"quoted value over a line break further down", "id,note\n1,a\n2,b\n3,\"two\nlines\"\n4,c\n", u',', u'"', true, 2,
       true, 1},
      {"comment block skipped", "# exported by hand\n# a, b; c\nx;y\n1;2\n3;4\n", u';', 0, true, 2, false, 3},
      {"names over text", "code,name\nAD,Andorra\nAE,United Arab Emirates\nAF,Afghanistan\n", u',', 0, true, 2, false,
       1},
      {"text without names", "AD,Andorra\nAE,United Arab Emirates\nAF,Afghanistan\n", u',', 0, false, 2, false, 1},
      {"trailing empty fields counted", "0041;A;Lu;;\n0042;B;Lu;;\n0043;C;Lu;;\n", u';', 0, false, 5, false, 1},
      {"the consistent split wins over the first line", "a b,c\nd e f,g\nh,i j k l\n", u',', 0, false, 2, false, 1},
      {"header names columns that short rows leave out",
       "v,a,b,c\n1,x,2020-01-01\n2,y,2020-01-02,z\n3,z,2020-01-03\n4,w,2020-01-04\n", u',', 0, true, 4, false, 1},
      {"a quote beyond the sample is not seen", "id,v\n" + Lines("1,2\n", 1200) + "3,\"x\ny\"\n", u',', 0, true, 2,
       false, 1},
  };
  test::TempDir dir;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row overwrites f.csv in the same directory, and detection reads from the path that
    // Write returns.
    const TTextLayout layout = DetectTextLayout(dir.Write("f.csv", row.text));
    EXPECT_EQ(static_cast<int>(layout.Delimiter), static_cast<int>(row.delimiter));
    EXPECT_EQ(static_cast<int>(layout.Quote), static_cast<int>(row.quote));
    EXPECT_EQ(layout.Header, row.header);
    EXPECT_EQ(layout.ColumnCount, row.columns);
    EXPECT_EQ(layout.MultiLine, row.multiLine);
    EXPECT_EQ(layout.StartRow, row.startRow);
  }
}

TEST(SampleLayout, CharacterSetFromTheBytes) {
  // The single-byte page 1252 is set first, so the double-byte rows are judged under it.
  TCodec::SetAnsiCodePage(1252);
  // "阿富汗" and "安哥拉" in GB18030, a double-byte code page that 1252 shows as accented letters.
  const std::string gb = "\xB0\xA2\xB8\xBB\xBA\xB9,\xB0\xB2\xB8\xE7\xC0\xAD\n";
  // Each row gives the proposed character set name and whether a warning is expected. The UTF-16
  // bytes are built with an explicit length of 10 so that their zero bytes are kept.
  struct Row {
    const char* name;
    std::string bytes;
    std::string charset;
    bool warned;
  } rows[] = {
      {"UTF-8", "name\nM\xC3\xBCller\n", "UTF-8", false},
      {"Latin-1 is not labelled UTF-8",
       "name\nM\xFCller\nG\xF6\xDF"
       "e\n",
       "Ansi", false},
      {"double-byte text under a single-byte code page", "a,b\n" + Lines(gb, 4), "Ansi", true},
      {"control characters", "a,b\nx\x81y,\x8D\n", "Ansi", true},
      {"UTF-16 by its mark",
       std::string("\xFF\xFE"
                   "a\0,\0b\0\n\0",
                   10),
       "Unicode", false},
  };
  test::TempDir dir;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = dir.Write("c.csv", row.bytes);
    EXPECT_EQ(ProposeCharset(file), row.charset);
    EXPECT_EQ(!CharsetWarning(file).empty(), row.warned);
  }
  // With 54936 configured, the same bytes raise no warning; the test then goes back to 1252, the
  // page the rows above were checked under.
  TCodec::SetAnsiCodePage(54936);
  EXPECT_EQ(CharsetWarning(dir.Write("gb.csv", "a,b\n" + Lines(gb, 4))), "") << "the configured code page reads it";
  TCodec::SetAnsiCodePage(1252);
}

// Three limits can end a sample: a line count, a byte count and the absence of any line break.
TEST(SampleLayout, SampleStopsAtItsLimits) {
  test::TempDir dir;
  const std::string many = dir.Write("many.csv", Lines("1,2\n", 5000));
  const TTextSample byLines = ReadTextSample(many, "UTF-8", 1);
  // 5000 lines exceed the line limit, so the sample holds exactly kSampleLines lines and has not
  // reached the end.
  EXPECT_EQ(byLines.Lines.size(), TTextSample::kSampleLines);
  EXPECT_FALSE(byLines.ReachedEnd);

  // The file has 2000 lines of 2000 bytes each. The bounds require the sample to end within one
  // line after passing kSampleBytes.
  const std::string wide = dir.Write("wide.csv", Lines(std::string(1999, 'x') + "\n", 2000));
  const TTextSample byBytes = ReadTextSample(wide, "UTF-8", 1);
  EXPECT_LE(byBytes.Lines.size() * 2000, static_cast<std::size_t>(TTextSample::kSampleBytes) + 2000);
  EXPECT_GE(byBytes.Lines.size() * 2000, static_cast<std::size_t>(TTextSample::kSampleBytes));

  // A 5 MiB file without any line break gives no lines at all.
  const std::string oneLine = dir.Write("one.bin", std::string(5 << 20, 'x'));
  EXPECT_TRUE(ReadTextSample(oneLine, "UTF-8", 1).Lines.empty()) << "no line break within the sample";

  // Starting at row 2 skips the first line, and ReachedEnd is set because the whole file fits in
  // the sample.
  const TTextSample fromRow = ReadTextSample(dir.Write("s.csv", "a\nb\nc\n"), "UTF-8", 2);
  EXPECT_EQ(fromRow.Lines, (std::vector<std::string>{"b", "c"}));
  EXPECT_TRUE(fromRow.ReachedEnd);
}

}  // namespace
}  // namespace corvina
