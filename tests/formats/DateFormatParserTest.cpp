/*
 * Tests the database-neutral date parser. It keeps format names in their own notation, detects
 * values and columns by name, and falls back to the default name when nothing fits. It offers 91
 * choices that start with "Auto Detect", and PrepareValue rewrites only serial numbers.
 */
#include <gtest/gtest.h>

#include "formats/DateFormatParser.h"
#include "platform/LocaleSettings.h"

namespace corvina {
namespace {

// The database-neutral parser keeps names as they are and rewrites only serial numbers.
TEST(TDateFormatParser, KeepsTheSystemNotation) {
  TDateFormatParser parser(LocaleSettings::English());
  EXPECT_EQ(parser.ClassName(), "TDateFormatParser");
  EXPECT_EQ(parser.DefaultDBFormat(), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(parser.ToSqlFormat("dd mon yyyy"), "dd mon yyyy");
  EXPECT_EQ(parser.DetectValueDBFormat("31.01.2020"), "dd.mm.yyyy");
  EXPECT_EQ(parser.DetectValueDBFormat("hello"), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(parser.DetectColumnDBFormat({{"31.01.2020"}}, 0), "dd.mm.yyyy");
  ASSERT_EQ(parser.FormatChoices().size(), 91U);
  EXPECT_EQ(parser.FormatChoices()[0], "Auto Detect");
  EXPECT_FALSE(parser.IsSpecialFormat("dy, dd mon yyyy"));
}

TEST(TDateFormatParser, PreparesOnlySerialNumbers) {
  TDateFormatParser parser(LocaleSettings::English());
  EXPECT_EQ(parser.PrepareValue("04 Mar 2020", "dd mon yyyy"), "04 Mar 2020");
  EXPECT_EQ(parser.PrepareValue("43831", "Excel Date"), "2020-01-01");
  // The ".25" is a quarter of a day, which gives the 06:00:00 time of day. A per-record setting
  // still recognises the serial number.
  EXPECT_EQ(parser.PrepareValue("43831.25", "detect per record"), "2020-01-01 06:00:00");
  // Unlike the MySQL parser, this parser keeps all seven fraction digits.
  EXPECT_EQ(parser.PrepareValue("2020-01-31 10:20:30.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff"),
            "2020-01-31 10:20:30.1234567");
}

}  // namespace
}  // namespace corvina
