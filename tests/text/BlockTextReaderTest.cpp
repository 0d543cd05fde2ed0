/*
 * Tests TBlockTextReader, which turns a file into lines, either from the whole file held in memory
 * or block by block; most tests run both ways and expect the same lines. A table of charset cases
 * covers byte-order marks, named encodings, decoding to UTF-8 and every kind of line break. Other
 * tests put a block boundary inside a multi-byte character, a surrogate pair or a CR LF pair. The
 * rest cover very long lines, the line-length cap, line positions with SetStart, and the static
 * helpers. The fixture fixes the ANSI code page before each test, so Ansi bytes always decode the
 * same way.
 */
#include "text/BlockTextReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Errors.h"
#include "platform/Codec.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The boundary tests place bytes relative to this block size.
constexpr std::size_t kBlock = TBlockTextReader::kBlockSize;

std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (const char16_t u : text) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

// Reads until ReadLine returns false, copying each line into a string as soon as it is read.
std::vector<std::string> ReadAll(TBlockTextReader& reader) {
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.ReadLine(line)) lines.emplace_back(line);
  return lines;
}

// Reads the file whole in memory and again block by block; both must give the same lines.
std::vector<std::string> ReadFile(const std::string& path, const std::string& encoding, bool inMemory) {
  TBlockTextReader reader;
  // -1 turns off holding the file in memory; with the default, small files are held in memory (see
  // SmallFilesAreHeldInMemory).
  if (!inMemory) reader.SetMaxInMemorySize(-1);
  reader.OpenFile(path);
  // The encoding is set after OpenFile, which would otherwise leave "Auto Detect" in place.
  if (!encoding.empty()) reader.SetEncoding(encoding);
  // Checks that the mode actually used is the one asked for, so each call tests what its caller
  // intends.
  EXPECT_EQ(reader.InMemory(), inMemory);
  return ReadAll(reader);
}

class BlockTextReaderTest : public ::testing::Test {
 protected:
  // Code page 1252 decides how Ansi bytes decode: in the Windows1252 case, byte 0x80 becomes the
  // three-byte UTF-8 euro sign.
  void SetUp() override { TCodec::SetAnsiCodePage(1252); }
  test::TempDir FDir;
};

// bytes is the file's content, resolved is what EncodingName must report, and lines are the
// expected lines as UTF-8.
struct TCharsetCase {
  const char* name;
  std::string bytes;
  const char* encoding;  // "" leaves "Auto Detect" from OpenFile
  const char* resolved;
  std::vector<std::string> lines;
};

// With auto-detection, a UTF-8 mark resolves to UTF-8 and no mark resolves to Ansi. A name that is
// not recognised is reported as given, but its bytes decode as Ansi. In Ansi mode, each line is
// decided on its own: a valid UTF-8 line is kept, another is decoded through the code page. In
// UTF-8 mode, a line with a valid multi-byte sequence has only its bad byte replaced, while a line
// with none falls back to Ansi. A mark is dropped only at the file's start.
const TCharsetCase kCharsetCases[] = {
    {"Utf8WithMarkAutoDetect", "\xEF\xBB\xBF" "a,\xC3\xA9\r\nb\r\n", "", "UTF-8", {"a,\xC3\xA9", "b"}},
    {"Utf8WithMarkNamedAnsi", "\xEF\xBB\xBF" "a\nb", "Ansi", "Ansi", {"a", "b"}},
    {"Utf8WithoutMarkAutoDetectIsAnsi", "a,\xC3\xA9\nb", "", "Ansi", {"a,\xC3\xA9", "b"}},
    {"Utf8WithoutMarkNamed", "a,\xC3\xA9\nb", "UTF-8", "UTF-8", {"a,\xC3\xA9", "b"}},
    {"AutoDetectNamedExplicitly", "\xEF\xBB\xBF" "x", "Auto Detect", "UTF-8", {"x"}},
    {"UnknownNameReadsAsAnsi", "caf\xE9", "Latin", "Latin", {"caf\xC3\xA9"}},
    {"Windows1252", "caf\xE9 \x80\r\n\x93q\x94\r\n", "", "Ansi", {"caf\xC3\xA9 \xE2\x82\xAC", "\xE2\x80\x9Cq\xE2\x80\x9D"}},
    {"AnsiDecidedPerLine", "\xC3\xA9\ncaf\xE9\n", "", "Ansi", {"\xC3\xA9", "caf\xC3\xA9"}},
    {"BadByteInUtf8LineReplacedAlone", "\xC3\xA9\xFFx\n", "UTF-8", "UTF-8", {"\xC3\xA9\xEF\xBF\xBDx"}},
    {"Utf8LineWithoutMultiByteFallsBackToAnsi", "caf\xE9\n", "UTF-8", "UTF-8", {"caf\xC3\xA9"}},
    {"Utf16LEWithMark", "\xFF\xFE" + Utf16(u"a,\u00E9\r\nb", false), "", "Unicode", {"a,\xC3\xA9", "b"}},
    {"Utf16LEWithoutMark", Utf16(u"a\nb\n", false), "Unicode", "Unicode", {"a", "b"}},
    {"Utf16BEWithMark", "\xFE\xFF" + Utf16(u"a\r\nb\r", true), "", "Unicode Big Endian", {"a", "b"}},
    {"Utf16BEWithoutMark", Utf16(u"a\rb", true), "Unicode Big Endian", "Unicode Big Endian", {"a", "b"}},
    {"Utf16SurrogatePair", "\xFF\xFE" + Utf16(u"\U0001F600\n\u0A0D", false), "", "Unicode",
     {"\xF0\x9F\x98\x80", "\xE0\xA8\x8D"}},
    {"EmptyFile", "", "", "Ansi", {}},
    {"MarkOnly", "\xEF\xBB\xBF", "", "UTF-8", {""}},
    {"LastLineWithoutBreak", "a\nb", "", "Ansi", {"a", "b"}},
    {"EmptyLineAtEnd", "a\n\n", "", "Ansi", {"a", ""}},
    {"OnlyALineBreak", "\n", "", "Ansi", {""}},
    {"CarriageReturnsAlone", "a\rb\r\rc", "", "Ansi", {"a", "b", "", "c"}},
    {"MixedBreaks", "a\r\nb\nc\rd", "", "Ansi", {"a", "b", "c", "d"}},
    {"NulBytesStayInLine", std::string("a\0b\n\0\n", 6), "", "Ansi", {std::string("a\0b", 3), std::string("\0", 1)}},
    {"MarkOnlyRemovedAtStart", "\xEF\xBB\xBF" "a\xEF\xBB\xBF" "b\n\xEF\xBB\xBF" "c", "", "UTF-8",
     {"a\xEF\xBB\xBF" "b", "\xEF\xBB\xBF" "c"}},
};

