#include "model/TxtParseOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/TempDir.h"
#include "text/TxtReader.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;

TEST(TTxtParseOptions, NewObjectDefaults) {
  const TTxtParseOptions options;
  EXPECT_EQ(options.EncodingName, "");
  EXPECT_EQ(options.StartRow, 0);
  EXPECT_EQ(options.Delimiter, 0);
  EXPECT_EQ(options.QuotedBy, 0);
  EXPECT_FALSE(options.Header);
  EXPECT_FALSE(options.MultiLine);
  EXPECT_EQ(options.ColumnCount, 0);
}

TEST(TTxtParseOptions, TextualFormsOfDelimiterAndQuote) {
  const struct {
    char16_t Delimiter;
    const char* Text;
  } delimiters[] = {{u'\t', "TAB"}, {u' ', "WHITESPACE"}, {0, ""}, {u',', ","}, {u';', ";"}, {u'\u00A7', "\xC2\xA7"}};
  for (const auto& row : delimiters) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(TTxtParseOptions::DelimiterToText(row.Delimiter), row.Text);
    EXPECT_EQ(TTxtParseOptions::TextToDelimiter(row.Text), row.Delimiter);
  }
  EXPECT_EQ(TTxtParseOptions::TextToDelimiter("tab"), u't');
  EXPECT_EQ(TTxtParseOptions::TextToDelimiter("whitespace"), u'w');
  EXPECT_EQ(TTxtParseOptions::TextToDelimiter("|x"), u'|');
  EXPECT_EQ(TTxtParseOptions::TextToQuote(""), 0);
  EXPECT_EQ(TTxtParseOptions::TextToQuote("\"abc"), u'"');
  EXPECT_EQ(TTxtParseOptions::TextToQuote("TAB"), u'T');
  EXPECT_EQ(TTxtParseOptions::FirstChar("\xE2\x82\xAC"), u'\u20AC');
  EXPECT_EQ(TTxtParseOptions::FirstChar("\xF0\x9F\x98\x80"), u'\uFFFD');
  EXPECT_EQ(TTxtParseOptions::FirstChar("\xE9t\xE9"), u'\u00E9');  // a Latin-1 byte stands for itself
}

class TTxtParseOptionsFile : public ::testing::Test {
 protected:
  std::string Session(const std::string& lines) { return FDir.Write("s.ldr", "[Load]\r\n" + lines); }
  std::unique_ptr<TTxtParseOptions> Load(const std::string& lines) {
    auto options = std::make_unique<TTxtParseOptions>();
    options->LoadFromFile(Session(lines), "Load");
    return options;
  }
  test::TempDir FDir;
};

TEST_F(TTxtParseOptionsFile, SavesItsKeysInOrder) {
  TTxtParseOptions options;
  options.FileName = "/in/data.csv";
  options.EncodingName = "UTF-8";
  options.StartRow = 3;
  options.Delimiter = u'\t';
  options.QuotedBy = u'\'';
  options.Header = true;
  options.MultiLine = false;
  options.ColumnCount = 7;
  const std::string path = FDir.File("s.ldr");
  options.SaveToFile(path, "Load");
  EXPECT_EQ(test::TempDir::Read(path),
            "[Load]\r\nSourceEncodingName=UTF-8\r\nTxtStartRow=3\r\nSourceDelimiter=TAB\r\nSourceQuotedBy='\r\n"
            "SourceHeader=-1\r\nSourceMultiLine=0\r\nSourceColumnCount=7\r\n");
}

TEST_F(TTxtParseOptionsFile, SavedAndLoadedAgainIsSame) {
  const struct {
    char16_t Delimiter;
    char16_t Quote;
  } rows[] = {{u',', u'"'}, {u' ', 0}, {u'\t', u'\''}, {u'\u00A7', u'\u00AB'}, {0, u'"'}};
  for (const auto& row : rows) {
    TTxtParseOptions options;
    options.EncodingName = "Unicode";
    options.StartRow = 2;
    options.Delimiter = row.Delimiter;
    options.QuotedBy = row.Quote;
    options.Header = true;
    options.MultiLine = true;
    options.ColumnCount = 4;
    const std::string path = FDir.File("round.ldr");
    options.SaveToFile(path, "Load");
    TTxtParseOptions loaded;
    loaded.LoadFromFile(path, "Load");
    EXPECT_TRUE(loaded.IsSame(options)) << static_cast<int>(row.Delimiter) << " " << static_cast<int>(row.Quote);
  }
}

