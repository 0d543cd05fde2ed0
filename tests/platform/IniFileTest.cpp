/*
 * Checks TIniFile and TMyIniFile, which read and edit INI files. Reads match section and key names
 * without regard to case, trim blanks, strip one matching pair of quotes and stop at the first
 * matching section and key. They accept UTF-8 with or without a mark and UTF-16LE with a mark.
 * Writes rewrite only the affected line and keep every other byte, the file's encoding and its
 * mode, adding new sections and keys at the end. The two classes differ in how long a value they
 * return.
 */
#include "platform/IniFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/Errors.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// UTF-8 (BMP only) to UTF-16LE, for fixtures.
std::string Utf16(const std::string& utf8) {
  // Handles only one-, two- and three-byte sequences and writes each code point as two bytes, low
  // byte first, with no surrogate pairs and no mark.
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    unsigned cp = b;
    std::size_t len = 1;
    if (b >= 0xE0) {
      cp = b & 0x0F, len = 3;
    } else if (b >= 0xC0) {
      cp = b & 0x1F, len = 2;
    }
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += static_cast<char>(cp & 0xFF);
    out += static_cast<char>(cp >> 8);
    i += len;
  }
  return out;
}

const std::string kMark16 = "\xFF\xFE";

struct ReadCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;
};

