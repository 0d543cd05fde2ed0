/*
 * Tests TTxtWriter, the writer of delimited text files. WriteFile sets the file name, encoding,
 * delimiter, quote and header flag, then calls BeforeWork, NewRecord, SetValue and Write for each
 * row, and AfterWork. It returns the file's bytes so each case can compare them exactly. The cases
 * cover encodings and their marks, quoting and line breaks, the header, date placeholders in file
 * names, moving an existing file to .bak, creating missing folders, and refusing links and folders
 * where a file or its .bak would go.
 */
#include "engine/TxtWriter.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Errors.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

class TTxtWriterTest : public ::testing::Test {
 protected:
  // Writes the rows (header from names when given) and returns the file's bytes.
  std::string WriteFile(const std::string& name, const std::vector<std::string>& names,
                        const std::vector<std::vector<std::string>>& rows, const std::string& encoding = "UTF-8",
                        const std::string& delimiter = ",", const std::string& quote = "\"") {
    TTxtWriter writer;
    writer.SetFileName(FDir.File(name));
    writer.SetEncoding(encoding);
    writer.SetDelimiter(delimiter);
    writer.SetQuote(quote);
    writer.SetWriteHeader(!names.empty());
    writer.SetFieldNames(names);
    writer.BeforeWork();
    for (const auto& row : rows) {
      writer.NewRecord();
      for (std::size_t i = 0; i < row.size(); ++i) writer.SetValue(static_cast<std::int32_t>(i), row[i]);
      writer.Write();
    }
    writer.AfterWork();
    return test::TempDir::Read(FDir.File(name));
  }

  test::TempDir FDir;
};

TEST_F(TTxtWriterTest, EncodingsAndMarks) {
  struct TCase {
    const char* encoding;
    std::string bytes;
  };
  const std::string utf8 = "\"h\"\r\n\"\xC3\xA9\"\r\n";
  // The length is passed because the bytes contain NULs, and without it the string would end at
  // the first one.
  const std::string le("\"\0h\0\"\0\r\0\n\0\"\0\xE9\0\"\0\r\0\n\0", 20);
  std::string be;
  // The big-endian expectation is built by swapping each pair of bytes of the little-endian one.
  for (std::size_t i = 0; i < le.size(); i += 2) be += std::string{le[i + 1], le[i]};
  // "ANSI" and both UTF-8 names without a mark give the same bytes. Only "UTF-8 + BOM", "Unicode"
  // and "Unicode Big Endian" add a mark, and "Other" gives the little-endian bytes with none.
  const TCase cases[] = {
      {"ANSI", utf8},
      {"UTF-8", utf8},
      {"UTF-8 + BOM", "\xEF\xBB\xBF" + utf8},
      {"UTF-8 without BOM", utf8},
      {"Unicode", "\xFF\xFE" + le},
      {"Unicode Big Endian", "\xFE\xFF" + be},
      {"Other", le},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.encoding);
    EXPECT_EQ(WriteFile(std::string("enc_") + c.encoding, {"h"}, {{"\xC3\xA9"}}, c.encoding), c.bytes);
  }
}