// Combines the code-page fixture with the TCharsetCase parameter.
class BlockTextReaderCharsetTest : public BlockTextReaderTest, public ::testing::WithParamInterface<TCharsetCase> {};

TEST_P(BlockTextReaderCharsetTest, ReadsLines) {
  const TCharsetCase& c = GetParam();
  const std::string path = FDir.Write("in.txt", c.bytes);
  for (const bool inMemory : {true, false}) {
    SCOPED_TRACE(inMemory ? "in memory" : "block by block");
    TBlockTextReader reader;
    if (!inMemory) reader.SetMaxInMemorySize(-1);
    reader.OpenFile(path);
    // An empty encoding in the row leaves detection to OpenFile.
    if (*c.encoding != '\0') reader.SetEncoding(c.encoding);
    EXPECT_EQ(reader.EncodingName(), c.resolved);
    EXPECT_THAT(ReadAll(reader), ElementsAreArray(c.lines));
    EXPECT_FALSE(reader.HasMore());
    // Reading past the end gives an empty line rather than failing.
    EXPECT_EQ(reader.ReadLine(), "");  // past the end: the empty line
    // Rewind starts over from the file's start, and the same lines come back, with the mark
    // skipped again.
    reader.Rewind();
    EXPECT_THAT(ReadAll(reader), ElementsAreArray(c.lines));
  }
}