// Names are compared without regard to case after trimming blanks on both sides. Only the first
// section and key of a name count, so a second [S] is never searched. A line starting with ';'
// after blanks is a comment, but a ';' later in a value is kept.
TEST(TIniFile, ReadsByThePrivateProfileRules) {
  const ReadCase cases[] = {
      {"Plain", "[S]\r\nk=v\r\n", "S", "k", "v"},
      {"NamesIgnoreCase", "[Sec]\nKey=v\n", "sEC", "kEY", "v"},
      {"BlanksTrimmed", "[S]\n  k  =  v w \t\r\n", "S", "k", "v w"},
      {"SectionNameBlanksTrimmed", "  [ S ]  \nk=v\n", " S ", " k ", "v"},
      {"DoubleQuotesRemoved", "[S]\nk=\" a \"\n", "S", "k", " a "},
      {"SingleQuotesRemoved", "[S]\nk='a'\n", "S", "k", "a"},
      {"OnlyOnePairRemoved", "[S]\nk=\"\"a\"\"\n", "S", "k", "\"a\""},
      {"UnmatchedQuotesKept", "[S]\nk=\"a'\n", "S", "k", "\"a'"},
      {"LoneQuoteKept", "[S]\nk=\"\n", "S", "k", "\""},
      {"EmptyQuotes", "[S]\nk=\"\"\n", "S", "k", ""},
      {"EmptyValueIsNotDefault", "[S]\nk=\n", "S", "k", ""},
      {"FirstKeyWins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
      {"FirstSectionWins", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},
      {"KeyOfSecondSameSectionHidden", "[S]\nk=1\n[S]\nj=3\n", "S", "j", "dflt"},
      {"CommentLineIgnored", "[S]\n;k=1\n  ; k=2\nk=3\n", "S", "k", "3"},
      {"CommentOnlyKeyMissing", "[S]\n;k=1\n", "S", "k", "dflt"},
      {"SemicolonInValueKept", "[S]\nk=a ; b\n", "S", "k", "a ; b"},
      {"EqualsInValueKept", "[S]\nk=a=b\n", "S", "k", "a=b"},
      {"MissingKey", "[S]\nk=v\n", "S", "x", "dflt"},
      {"MissingSection", "[S]\nk=v\n", "T", "k", "dflt"},
      {"KeyBeforeAnySectionIgnored", "k=1\n[S]\n", "S", "k", "dflt"},
      {"LineWithoutEqualsIsNoKey", "[S]\nk\n", "S", "k", "dflt"},
      {"NoFinalLineEnd", "[S]\nk=v", "S", "k", "v"},
      {"Utf8MarkSkipped", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},
      {"Utf8Value", "[S]\nk=M\xC3\xA4rz\n", "S", "k", "M\xC3\xA4rz"},
      {"Utf16LeWithMark", kMark16 + Utf16("[S]\r\nk=M\xC3\xA4rz\r\n"), "S", "k", "M\xC3\xA4rz"},
      {"Utf16LeNoFinalLineEnd", kMark16 + Utf16("[S]\r\nk=\"x \""), "S", "k", "x "},
      {"SectionHeaderWithTrailingText", "[S] ; note\nk=v\n", "S", "k", "v"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIniFile ini(dir.Write("read.ini", c.file));
    EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected);
  }
}

// With no file every read gives the default, and ReadString trims trailing blanks off the default
// too.
TEST(TIniFile, MissingFileGivesDefaultsWithTrailingBlanksDropped) {
  test::TempDir dir;
  TIniFile ini(dir.File("none.ini"));
  EXPECT_EQ(ini.ReadString("S", "k", "x  "), "x");
  EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
  EXPECT_FALSE(ini.SectionExists("S"));
  EXPECT_TRUE(ini.ReadSections().empty());
}

TEST(TIniFile, OddAndBinaryInputNeverCrashes) {
  // Inputs with NULs, a lone mark, an odd UTF-16 byte count, an unclosed section header or lone
  // surrogates must parse without throwing.
  const std::string inputs[] = {
      std::string("\0\xFF[S]\x00\nk=\xFE\x00v\n", 14),
      "[",
      "[]\n=\n",
      "\xFF\xFE",
      "\xFF\xFE[\x00S",  // odd byte count
      std::string(3, '\n') + "[S" + std::string(5000, ']') + "\nk==\n",
      kMark16 + "\x00\xD8\x00\xDC\x00\xD8=\x00",  // pair, lone surrogate
  };
  test::TempDir dir;
  for (const auto& bytes : inputs) {
    TMyIniFile ini(dir.Write("odd.ini", bytes));
    EXPECT_NO_THROW({
      ini.ReadString("S", "k", "");
      ini.ReadSections();
      ini.ReadSectionValues("S");
      ini.ReadInteger("S", "k", 0);
    });
  }
  // A NUL inside a value is part of the value, not its end.
  TIniFile ini(dir.Write("odd.ini", std::string("[S]\nk=a\0b\n", 11)));
  EXPECT_EQ(ini.ReadString("S", "k", ""), std::string("a\0b", 3));
}

struct LengthCase {
  const char* name;
  std::size_t length;
  bool quoted;
  std::size_t plainExpected;
  std::size_t myExpected;
};

TEST(TIniFile, LongValuesAreCutToTheValueBuffer) {
  // TIniFile returns at most 2047 characters and TMyIniFile at most 307200. Quotes around a value
  // at the limit do not count toward it, and the key after a cut value still reads.
  const LengthCase cases[] = {
      {"Short", 100, false, 100, 100},
      {"PlainBufferFull", 2047, false, 2047, 2047},
      {"PlainBufferOver", 2048, false, 2047, 2048},
      {"ThreeHundredThousand", 300000, false, 2047, 300000},
      {"AtLimit", 307200, false, 2047, 307200},
      {"AtLimitQuoted", 307200, true, 2047, 307200},
      {"OneBeyond", 307201, false, 2047, 307200},
      {"FarBeyond", 400000, false, 2047, 307200},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The last character differs, so a cut shows up as a missing 'y'.
    std::string value(c.length, 'x');
    value.back() = 'y';
    const std::string stored = c.quoted ? "\"" + value + "\"" : value;
    const std::string path = dir.Write("long.ini", "[S]\r\nk=" + stored + "\r\nnext=1\r\n");
    EXPECT_EQ(TIniFile(path).ReadString("S", "k", "").size(), c.plainExpected);
    const std::string whole = TMyIniFile(path).ReadString("S", "k", "");
    EXPECT_EQ(whole.size(), c.myExpected);
    EXPECT_EQ(whole, value.substr(0, c.myExpected));
    EXPECT_EQ(TMyIniFile(path).ReadInteger("S", "next", 0), 1);
  }
}

TEST(TIniFile, CutCountsCharactersNotBytes) {
  test::TempDir dir;
  std::string value;
  for (int i = 0; i < 3000; ++i) value += "\xC3\xA4";
  const std::string path = dir.Write("umlaut.ini", "[S]\nk=" + value + "\n");
  // 3000 two-byte characters are cut to 2047 characters, which is 4094 bytes, not 2047 bytes.
  EXPECT_EQ(TIniFile(path).ReadString("S", "k", ""), value.substr(0, 2047 * 2));
}

TEST(TIniFile, ReadsIntegersAndBooleans) {
  struct Case {
    const char* stored;
    std::int32_t integer;  // default 42
    bool boolean;          // default true
  };
  // Numbers may be decimal, or hex with 0x or $, and $FFFFFFFF wraps to -1. A decimal beyond int32
  // or trailing text gives the default. Quotes are stripped first, so " 5" reads 5. ReadBool is
  // true for any nonzero integer and falls back to its default when the text is no number.
  const Case cases[] = {
      {"12", 12, true},           {"-7", -7, true},          {"0", 0, false},
      {"0x1F", 31, true},         {"$ff", 255, true},        {"$FFFFFFFF", -1, true},
      {"abc", 42, true},          {"12abc", 42, true},       {"", 42, true},
      {"2147483647", 2147483647, true}, {"2147483648", 42, true}, {"-2147483648", INT32_MIN, true},
      {"\" 5\"", 5, true},        {"true", 42, true},        {"-1", -1, true},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TIniFile ini(dir.Write("num.ini", std::string("[S]\nk=") + c.stored + "\n"));
    EXPECT_EQ(ini.ReadInteger("S", "k", 42), c.integer);
    EXPECT_EQ(ini.ReadBool("S", "k", true), c.boolean);
  }
  TIniFile ini(dir.Write("num.ini", "[S]\nk=true\n"));
  // "true" is not a number, so the default false comes back.
  EXPECT_FALSE(ini.ReadBool("S", "k", false));
  EXPECT_FALSE(ini.ReadBool("S", "missing", false));
}

TEST(TIniFile, EmptySectionCountsAsAbsent) {
  test::TempDir dir;
  // A section with no key lines counts as absent for SectionExists, yet ReadSections still lists
  // it. The second [full] is neither listed again nor searched, so c is not found.
  TIniFile ini(dir.Write("s.ini", "[Empty]\n\n[Comments]\n;a=1\n[Full]\na=1\nb= \" 2\"\n[full]\nc=3\n"));
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_FALSE(ini.SectionExists("Comments"));
  EXPECT_TRUE(ini.SectionExists("FULL"));
  EXPECT_THAT(ini.ReadSections(), ElementsAre("Empty", "Comments", "Full"));
  EXPECT_THAT(ini.ReadSection("full"), ElementsAre("a", "b"));
  EXPECT_THAT(ini.ReadSectionValues("Full"), ElementsAre(Pair("a", "1"), Pair("b", " 2")));
  EXPECT_TRUE(ini.ValueExists("Full", "B"));
  EXPECT_FALSE(ini.ValueExists("Full", "c"));
}

TEST(TIniFile, WriteKeepsEveryOtherLineByteForByte) {
  test::TempDir dir;
  const std::string before =
      "; top comment\n"
      "[Load]\r\n"
      "  Name = old value \n"
      "Other=\"x\"\t\r\n"
      "\r\n"
      "[Next]\n"
      "odd line without equals\n"
      "z=1";
  const std::string path = dir.Write("keep.ini", before);
  TIniFile ini(path);
  // The changed line is rewritten as Name=new with CRLF and loses its blanks; every other line
  // keeps its bytes and line ends.
  ini.WriteString("load", "NAME", "new");
  EXPECT_EQ(test::TempDir::Read(path),
            "; top comment\n"
            "[Load]\r\n"
            "Name=new\r\n"
            "Other=\"x\"\t\r\n"
            "\r\n"
            "[Next]\n"
            "odd line without equals\n"
            "z=1");
  ini.WriteString("Load", "Added", "a");  // after the last non-blank line of the section
  ini.WriteString("Next", "y", "2");      // after a last line without line end
  // A missing section goes at the end, with CRLF line ends.
  ini.WriteString("New", "k", "v");
  EXPECT_EQ(test::TempDir::Read(path),
            "; top comment\n"
            "[Load]\r\n"
            "Name=new\r\n"
            "Other=\"x\"\t\r\n"
            "Added=a\r\n"
            "\r\n"
            "[Next]\n"
            "odd line without equals\n"
            "z=1\r\n"
            "y=2\r\n"
            "[New]\r\n"
            "k=v\r\n");
}

TEST(TIniFile, WriteUpdatesOnlyTheFirstOfDuplicates) {
  test::TempDir dir;
  const std::string path = dir.Write("dup.ini", "[S]\nk=1\nk=2\n[S]\nk=3\n");
  // Only the first k in the first [S] changes; the rewritten line gets CRLF while the others keep
  // LF.
  TIniFile(path).WriteInteger("S", "k", 9);
  EXPECT_EQ(test::TempDir::Read(path), "[S]\nk=9\r\nk=2\n[S]\nk=3\n");
}

TEST(TIniFile, WriteCreatesMissingFileAndKeepsMode) {
  test::TempDir dir;
  const std::string path = dir.File("new.ini");
  TIniFile ini(path);
  // Booleans are written as 1 and 0 into the new file, with CRLF.
  ini.WriteBool("S", "On", true);
  ini.WriteBool("S", "Off", false);
  EXPECT_EQ(test::TempDir::Read(path), "[S]\r\nOn=1\r\nOff=0\r\n");
  // The rewrite must keep the mode the file already had.
  chmod(path.c_str(), 0600);
  ini.WriteString("S", "On", "x");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TIniFile, QuoteWrappingRoundTrips) {
  struct Case {
    const char* name;
    const char* value;
    const char* line;  // as written to the file
  };
  // A value is wrapped in double quotes when it begins or ends with a blank or is wrapped in a
  // matching quote pair, so the read's trim and strip return the same text. A lone quote or
  // mismatched quotes are written bare.
  const Case cases[] = {
      {"Plain", "a b", "k=a b"},
      {"Empty", "", "k="},
      {"LeadingBlank", " a", "k=\" a\""},
      {"TrailingTab", "a\t", "k=\"a\t\""},
      {"OnlyBlank", " ", "k=\" \""},
      {"DoubleQuoted", "\"a\"", "k=\"\"a\"\""},
      {"SingleQuoted", "'a'", "k=\"'a'\""},
      {"LoneQuote", "\"", "k=\""},
      {"MixedQuotes", "\"a'", "k=\"a'"},
      {"InnerQuotes", "a \"b\" c", "k=a \"b\" c"},
      {"Semicolon", "; not a comment", "k=; not a comment"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("q.ini", "[S]\r\n");
    TIniFile ini(path);
    ini.WriteString("S", "k", c.value);
    EXPECT_EQ(test::TempDir::Read(path), std::string("[S]\r\n") + c.line + "\r\n");
    EXPECT_EQ(ini.ReadString("S", "k", "dflt"), c.value);
  }
}

TEST(TIniFile, Utf16LeFileStaysUtf16Le) {
  test::TempDir dir;
  const std::string untouched = Utf16("; Gr\xC3\xBC\xC3\x9F" "e\r\n[S]\r\nk=old\r\n");
  const std::string path = dir.Write("wide.ini", kMark16 + untouched);
  TIniFile ini(path);
  // The trailing blank makes the written value quoted. The new section and value are written as
  // UTF-16LE, and the comment line keeps its bytes.
  ini.WriteString("S", "k", "M\xC3\xA4rz ");
  ini.WriteString("T", "n", "\xE2\x82\xAC");
  const std::string expected =
      kMark16 + Utf16("; Gr\xC3\xBC\xC3\x9F" "e\r\n[S]\r\nk=\"M\xC3\xA4rz \"\r\n[T]\r\nn=\xE2\x82\xAC\r\n");
  EXPECT_EQ(test::TempDir::Read(path), expected);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "M\xC3\xA4rz ");
  EXPECT_EQ(ini.ReadString("t", "N", ""), "\xE2\x82\xAC");
}

TEST(TIniFile, EraseSectionAndDeleteKey) {
  test::TempDir dir;
  const std::string path = dir.Write("e.ini", "[A]\nx=1\ny=2\n\n[B]\nz=3\n[A]\nw=4\n");
  TIniFile ini(path);
  // Key names match without regard to case, and DeleteKey drops only that line.
  ini.DeleteKey("A", "Y");
  EXPECT_EQ(test::TempDir::Read(path), "[A]\nx=1\n\n[B]\nz=3\n[A]\nw=4\n");
  // Erasing removes the first [A] and its lines up to the next header, blank line included, and
  // leaves the later [A].
  ini.EraseSection("a");
  EXPECT_EQ(test::TempDir::Read(path), "[B]\nz=3\n[A]\nw=4\n");
  EXPECT_EQ(ini.ReadString("A", "w", ""), "4");  // the next one of that name now comes first
  // A missing section or key leaves the file unchanged.
  ini.EraseSection("missing");
  ini.DeleteKey("B", "missing");
  EXPECT_EQ(test::TempDir::Read(path), "[B]\nz=3\n[A]\nw=4\n");
}

TEST(TIniFile, UnwritableFileRaisesErrorNamingIt) {
  test::TempDir dir;
  // The folder does not exist, so the write fails and the error quotes the system message.
  const std::string path = dir.File("no/such/folder/x.ini");
  TIniFile ini(path);
  EXPECT_THAT([&] { ini.WriteString("S", "k", "v"); },
              ThrowsMessage<Error>(StrEq("Unable to write to \"" + path + "\": No such file or directory")));
}

TEST(TIniFile, LineBreakInValueIsRefusedNotWrittenHalf) {
  test::TempDir dir;
  const std::string path = dir.Write("lb.ini", "[S]\r\nk=v\r\n");
  TIniFile ini(path);
  // A value holding CR or LF is refused before anything is written, so the file keeps its old
  // bytes.
  EXPECT_THAT([&] { ini.WriteString("S", "k", "a\r\n[Evil]"); },
              ThrowsMessage<Error>(StrEq("Unable to write to \"" + path +
                                         "\": the value of key \"k\" holds a line break")));
  EXPECT_EQ(test::TempDir::Read(path), "[S]\r\nk=v\r\n");
}

}  // namespace
}  // namespace corvina
