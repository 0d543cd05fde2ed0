/*
 * Tests the text helpers that the date code relies on: one-level dequoting, trimming of blanks and
 * control characters, counting UTF-8 code points, and replacing and comparing text in ASCII only.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/FormatText.h"

namespace corvina::formats {
namespace {

TEST(FormatText, DequoteRemovesOneLevel) {
  struct TCase {
    const char* Value;
    const char* Expected;
  };
  const TCase cases[] = {
      {"\"abc\"", "abc"}, {"\"a\"\"b\"", "a\"b"}, {"\"\"\"\"", "\""},     {"\"\"", ""},
      {"\"", ""},         {"\"abc", "\"abc"},     {"abc\"", "abc\""},     {"abc", "abc"},
      {"", ""},           {"\"a\"b\"", "a\"b"},   {"'\"x\"'", "'\"x\"'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    std::string value = c.Value;
    DequoteInPlace(value, '"');
    EXPECT_EQ(value, c.Expected);
  }
}

TEST(FormatText, TrimRemovesControlCharactersAndBlanks) {
  // Control bytes such as \x01 and \x1f are trimmed along with blanks.
  EXPECT_EQ(TrimView(" \t\r\n x y \x01"), "x y");
  std::string value = "\x1f abc \n";
  TrimInPlace(value);
  EXPECT_EQ(value, "abc");
  EXPECT_EQ(TrimView("   "), "");
}

TEST(FormatText, CountsCodePoints) {
  // One ASCII, one two-byte and one three-byte character make six bytes but three code points.
  EXPECT_EQ(CharCount("a\u00e4\u6708"), 3U);
  // The last character starts at byte 3, after the one-byte and the two-byte characters.
  EXPECT_EQ(OffsetOfLastChars("a\u00e4\u6708", 1), 3U);
  EXPECT_EQ(OffsetOfLastChars("a\u00e4\u6708", 3), 0U);
  // Asking for more characters than the string has gives npos.
  EXPECT_EQ(OffsetOfLastChars("a\u00e4\u6708", 4), std::string::npos);
  EXPECT_EQ(OffsetOfLastChars("", 0), 0U);
}

TEST(FormatText, ReplacesAndComparesInAscii) {
  std::string value = "aXbXc";
  EXPECT_TRUE(ReplaceFirst(value, "X", "--"));
  EXPECT_EQ(value, "a--bXc");
  // An empty needle is never found, so nothing is replaced.
  EXPECT_FALSE(ReplaceFirst(value, "", "y"));
  // Inserted text is not searched again, so each "-" becomes "--" exactly once.
  ReplaceAll(value, "-", "--");
  EXPECT_EQ(value, "a----bXc");
  EXPECT_TRUE(SameTextAscii("N/a", "n/A"));
  // Only ASCII letters are case-folded, so non-ASCII letters that differ only in case still
  // compare unequal.
  EXPECT_FALSE(SameTextAscii("\u00c4", "\u00e4"));
}

}  // namespace
}  // namespace corvina::formats