INSTANTIATE_TEST_SUITE_P(Charsets, BlockTextReaderCharsetTest, ::testing::ValuesIn(kCharsetCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BlockTextReaderTest, LinesAcrossBlockBoundariesComeWholeInOrderOnce) {
  // 10 MiB of lines of growing length, so that boundaries fall at many places within lines.
  std::vector<std::string> expected;
  std::string bytes;
  // Line i is its number followed by i % 997 'x' characters, so line lengths vary up to about a
  // thousand bytes. Every third line ends in CR LF, the others in LF.
  for (std::size_t i = 0; bytes.size() < 10 * 1024 * 1024; ++i) {
    expected.push_back(std::to_string(i) + std::string(i % 997, 'x'));
    bytes += expected.back() + (i % 3 == 0 ? "\r\n" : "\n");
  }
  const std::string path = FDir.Write("big.txt", bytes);
  // Read block by block and again in memory; 10 MiB is below the in-memory cap checked in
  // SmallFilesAreHeldInMemory.
  EXPECT_EQ(ReadFile(path, "", false), expected);
  EXPECT_EQ(ReadFile(path, "", true), expected);
}

TEST_F(BlockTextReaderTest, BoundaryInsideMultiByteCharacterKeepsItWhole) {
  // "€" (3 bytes) starts at the last byte of the first block, and again of the second.
  std::string bytes(kBlock - 1, 'a');
  // The first three-byte character starts at index kBlock - 1. After it come kBlock - 3 'b' bytes,
  // so the second character starts at 2 * kBlock - 1, the last byte of the second block.
  bytes += "\xE2\x82\xAC";
  bytes += std::string(kBlock - 3, 'b');
  bytes += "\xE2\x82\xAC\nz";
  const std::string path = FDir.Write("euro.txt", bytes);
  // Ansi mode keeps this line as well, since the line is valid UTF-8.
  for (const char* encoding : {"Ansi", "UTF-8"}) {
    SCOPED_TRACE(encoding);
    const auto lines = ReadFile(path, encoding, false);
    ASSERT_EQ(lines.size(), 2U);
    // The first line is everything before the final "\nz", which is two bytes.
    EXPECT_EQ(lines[0], bytes.substr(0, bytes.size() - 2));
    EXPECT_EQ(lines[1], "z");
  }
}

TEST_F(BlockTextReaderTest, BoundaryInsideSurrogatePairKeepsItWhole) {
  // Mark (2 bytes) + units: the pair's high half ends the first block.
  std::u16string text(kBlock / 2 - 2, u'a');
  text += u"\U0001F600\nq";
  const std::string path = FDir.Write("pair.txt", "\xFF\xFE" + Utf16(text, false));
  const auto lines = ReadFile(path, "", false);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0], std::string(kBlock / 2 - 2, 'a') + "\xF0\x9F\x98\x80");
  EXPECT_EQ(lines[1], "q");
}

TEST_F(BlockTextReaderTest, LineBreakSplitByBoundaryIsOneBreak) {
  struct TCase {
    const char* name;
    std::string tail;  // bytes from the last byte of the first block on
    std::vector<std::string> lines;
  };
  // In CrCrLf the first CR is a break of its own and the CR LF after it is one more, which gives
  // two empty lines before "b".
  const TCase cases[] = {
      {"CrLfSplit", "\r\nb", {"", "b"}},
      {"LoneCrAtEnd", "\rb", {"", "b"}},
      {"CrCrLf", "\r\r\nb", {"", "", "b"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first(kBlock - 1, 'a');
    const std::string path = FDir.Write("crlf.txt", first + c.tail);
    auto expected = c.lines;
    // The first expected line is the run of 'a' bytes that fills the first block up to the tail.
    expected[0] = first;
    EXPECT_EQ(ReadFile(path, "", false), expected);
  }
}

TEST_F(BlockTextReaderTest, LinesOfSeveralMegabytes) {
  // Each long line is over 9 MiB, several thousand times the block size, in both modes.
  const std::string longLine(9 * 1024 * 1024 + 17, 'L');
  const std::string path = FDir.Write("long.txt", "h\n" + longLine + "\r\n" + longLine + "\nt");
  for (const bool inMemory : {false, true}) {
    const auto lines = ReadFile(path, "", inMemory);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], "h");
    EXPECT_EQ(lines[1], longLine);
    EXPECT_EQ(lines[2], longLine);
    EXPECT_EQ(lines[3], "t");
  }
}

