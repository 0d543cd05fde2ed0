#include <gtest/gtest.h>

#include "model/TxtParseSettings.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

TEST(TTxtParseSettings, DelimiterTexts) {
  const struct {
    const char* text;
    char16_t delimiter;
    const char* written;
  } cases[] = {
      {"TAB", u'\t', "TAB"}, {"WHITESPACE", u' ', "WHITESPACE"},  {",", u',', ","}, {"tab", u't', "t"}, {"", 0, ""},
      {"|x", u'|', "|"},     {"\xC2\xA7", u'\u00A7', "\xC2\xA7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TTxtParseSettings::TextToDelimiter(c.text), c.delimiter);
    EXPECT_EQ(TTxtParseSettings::DelimiterToText(c.delimiter), c.written);
  }
  EXPECT_EQ(TTxtParseSettings::TextToQuote(""), 0);
  EXPECT_EQ(TTxtParseSettings::TextToQuote("'"), u'\'');
}

TEST(TTxtParseSettings, OlderKeysLoadTheSameSettings) {
  test::TempDir dir;
  TTxtParseSettings settings;
  settings.LoadFromFile(dir.Write("old.ldr",
                                  "[Load]\r\nDataFile=/in/a.txt\r\nEncodingName=UTF-8\r\nDelimiter=TAB\r\n"
                                  "QuotedBy='\r\nHeader=1\r\nMultiLine=1\r\nColumnCount=4\r\n"),
                        "Load");
  EXPECT_EQ(settings.FileName, "/in/a.txt");
  EXPECT_EQ(settings.EncodingName, "UTF-8");
  EXPECT_EQ(settings.StartRow, 1);
  EXPECT_EQ(settings.Delimiter, u'\t');
  EXPECT_EQ(settings.QuotedBy, u'\'');
  EXPECT_TRUE(settings.Header);
  EXPECT_TRUE(settings.MultiLine);
  EXPECT_EQ(settings.ColumnCount, 4);
}

TEST(TTxtParseSettings, SavedSettingsLoadBackTheSame) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  TTxtParseSettings saved;
  saved.EncodingName = "Unicode";
  saved.StartRow = 3;
  saved.Delimiter = u' ';
  saved.MultiLine = true;
  saved.ColumnCount = 7;
  saved.SaveToFile(file, "Load");
  TTxtParseSettings loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_TRUE(loaded.IsSame(saved));
  EXPECT_EQ(loaded.QuotedBy, 0);  // an empty quote loads as no quoting
  EXPECT_FALSE(loaded.Header);
}

}  // namespace
}  // namespace corvina