TEST_F(TTxtParseOptionsFile, MissingKeysTakeTheDefaults) {
  const auto options = Load("Other=1\r\n");
  EXPECT_EQ(options->EncodingName, "Auto Detect");
  EXPECT_EQ(options->StartRow, 1);
  EXPECT_EQ(options->Delimiter, 0);
  EXPECT_EQ(options->QuotedBy, 0);
  EXPECT_FALSE(options->Header);
  EXPECT_EQ(options->ColumnCount, 0);
}

TEST_F(TTxtParseOptionsFile, OlderKeysLoadTheSameSettings) {
  const auto older = Load(
      "DataFile=/in/old.csv\r\nEncodingName=Ansi\r\nDelimiter=|\r\nQuotedBy='\r\nHeader=1\r\nMultiLine=1\r\n"
      "ColumnCount=5\r\n");
  const auto current = Load(
      "SourceFile=/in/old.csv\r\nSourceEncodingName=Ansi\r\nSourceDelimiter=|\r\nSourceQuotedBy='\r\n"
      "SourceHeader=-1\r\nSourceMultiLine=-1\r\nSourceColumnCount=5\r\n");
  EXPECT_EQ(older->FileName, "/in/old.csv");
  EXPECT_EQ(older->EncodingName, "Ansi");
  EXPECT_EQ(older->Delimiter, u'|');
  EXPECT_EQ(older->QuotedBy, u'\'');
  EXPECT_TRUE(older->Header);
  EXPECT_TRUE(older->MultiLine);
  EXPECT_EQ(older->ColumnCount, 5);
  EXPECT_TRUE(older->IsSame(*current));
  EXPECT_EQ(current->FileName, "/in/old.csv");
}

TEST_F(TTxtParseOptionsFile, CurrentKeysWinOverOlderOnes) {
  const auto options = Load(
      "SourceFile=/new.csv\r\nDataFile=/old.csv\r\nSourceEncodingName=UTF-8\r\nEncodingName=Ansi\r\n"
      "SourceDelimiter=;\r\nDelimiter=|\r\nSourceColumnCount=3\r\nColumnCount=9\r\n");
  EXPECT_EQ(options->FileName, "/new.csv");
  EXPECT_EQ(options->EncodingName, "UTF-8");
  EXPECT_EQ(options->Delimiter, u';');
  EXPECT_EQ(options->ColumnCount, 3);
}

TEST_F(TTxtParseOptionsFile, DelimiterAndQuoteTexts) {
  EXPECT_EQ(Load("SourceDelimiter=TAB\r\n")->Delimiter, u'\t');
  EXPECT_EQ(Load("SourceDelimiter=WHITESPACE\r\n")->Delimiter, u' ');
  EXPECT_EQ(Load("SourceDelimiter=tab\r\n")->Delimiter, u't');
  EXPECT_EQ(Load("SourceQuotedBy=\r\n")->QuotedBy, 0);
  EXPECT_EQ(Load("SourceQuotedBy=\"\"\"\"\r\n")->QuotedBy, u'"');
}

TEST_F(TTxtParseOptionsFile, EqualityIgnoresTheFileName) {
  TTxtParseOptions a;
  TTxtParseOptions b;
  a.FileName = "/a.csv";
  EXPECT_TRUE(a.IsSame(b));
  b.EncodingName = "auto detect";
  a.EncodingName = "Auto Detect";
  EXPECT_FALSE(a.IsSame(b));
}

TEST_F(TTxtParseOptionsFile, ApplyToReaderSetsEverySetting) {
  TTxtParseOptions options;
  options.FileName = FDir.Write("in.csv", "h1;h2\r\nv1;v2\r\n");
  options.EncodingName = "UTF-8";
  options.StartRow = 1;
  options.Delimiter = u';';
  options.QuotedBy = u'\'';
  options.Header = true;
  options.MultiLine = true;
  options.ColumnCount = 2;
  TTxtReader reader;
  EXPECT_EQ(&options.ApplyToReader(reader), &reader);
  EXPECT_EQ(reader.FileName(), options.FileName);
  EXPECT_EQ(reader.EncodingName(), "UTF-8");
  EXPECT_EQ(reader.Delimiter(), u';');
  EXPECT_EQ(reader.QuoteChar(), u'\'');
  EXPECT_TRUE(reader.HasHeader());
  EXPECT_TRUE(reader.MultiLine());
  EXPECT_EQ(reader.ExpectedColumns(), 2);
  reader.Open();
  EXPECT_EQ(reader.ColumnName(1), "h2");
  EXPECT_EQ(reader.ColumnValue(1), "v2");
}

TEST_F(TTxtParseOptionsFile, ApplyToReaderChecksTheFile) {
  TTxtParseOptions options;
  options.FileName = FDir.File("missing.csv");
  TTxtReader reader;
  EXPECT_THROW(options.ApplyToReader(reader), std::runtime_error);
}

}  // namespace
}  // namespace corvina
