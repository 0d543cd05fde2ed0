/*
 * Tests the date-format detector against the shared table of sample rows. Each row's value must be
 * recognised as that row, and the one-pass detector must agree with trying each row's own pattern
 * in table order. Before matching, a value is trimmed, has one level of double and then single
 * quotes removed, and is upper-cased. When several rows match, the lowest-numbered row wins. Empty
 * text, blank text, text that fits no row and invalid UTF-8 all yield kCannotDetect.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "formats/DateFormatDetector.h"
#include "formats/DateFormatRows.h"
#include "formats/FormatText.h"
#include "formats/Pcre.h"

namespace corvina {
namespace {

using test::kDateFormatRows;

TEST(TDateFormatDetector, TableHasItsRowsInOrder) {
  const auto& table = DateFormatTable();
  // The table may hold no extra or missing entries, and row numbers are one-based. So row N lives
  // at index N-1.
  ASSERT_EQ(table.size(), kDateFormatCount);
  std::set<std::string> names;
  for (const auto& row : kDateFormatRows) {
    SCOPED_TRACE(row.Row);
    EXPECT_EQ(table[static_cast<std::size_t>(row.Row - 1)].Name, row.Name);
    names.insert(table[static_cast<std::size_t>(row.Row - 1)].Name);
  }
  // Collecting the names into a set proves that no two rows share a name. DetectFormat returns a
  // name, so two rows with the same name could not be told apart.
  EXPECT_EQ(names.size(), kDateFormatCount);
}

TEST(TDateFormatDetector, PatternsAreWrittenWithTheNamedFragments) {
  const auto& table = DateFormatTable();
  // Indexes 0, 13, 58 and 87 are rows 1, 14, 59 and 88. The expected strings pin down the exact
  // text the table builds for these rows.
  EXPECT_EQ(table[0].Pattern,
            R"(^([1|2][0-9]|3[0-1]|0?[0-9])/([^\d\s\-\\]*)/(\d{4}):(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):)"
            R"((0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
  EXPECT_EQ(table[13].Pattern, R"(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)");
  EXPECT_EQ(table[58].Pattern, "^ISODATE");
  EXPECT_EQ(table[87].Pattern, R"(^(\d{1,5})\.(\d*)$)");
}

TEST(TDateFormatDetector, EveryRowDetectsItsOwnLayout) {
  TDateFormatDetector detector;
  for (const auto& row : kDateFormatRows) {
    SCOPED_TRACE(std::to_string(row.Row) + " " + std::string(row.Name));
    EXPECT_EQ(detector.DetectFormat(row.Value), row.Name);
    // DetectFormatIndex is zero-based and agrees with DetectFormat on the same value.
    EXPECT_EQ(detector.DetectFormatIndex(row.Value), row.Row - 1);
    // Patterns see the upper-cased value, so the letters of a layout match in either case.
    EXPECT_EQ(detector.DetectFormat(LowerAscii(row.Value)), row.Name);
  }
}

struct TDetectCase {
  const char* Name;
  std::string Value;
  const char* Expected;
};

TEST(TDateFormatDetector, DetectsTheFirstMatchingRow) {
  const TDetectCase cases[] = {
      {"MonthFirstWins", "12/25/2020", "mm/dd/yyyy"},
      {"DayFirstWhenMonthCannotBe", "25/12/2020", "dd/mm/yyyy"},
      {"AmbiguousGoesToRow3", "01/02/2020", "mm/dd/yyyy"},
      {"IsoDate", "2020-01-31", "yyyy-mm-dd"},
      {"IsoDateTime", "2020-01-31 10:20:30", "yyyy-mm-dd hh24:mi:ss"},
      {"IsoZulu", "2020-01-31T10:20:30.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
      {"IsoZuluLowerCase", "2020-01-31t10:20:30.123z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
      {"DoubleQuoted", "\"2020-01-31\"", "yyyy-mm-dd"},
      {"SingleQuoted", "'2020-01-31'", "yyyy-mm-dd"},
      {"DoubleThenSingleQuoted", "\"'2020-01-31'\"", "yyyy-mm-dd"},
      {"SingleThenDoubleIsLeftQuoted", "'\"2020-01-31\"'", kCannotDetect},
      {"BlanksAroundTrimmed", " \t2020-01-31 \r\n", "yyyy-mm-dd"},
      {"BlankInsideQuotesKept", "\" 2020-01-31\"", kCannotDetect},
      {"EightDigitDate", "20200131", "yyyymmdd"},
      {"EightDigitsOutsideCenturies", "30000131", kCannotDetect},
      {"WebServerLog", "10/Oct/2000:13:55:36 -0700", "dd/mon/yyyy:hh24:mi:ss TZR"},
      {"MailDate", "Wed, 04 Mar 2020", "dy, dd mon yyyy"},
      {"IsoDateWrapperAnyCase", "isodate(whatever follows", "ISODate"},
      {"SerialDate", "43831", "Excel Date"},
      {"SerialDateTime", "43831.5", "Excel DateTime"},
      {"SerialTime", "0.5", "Excel Time"},
      {"SixDigitsNoSerial", "123456", kCannotDetect},
      {"Empty", "", kCannotDetect},
      {"OnlyBlanks", "   ", kCannotDetect},
      {"Text", "hello", kCannotDetect},
      {"GermanMonthName", "04 M\u00e4r 2020", "dd mon yyyy"},
      {"InvalidUtf8NeverMatches", "10/O\xff/2000:13:55:36 -0700", kCannotDetect},
      {"InvalidUtf8Alone", "\xc3", kCannotDetect},
  };
  TDateFormatDetector detector;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(detector.DetectFormat(c.Value), c.Expected);
  }
}

TEST(TDateFormatDetector, LongValuesAreMatchedWhole) {
  TDateFormatDetector detector;
  // The 200000-letter prefix is not cut before matching, so the whole value still fits the
  // month-name row.
  EXPECT_EQ(detector.DetectFormat(std::string(200000, 'a') + " 1 2020 10:20"), "mon dd yyyy hh:miAM");
  EXPECT_EQ(detector.DetectFormat(std::string(200000, '1')), "Cannot Detect");
  // Only the outer blanks are trimmed. The "x" in the middle keeps the value from fitting any row.
  EXPECT_EQ(detector.DetectFormat(std::string(100000, ' ') + "x" + std::string(100000, ' ') + "1"), "Cannot Detect");
}

TEST(TDateFormatDetector, DetectorsShareCompiledPatterns) {
  // Two detectors are used alternately after PrepareDateFormatPatterns. Each value must get its
  // own row no matter which instance ran before.
  PrepareDateFormatPatterns();
  TDateFormatDetector first;
  TDateFormatDetector second;
  EXPECT_EQ(first.DetectFormat("2020-01-31"), "yyyy-mm-dd");
  EXPECT_EQ(second.DetectFormat("31.01.2020"), "dd.mm.yyyy");
  EXPECT_EQ(first.DetectFormat("31.01.2020"), "dd.mm.yyyy");
}

// The detector matches all rows in one pass; trying the rows' own patterns one by one, in order,
// must give the same row for any text.
TEST(TDateFormatDetector, AgreesWithTheRowsTriedInOrder) {
  std::vector<TPcrePattern> rows;
  for (const auto& entry : DateFormatTable()) rows.emplace_back(entry.Pattern);
  // One match-data block, made from the first pattern, is reused for every row's pattern.
  const TPcreMatchData data = rows.front().NewMatchData();
  auto firstRow = [&](const std::string& upper) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The first matching index is returned, which mirrors the rule that the lowest row wins.
      if (rows[i].Match(upper, data.get())) return static_cast<int>(i);
    }
    return TDateFormatDetector::kNotDetected;
  };
  TDateFormatDetector detector;
  std::mt19937 random(31012020);
  // Digits are repeated four times so that random strings look date-like more often. The trailing
  // non-ASCII bytes exercise the UTF-8 handling.
  const std::string alphabet = "0123456789012345678901234567890123456789 :/.-_,+|TZAPMGUCISODEWJanMar\xc3\xa4\xff";
  for (int i = 0; i < 20000; ++i) {
    std::string value;
    if (random() % 2 == 0) {  // a row's value with a few characters changed
      value = std::string(kDateFormatRows[random() % kDateFormatRows.size()].Value);
      // edits starts at 0 to 2 and the loop runs while it is at least 0. So a sampled row value
      // gets one to three characters overwritten.
      for (int edits = static_cast<int>(random() % 3); edits >= 0 && !value.empty(); --edits) {
        value[random() % value.size()] = alphabet[random() % alphabet.size()];
      }
    } else {
      // Purely random strings are 0 to 31 characters long.
      value.resize(random() % 32);
      for (char& c : value) c = alphabet[random() % alphabet.size()];
    }
    // The reference applies the same trimming and upper-casing as the detector before trying the
    // rows one by one.
    ASSERT_EQ(detector.DetectFormatIndex(value), firstRow(UpperAscii(TrimView(value))))
        << '"' << value << '"';
  }
}

}  // namespace
}  // namespace corvina