TEST_F(TTxtWriterTest, QuotingAndLineBreaks) {
  struct TCase {
    const char* name;
    std::string delimiter;
    std::string quote;
    std::vector<std::string> row;
    std::string line;
  };
  // With a quote set, every value is quoted and the quote inside it is doubled, while the other
  // quote sign stays as it is. CR LF inside a value becomes a space. An empty quote writes values
  // bare, and there is no check of values against names.
  const TCase cases[] = {
      {"QuoteDoubledLineBreaksFlattened", ",", "\"", {"a\"b\r\nc", "d"}, "\"a\"\"b c\",\"d\"\r\n"},
      {"EmptyValues", ",", "\"", {"", ""}, "\"\",\"\"\r\n"},
      {"SingleQuoteDoubledToo", ";", "'", {"O'Brien", "x\"y"}, "'O''Brien';'x\"y'\r\n"},
      {"NoQuote", "\t", "", {"a", "b c"}, "a\tb c\r\n"},
      {"MoreValuesThanNames", "|", "\"", {"1", "2", "3"}, "\"1\"|\"2\"|\"3\"\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteFile(c.name, {}, {c.row}, "UTF-8", c.delimiter, c.quote), c.line);
  }
}

TEST_F(TTxtWriterTest, HeaderUsesDelimiterAndQuote) {
  EXPECT_EQ(WriteFile("h.txt", {"id", "na'me"}, {}, "UTF-8", ";", "'"), "'id';'na''me'\r\n");
}

TEST_F(TTxtWriterTest, FileNamePlaceholders) {
  // The cases show placeholders of any case, zero-padded, usable more than once and in folder
  // parts. Text between '#' signs that is no placeholder, as in "a#b#c#", stays as written.
  const TLocalTime t{2024, 3, 5, 7, 8, 9, 0};
  const std::pair<const char*, const char*> cases[] = {
      {"out_#yyyy##mm##dd#_#hh##mi##ss#.csv", "out_20240305_070809.csv"},
      {"OUT_#YYYY#-#Mm#-#dD#.csv", "OUT_2024-03-05.csv"},
      {"#yyyy#/#yyyy#.csv", "2024/2024.csv"},
      {"no placeholder.csv", "no placeholder.csv"},
      {"a#b#c#.csv", "a#b#c#.csv"},
  };
  for (const auto& [given, expanded] : cases) EXPECT_EQ(TFileWriter::ExpandPlaceholders(given, t), expanded) << given;

  TTxtWriter writer;
  writer.SetFileName(FDir.File("plain.csv"));
  EXPECT_EQ(writer.FilePath(), FDir.File("plain.csv"));
  EXPECT_EQ(writer.DescText(), "To File: " + FDir.File("plain.csv"));
}

TEST_F(TTxtWriterTest, ExistingFileMovesToBak) {
  // Each write moves the previous file to .bak and replaces the older .bak, so only one earlier
  // version is kept.
  WriteFile("r.csv", {}, {{"1"}});
  WriteFile("r.csv", {}, {{"2"}});
  EXPECT_EQ(test::TempDir::Read(FDir.File("r.csv.bak")), "\"1\"\r\n");
  WriteFile("r.csv", {}, {{"3"}});
  EXPECT_EQ(test::TempDir::Read(FDir.File("r.csv.bak")), "\"2\"\r\n");
  EXPECT_EQ(test::TempDir::Read(FDir.File("r.csv")), "\"3\"\r\n");
}

TEST_F(TTxtWriterTest, CreatesMissingFolders) {
  EXPECT_EQ(WriteFile("new/deeper/r.csv", {}, {{"1"}}), "\"1\"\r\n");
}

TEST_F(TTxtWriterTest, RefusesLinksAndOtherFiles) {
  const std::string victim = FDir.Write("victim.txt", "keep");
  // Three cases are refused: a link at the target, a link at the .bak an existing target would
  // move to, and a folder at the target. Each error names the refused path, and afterwards neither
  // the victim nor the existing target is changed.
  ASSERT_EQ(::symlink(victim.c_str(), FDir.File("link.csv").c_str()), 0);
  FDir.Write("target.csv", "old");
  ASSERT_EQ(::symlink(victim.c_str(), FDir.File("target.csv.bak").c_str()), 0);
  std::filesystem::create_directory(FDir.File("folder.csv"));
  struct TCase {
    const char* name;
    std::string refused;
  };
  const TCase cases[] = {
      {"link.csv", FDir.File("link.csv")},
      {"target.csv", FDir.File("target.csv.bak")},
      {"folder.csv", FDir.File("folder.csv")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTxtWriter writer;
    writer.SetFileName(FDir.File(c.name));
    EXPECT_THAT([&] { writer.BeforeWork(); },
                ThrowsMessage<Error>(StrEq("Cannot write \"" + c.refused + "\": not a regular file")));
  }
  EXPECT_EQ(test::TempDir::Read(victim), "keep");
  EXPECT_EQ(test::TempDir::Read(FDir.File("target.csv")), "old");
}

}  // namespace
}  // namespace corvina