// A file without line breaks read block by block is refused once its line passes the cap, instead
// of being gathered into memory whole; lines within the cap are read as they are.
TEST_F(BlockTextReaderTest, ALineBeyondTheCapIsRefusedWithItsPosition) {
  // A cap of one block plus 100 bytes.
  constexpr std::size_t kCap = kBlock + 100;
  const std::string fits(kCap, 'a');
  // The "fits" line is exactly kCap bytes and is read. The next line, with no break, starts at 2 +
  // kCap + 1 = kCap + 3.
  const std::string path8 = FDir.Write("endless.txt", "h\n" + fits + "\n" + std::string(3 * kBlock, 'b'));
  const std::string path16 =
      FDir.Write("endless16.txt", "\xFF\xFE" + Utf16(u"h\n", false) + std::string(3 * kBlock, 'b'));
  const struct {
    std::string path;
    std::size_t lines;  // read before the refusal
    std::int64_t at;
  } cases[] = {{path8, 2, static_cast<std::int64_t>(kCap + 3)}, {path16, 1, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TBlockTextReader reader;
    // Block-by-block reading, where the cap applies.
    reader.SetMaxInMemorySize(-1);
    reader.SetMaxLineLength(kCap);
    reader.OpenFile(c.path);
    std::vector<std::string> lines;
    std::string_view line;
    const auto readAll = [&] {
      while (reader.ReadLine(line)) lines.emplace_back(line);
    };
    EXPECT_THAT(readAll, ThrowsMessage<Error>(StrEq("Line too long in \"" + c.path + "\": the line that starts at byte " +
                                                    std::to_string(c.at) + " is longer than " + std::to_string(kCap) +
                                                    " bytes (is it a text file?)")));
    // Lines read before the refusal stay in the list.
    EXPECT_EQ(lines.size(), c.lines);
  }
}

TEST_F(BlockTextReaderTest, StartAtPositionOfALine) {
  struct TCase {
    const char* name;
    std::string bytes;
  };
  const TCase cases[] = {
      {"LineFeeds", "l1\nl2\nl3\nl4"},
      {"MarkAndMultiByte", "\xEF\xBB\xBF\xC3\xA9" "1\r\n\xE2\x82\xAC\xE2\x82\xAC" "2\r\nl3\r\nl4"},
      {"Utf16", "\xFF\xFE" + Utf16(u"\u00E91\r\n\u20AC2\rl3\nl4", false)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = FDir.Write("start.txt", c.bytes);
    for (const bool inMemory : {true, false}) {
      TBlockTextReader reader;
      if (!inMemory) reader.SetMaxInMemorySize(-1);
      reader.OpenFile(path);
      reader.ReadLine();
      reader.ReadLine();
      // The position taken after two lines is where the third line starts. Cases with a mark,
      // multi-byte characters and UTF-16 check that the value still matches LinePosition.
      const std::int64_t third = reader.Position();
      EXPECT_EQ(reader.ReadLine(), "l3");
      EXPECT_EQ(reader.LinePosition(), third);
      // SetStart and then Rewind restart reading at the third line. LinesRead then counts only the
      // two lines from that point.
      reader.SetStart(third);
      reader.Rewind();
      EXPECT_THAT(ReadAll(reader), ElementsAre("l3", "l4"));
      EXPECT_EQ(reader.LinesRead(), 2);
    }
  }
}

TEST_F(BlockTextReaderTest, MissingFileRaises) {
  const std::string path = FDir.File("missing.txt");
  TBlockTextReader reader;
  EXPECT_THAT([&] { reader.OpenFile(path); },
              ThrowsMessage<Error>(StrEq("Cannot open \"" + path + "\": No such file or directory")));
}

TEST_F(BlockTextReaderTest, SmallFilesAreHeldInMemory) {
  TBlockTextReader reader;
  reader.OpenFile(FDir.Write("small.txt", "a\n"));
  EXPECT_TRUE(reader.InMemory());
  // Pins the in-memory cap's value, so any change to it shows up here.
  EXPECT_EQ(TBlockTextReader::kMaxInMemorySize, 104857599);
}

TEST_F(BlockTextReaderTest, ReadFirstLinesTrimsTheEnds) {
  const std::string path = FDir.Write("first.txt", "\xEF\xBB\xBF  a \t\r\nb\x01\nc\nd\n");
  std::vector<std::string> list{"kept"};
  // Appends after what the list already holds and reads 3 lines. The mark is dropped. Trailing
  // blanks, tab, CR and control characters are cut, while leading blanks stay.
  TBlockTextReader::ReadFirstLines(path, 3, list, "Auto Detect");
  EXPECT_THAT(list, ElementsAre("kept", "  a", "b", "c"));
}

TEST(BlockTextReaderStatic, BaseName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/in/data.csv", "data"}, {"data.tar.gz", "data.tar"}, {"/in/noext", "noext"},
      {"x.csvy.csv", "x.csvy"}, {"/a.b/c", "c"},              {"", ""},
  };
  // Drops the folder and only the last extension. A dot in a folder name is not taken as an
  // extension.
  for (const auto& [path, expected] : cases) EXPECT_EQ(TBlockTextReader::BaseName(path), expected) << path;
}

TEST(BlockTextReaderStatic, DetectCharset) {
  const test::TempDir dir;
  const std::pair<std::string, const char*> cases[] = {
      {std::string("\0A\0B", 4), "Unicode Big Endian"},
      {std::string("A\0B\0", 4), "Unicode"},
      {"plain ascii", "UTF-8"},
      {"\xEF\xBB\xBF" "a", "UTF-8"},
      {"\xFF\xFE", "Unicode"},
      {"\xFE\xFF" "ab", "Unicode Big Endian"},
      {std::string("\0A\0", 3), "UTF-8"},  // fewer than 4 bytes
      {"", "UTF-8"},
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(TBlockTextReader::DetectCharset(dir.Write("d.txt", bytes)), expected);
  }
  // The answer comes from a mark, or from where zero bytes fall in the first four bytes: zeros at
  // even offsets mean big endian, at odd offsets little endian. Anything else gives UTF-8,
  // including files under four bytes, empty files and missing files.
  EXPECT_EQ(TBlockTextReader::DetectCharset(dir.File("missing")), "UTF-8");
}

}  // namespace
}  // namespace corvina
