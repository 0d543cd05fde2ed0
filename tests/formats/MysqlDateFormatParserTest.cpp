/*
 * Tests the MySQL date parser. It maps format names to database forms and SQL forms, maps database
 * forms back to names, and detects formats per value and per column. It also prepares values so
 * that str_to_date can read them: it translates month names and designators, moves or cuts parts
 * the SQL form lacks, and truncates fractions to six digits. Fixed-position formats throw when a
 * value is too short. A setting can be resolved once and then reused through PrepareValueInto.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"
#include "formats/DateFormatRows.h"
#include "formats/MysqlDateFormatParser.h"
#include "platform/LocaleSettings.h"

namespace corvina {
namespace {

using test::kDateFormatRows;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(TMysqlDateFormatParser, EveryRowHasItsNotationAndPreparedValue) {
  TMysqlDateFormatParser parser(LocaleSettings::English());
  for (const auto& row : kDateFormatRows) {
    SCOPED_TRACE(std::to_string(row.Row) + " " + std::string(row.Name));
    const std::string name(row.Name);
    EXPECT_EQ(parser.ToDBFormat(name), row.DBFormat);
    EXPECT_EQ(parser.ToSqlFormat(name), row.SqlFormat);
    EXPECT_EQ(parser.PrepareValue(row.Value, name), row.Prepared);
    // Preparing per record detects the row from the value itself, and so gives the same output as
    // naming the row.
    EXPECT_EQ(parser.PrepareValue(row.Value, TDateFormatParser::kDetectPerRecord), row.Prepared);
  }
}

TEST(TMysqlDateFormatParser, DatabaseFormsMapBackToTheLastRowOfTheirForm) {
  const TMysqlDateFormatParser parser(LocaleSettings::English());
  // Several rows share a database form, and mapping back picks the last row of that form.
  EXPECT_EQ(parser.FormatOfDBFormat("%Y-%m-%d %H:%i:%s.%f"), "yyyy-mm-dd hh24:mi:ss.fffffffff");
  EXPECT_EQ(parser.FormatOfDBFormat("%Y-%m-%d %H:%i:%s"), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(parser.FormatOfDBFormat("%d %M %Y"), "dd mon yy");  // keys compare without case
  EXPECT_EQ(parser.FormatOfDBFormat("%Y/%m/%d %p %h:%i:%s"), "yyyy/mm/dd AM hh:mi:ss");
  // An unknown form maps to an empty name.
  EXPECT_EQ(parser.FormatOfDBFormat("%Q"), "");
}

TEST(TMysqlDateFormatParser, OffersAutoDetectAndTheDistinctForms) {
  const TMysqlDateFormatParser parser(LocaleSettings::English());
  const auto& choices = parser.FormatChoices();
  // 84 choices are "Auto Detect" plus 83 distinct database forms.
  ASSERT_EQ(choices.size(), 84U);
  EXPECT_EQ(choices[0], "Auto Detect");
  EXPECT_EQ(choices[1], "%d/%M/%Y:%H:%i:%s TZR");
  EXPECT_EQ(choices.back(), "%M-%d-%Y");
}

TEST(TMysqlDateFormatParser, SqlFormatsOfTheNamedExamples) {
  const TMysqlDateFormatParser parser(LocaleSettings::English());
  EXPECT_EQ(parser.ToDBFormat("yyyy-mm-dd hh24:mi:ss"), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(parser.DefaultDBFormat(), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(parser.ToDBFormat("mon dd yyyy hh:miAM"), "%M %d %Y %h:%i%p");
  // ToDBFormat keeps "TZR" as literal text. ToSqlFormat drops it, as the mail-date example on the
  // following lines shows.
  EXPECT_EQ(parser.ToDBFormat("yyyy-mm-ddThh24:mi:ss.fffTZR"), "%Y-%m-%dT%H:%i:%s.%fTZR");
  EXPECT_EQ(parser.ToDBFormat("Cannot Detect"), "Cannot Detect");
  EXPECT_EQ(parser.ToSqlFormat("Excel DateTime"), "%Y-%m-%d %H:%i:%s");
  // The weekday and the zone are dropped from the SQL form because PrepareValue cuts them from the
  // value.
  EXPECT_EQ(parser.ToSqlFormat("dy, dd mon yyyy hh24:mi:ss TZR"), "%d %M %Y %H:%i:%s");
  // %p moves to the end, which matches how PrepareValue moves the designator.
  EXPECT_EQ(parser.ToSqlFormat("yyyy/mm/dd AM hh:mi:ss"), "%Y/%m/%d %h:%i:%s %p");
  EXPECT_EQ(parser.ToSqlFormat("ISODate"), "%Y-%m-%dT%H:%i:%s.%f");
  EXPECT_EQ(parser.ToSqlFormat("isodate"), "%Y-%m-%dT%H:%i:%s.%f");
  // Database forms pass through unchanged, the fraction included.
  EXPECT_EQ(parser.ToSqlFormat("%Y-%m-%d %H:%i:%s.%f"), "%Y-%m-%d %H:%i:%s.%f");
  // MySQL refuses a designator beside the 24-hour clock.
  EXPECT_EQ(parser.ToSqlFormat("%H:%i:%s %p"), "%h:%i:%s %p");
}

struct TPrepareCase {
  const char* Name;
  const char* Value;
  const char* Setting;
  const char* Expected;
};

TEST(TMysqlDateFormatParser, PreparesValuesForTheirFormat) {
  const TPrepareCase cases[] = {
      {"SerialDateTime", "43831.5", "Excel DateTime", "2020-01-01 12:00:00"},
      {"SerialDate", "43831", "Excel Date", "2020-01-01"},
      {"SerialTime", "0.75", "Excel Time", "18:00:00"},
      {"SerialShapeFollowsTheValue", "43831.5", "Excel Date", "2020-01-01 12:00:00"},
      {"MailDateWithZone", "Wed, 04 Mar 2020 10:00:00 +0100", "dy, dd mon yyyy hh24:mi:ss TZR", "04 mar 2020 10:00:00"},
      {"IsoDateKeepsItsZoneLetter", "ISODate(\"2020-01-31T10:20:30.000Z\")", "ISODate", "2020-01-31T10:20:30.000Z"},
      {"IsoDateWithoutClosingIsEmpty", "ISODate(\"2020-01-31T10:20:30.000Z", "ISODate", ""},
      {"IsoDateOtherCaseIsEmpty", "isodate(\"2020-01-31\")", "ISODate", ""},
      {"SevenFractionDigits", "2020-01-31 10:20:30.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff",
       "2020-01-31 10:20:30.123456"},
      {"SevenDigitsThroughTheDatabaseForm", "2020-01-31 10:20:30.1234567", "%Y-%m-%d %H:%i:%s.%f",
       "2020-01-31 10:20:30.123456"},
      {"NineDigitsThroughTheDatabaseForm", "2020-01-31 10:20:30.123456789", "%Y-%m-%d %H:%i:%s.%f",
       "2020-01-31 10:20:30.123456"},
      {"ThreeDigitsThroughTheDatabaseForm", "2020-01-31 10:20:30.123", "%Y-%m-%d %H:%i:%s.%f",
       "2020-01-31 10:20:30.123"},
      {"SevenDigitsAndZoneKeepSixDigits", "2020-01-31 10:20:30.1000000 -05:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
       "2020-01-31 10:20:30.100000"},
      {"DesignatorMovesToTheEnd", "2020/01/31 PM 10:20:30", "yyyy/mm/dd AM hh:mi:ss", "2020/01/31 10:20:30 PM"},
      {"DesignatorThroughTheDatabaseForm", "2020-01-31 AM 10:20:30", "%Y-%m-%d %p %h:%i:%s", "2020-01-31 10:20:30 AM"},
      {"YearMovesBeforeTheZone", "Wed Mar 04 10:00:00 +0000 2020", "dy mon dd hh24:mi:ss TZR yyyy",
       "mar 04 10:00:00 2020"},
      {"ZoneRemovedWhereItWasFound", "10/Oct/2000:13:55:36 00", "dd/mon/yyyy:hh24:mi:ss TZR", "10/oct/2000:13:55:36 "},
      {"GmtMarkerCut", "Wed Mar 04 2020 10:00:00 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR", "mar 04 2020 10:00:00"},
      {"WeekdayWithoutCommaKeepsAll", "04 Mar 2020", "dy, dd mon yyyy", "04 mar 2020"},
      {"PlainFormatsPassUnchanged", " 2020-01-31 10:20:30 ", "%Y-%m-%d %H:%i:%s", " 2020-01-31 10:20:30 "},
      {"ValuesThatDoNotFitPassUnchanged", "hello", "%d.%m.%Y", "hello"},
      {"UndetectableValuePerRecord", "hello", "Detect Per Record", "hello"},
      {"Empty", "", "dy mon dd hh24:mi:ss TZR yyyy", ""},
      {"UnknownSettingIsAFormatName", "04 Mar 2020", "dd mon yyyy", "04 mar 2020"},
  };
  TMysqlDateFormatParser parser(LocaleSettings::English());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(parser.PrepareValue(c.Value, c.Setting), c.Expected);
  }
}

TEST(TMysqlDateFormatParser, GermanMonthNamesBecomeEnglish) {
  TMysqlDateFormatParser parser(LocaleSettings::German());
  EXPECT_EQ(parser.PrepareValue("04 M\u00e4r 2020", "dd mon yyyy"), "04 mar 2020");
  EXPECT_EQ(parser.PrepareValue("31 Dez 2020", "%d %M %Y"), "31 dec 2020");
  EXPECT_EQ(parser.PrepareValue("Mi, 04 M\u00e4r 2020 10:00:00 +0100", "dy, dd mon yyyy hh24:mi:ss TZR"),
            "04 mar 2020 10:00:00");
  // German has no designators: the text stays as written.
  EXPECT_EQ(parser.PrepareValue("10:20:30 PM", "hh24:mi:ss AM"), "10:20:30 PM");
  // Serial numbers are parsed with "." only. "43831,5" reads as zero regardless of the locale's
  // decimal mark.
  EXPECT_EQ(parser.PrepareValue("43831,5", "Excel DateTime"), "00:00:00");  // serials read with "."
  EXPECT_EQ(parser.PrepareValue("43831.5", "Excel DateTime"), "2020-01-01 12:00:00");
}

TEST(TMysqlDateFormatParser, LocaleDesignatorsBecomeEnglish) {
  LocaleSettings locale = LocaleSettings::English();
  locale.TimeAMString = "vorm.";
  locale.TimePMString = "nachm.";
  TMysqlDateFormatParser parser(locale);
  EXPECT_EQ(parser.PrepareValue("12/25/2020 10:20:30 nachm.", "mm/dd/yyyy hh:mi:ss AM"), "12/25/2020 10:20:30 PM");
  EXPECT_EQ(parser.PrepareValue("2020/01/31 vorm. 10:20:30", "yyyy/mm/dd AM hh:mi:ss"), "2020/01/31 10:20:30 AM");
}

TEST(TMysqlDateFormatParser, ShortValuesForFixedPositionsAreValueErrors) {
  TMysqlDateFormatParser parser(LocaleSettings::English());
  // The year-last layout needs a minimum length to cut its parts, and "2020" is too short.
  EXPECT_THAT([&] { (void)parser.PrepareValue("2020", "dy mon dd hh24:mi:ss TZR yyyy"); },
              ThrowsMessage<Error>(StrEq("'2020' does not fit the date format \"dy mon dd hh24:mi:ss TZR yyyy\"")));
  EXPECT_THAT([&] { (void)parser.PrepareValue("2020/01/31", "yyyy/mm/dd AM hh:mi:ss"); },
              ThrowsMessage<Error>(StrEq("'2020/01/31' does not fit the date format \"yyyy/mm/dd AM hh:mi:ss\"")));
  // The value has no "AM hh:mi:ss" part after its date, so the fixed position where the designator
  // should sit is missing.
  EXPECT_THAT([&] { (void)parser.PrepareValue("2020/01/31 PM", "yyyy-mm-dd AM hh:mi:ss"); },
              ThrowsMessage<Error>(StrEq("'2020/01/31 PM' does not fit the date format \"yyyy-mm-dd AM hh:mi:ss\"")));
  EXPECT_THAT(
      [&] { (void)parser.PrepareValue(" +01:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"); },
      ThrowsMessage<Error>(StrEq("' +01:00' does not fit the date format \"yyyy-mm-dd hh24:mi:ss.fffffff TZR\"")));
  // 99999999 is past the last serial day, so the date-range error comes through unchanged.
  EXPECT_THAT([&] { (void)parser.PrepareValue("99999999", "Excel Date"); },
              ThrowsMessage<Error>(StrEq("'99999999' is not a valid date and time")));
  // Ten characters are enough, multi-byte ones counted as one.
  std::string value = "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4";
  // The result holds only whole two-byte characters. Every cut falls between code points, not
  // inside one.
  parser.AdjustSpecial(value, parser.ResolveSetting("dy mon dd hh24:mi:ss TZR yyyy"));
  EXPECT_EQ(value, "\u00e4\u00e4\u00e4\u00e4 \u00e4\u00e4\u00e4\u00e4\u00e4");
}

TEST(TMysqlDateFormatParser, DetectsValuesAndColumns) {
  TMysqlDateFormatParser parser(LocaleSettings::English());
  EXPECT_EQ(parser.DetectValueDBFormat("31.01.2020"), "%d.%m.%Y");
  EXPECT_EQ(parser.DetectValueDBFormat("hello"), "%Y-%m-%d %H:%i:%s");

  const TSampleRows dayFirstLast = {{"x", "25/12/2020"}, {"y", "01/02/2020"}};
  // Column detection decides by the last non-empty value. Here "01/02/2020" comes last and takes
  // the first matching row, month-first.
  EXPECT_EQ(parser.DetectColumnFormat(dayFirstLast, 1), "mm/dd/yyyy");
  const TSampleRows monthFirstLast = {{"x", "01/02/2020"}, {"y", "25/12/2020"}};
  // With "25/12/2020" last, only the day-first row fits.
  EXPECT_EQ(parser.DetectColumnFormat(monthFirstLast, 1), "dd/mm/yyyy");
  EXPECT_EQ(parser.DetectColumnDBFormat(monthFirstLast, 1), "%d/%m/%Y");

  const TSampleRows lastEmpty = {{"2020-01-31"}, {""}, {}};
  // The trailing empty value and the row without the column are skipped, so "2020-01-31" decides.
  EXPECT_EQ(parser.DetectColumnFormat(lastEmpty, 0), "yyyy-mm-dd");
  EXPECT_EQ(parser.DetectColumnFormat({}, 0), "CANNOT DETECT");
  EXPECT_EQ(parser.DetectColumnFormat({{"a"}, {"2020-01-31", "b"}}, 1), "CANNOT DETECT");
  EXPECT_EQ(parser.DetectColumnFormat({{"hello"}}, 0), "Cannot Detect");

  // When every value is blank or undetectable, the column gets the default database form.
  EXPECT_EQ(parser.DetectColumnDBFormat({{""}, {"N/A"}, {"n/a"}}, 0), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(parser.DetectColumnDBFormat({{"hello"}, {"world"}}, 0), "%Y-%m-%d %H:%i:%s");
  // The blank "N/A" is skipped, and the earlier date decides the form.
  EXPECT_EQ(parser.DetectColumnDBFormat({{"31.01.2020"}, {"N/A"}}, 0), "%d.%m.%Y");
  EXPECT_EQ(parser.DetectColumnDBFormat({}, 0), "%Y-%m-%d %H:%i:%s");
}

TEST(TMysqlDateFormatParser, ResolvedSettingsPrepareWithoutLookups) {
  TMysqlDateFormatParser parser(LocaleSettings::English());
  // A setting can be a database form. It resolves to the name of the last row with that form, with
  // its flags set.
  const TDateValueFormat format = parser.ResolveSetting("%d %M %Y");
  EXPECT_EQ(format.FormatName, "dd mon yy");
  EXPECT_TRUE(format.Has(TDateValueFormat::kMonthNames));
  std::string out;
  // PrepareValueInto writes into the caller's string. For an empty value it leaves that string
  // empty.
  parser.PrepareValueInto(format, "04 Mar 2020", out);
  EXPECT_EQ(out, "04 mar 2020");
  parser.PrepareValueInto(format, "", out);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(parser.ResolveSetting("DETECT PER RECORD").DetectPerRecord);
  EXPECT_TRUE(parser.ResolveSetting("yyyy-mm-dd hh24:mi:ss.fffffff TZR").Has(TDateValueFormat::kSpecial));
  EXPECT_TRUE(parser.IsSpecialFormat("dy, dd mon yyyy"));
  EXPECT_FALSE(parser.IsSpecialFormat("yyyy-mm-dd"));
  // PatternOf looks names up regardless of case.
  EXPECT_EQ(parser.PatternOf("YYYY-MM-DD"), R"(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])$)");
  EXPECT_EQ(parser.ClassName(), "TMysqlDateFormatParser");
}

}  // namespace
}  // namespace corvina
