/*
 * Tests TNumberFormatParser in two steps. Classify guesses how one text value writes its number
 * under a given decimal separator. Normalize rewrites a value of a known kind into number text:
 * the "DB" target follows the parser's separator, and targets such as "SQL" end with a point
 * decimal. ParseNumberInto and ParseNumber join the two steps and classify only while the format
 * passed in is still nfUndefined, so the first value fixes the kind for the later ones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"
#include "formats/NumberFormatParser.h"
#include "platform/LocaleSettings.h"

namespace corvina {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// One Classify case. DecimalSeparator builds the parser because the same text can classify
// differently: "1,234" is nfNormal under '.' but nfNethedland under ','.
struct TClassifyCase {
  const char* Name;
  const char* Value;
  char DecimalSeparator;
  TNumberFormat Expected;
};

// Traced rules: a comma with exactly three digits after it counts as thousands unless the
// separator is ','. Even then, a second group or a following point keeps the value nfNormal. A
// trailing or lone minus gives nfNethedland. Yes/no words in any case and padding give nfBoolean.
// Upper-case A–F mixed with digits give nfHex, but a digit-led E followed by digits is an
// exponent. A $ or US$ prefix gives nfDollar. The NumberInt/NumberLong wrappers match
// case-sensitively, and empty text is nfNormal.
TEST(TNumberFormatParser, ClassifiesEachNotation) {
  const TClassifyCase cases[] = {
      {"DecimalComma", "1,5", '.', TNumberFormat::nfNethedland},
      {"ZeroComma", "0,125", '.', TNumberFormat::nfNethedland},
      {"NegativeComma", "-3,75", '.', TNumberFormat::nfNethedland},
      {"TwoDecimals", "12,50", '.', TNumberFormat::nfNethedland},
      {"ThreeAfterCommaIsThousands", "1,234", '.', TNumberFormat::nfNormal},
      {"ThreeAfterCommaUnderCommaLocale", "1,234", ',', TNumberFormat::nfNethedland},
      {"TwoGroupsOfThousands", "1,234,567", ',', TNumberFormat::nfNormal},
      {"CommaAtEnd", "1,", '.', TNumberFormat::nfNormal},
      {"ThousandsCommaThenDecimalPointIsNotADecimalComma", "1,234.5", '.', TNumberFormat::nfNormal},
      {"ThousandsCommasThenDecimalPoint", "548,317.20", '.', TNumberFormat::nfNormal},
      {"ThousandsCommaThenDecimalPointUnderCommaLocale", "1,442.94", ',', TNumberFormat::nfNormal},
      {"TrailingMinus", "75-", '.', TNumberFormat::nfNethedland},
      {"MinusAlone", "-", '.', TNumberFormat::nfNethedland},
      {"True", "TRUE", '.', TNumberFormat::nfBoolean},
      {"YesPadded", "  Yes ", '.', TNumberFormat::nfBoolean},
      {"N", "n", '.', TNumberFormat::nfBoolean},
      {"ChineseYes", "\u662f", '.', TNumberFormat::nfBoolean},
      {"ChineseNo", "\u5426", '.', TNumberFormat::nfBoolean},
      {"Hex", "FF", '.', TNumberFormat::nfHex},
      {"HexWithDigits", "1A2B", '.', TNumberFormat::nfHex},
      {"LowerCaseIsNotHex", "ff", '.', TNumberFormat::nfNormal},
      {"DigitsOnlyAreNotHex", "1234", '.', TNumberFormat::nfNormal},
      {"ExponentIsANumber", "1E5", '.', TNumberFormat::nfNormal},
      {"ExponentWithFraction", "2.5E3", '.', TNumberFormat::nfNormal},
      {"NegativeExponent", "-2.5e-3", '.', TNumberFormat::nfNormal},
      {"ExponentWithoutDigitsIsHex", "1E", '.', TNumberFormat::nfHex},
      {"LetterFirstIsHex", "E5", '.', TNumberFormat::nfHex},
      {"Dollar", "$1,200", '.', TNumberFormat::nfDollar},
      {"UsDollar", " US$15", '.', TNumberFormat::nfDollar},
      {"NumberInt", "NumberInt(7)", '.', TNumberFormat::nfNumberInt},
      {"NumberLong", "NumberLong(1234567890123)", '.', TNumberFormat::nfNumberLong},
      {"NumberIntIsCaseSensitive", "numberint(7)", '.', TNumberFormat::nfNormal},
      {"Plain", "1234.5", '.', TNumberFormat::nfNormal},
      {"Quoted", "'42'", '.', TNumberFormat::nfNormal},
      {"Empty", "", '.', TNumberFormat::nfNormal},
  };
  for (const auto& c : cases) {
    // Tags every failure in this iteration with the case name, so the loop shows which case failed
    // and still runs the rest.
    SCOPED_TRACE(c.Name);
    const TNumberFormatParser parser(c.DecimalSeparator);
    EXPECT_EQ(parser.Classify(c.Value), c.Expected);
  }
}

// One Normalize case with two expectations. ToDB is the result for target "DB", which follows
// DecimalSeparator, and ToSql is the result for "SQL", which keeps a point.
struct TNormalizeCase {
  const char* Name;
  const char* Value;
  TNumberFormat Format;
  char DecimalSeparator;
  const char* ToDB;
  const char* ToSql;
};

// Worked examples: nfNethedland "2.000,25" drops the point thousands and turns the comma into a
// point, giving "2000.25". For the same kind, "1,234.5" gives "1.2345". nfNormal drops commas as
// thousands, so "1,5" gives "15". nfHex reads up to 64 unsigned bits, so sixteen F's give
// 18446744073709551615. nfDollar strips the prefix but keeps commas. One single-quote pair is
// stripped before one double-quote pair, which is why "\"'42'\"" keeps its inner quotes.
TEST(TNumberFormatParser, NormalizesForBothTargets) {
  using enum TNumberFormat;
  const TNormalizeCase cases[] = {
      {"CommaDecimal", "2.000,25", nfNethedland, '.', "2000.25", "2000.25"},
      {"CommaDecimalKeptForCommaLocale", "2.000,25", nfNethedland, ',', "2.000,25", "2000.25"},
      {"ThousandsThenDecimals", "1,234.5", nfNethedland, '.', "1.2345", "1.2345"},
      {"TrailingMinus", "75-", nfNethedland, '.', "-75", "-75"},
      {"TrailingMinusKeptForCommaLocale", "75-", nfNethedland, ',', "75-", "-75"},
      {"Yes", "yes", nfBoolean, '.', "1", "1"},
      {"UpperY", "Y", nfBoolean, '.', "1", "1"},
      {"True", "TRUE", nfBoolean, '.', "1", "1"},
      {"ChineseYes", "\u662f", nfBoolean, '.', "1", "1"},
      {"No", "no", nfBoolean, '.', "0", "0"},
      {"ChineseNo", "\u5426", nfBoolean, '.', "0", "0"},
      {"AnythingElseIsFalse", "maybe", nfBoolean, '.', "0", "0"},
      {"Hex", "FF", nfHex, '.', "255", "255"},
      {"HexLaterValueLowerCase", "ff", nfHex, '.', "255", "255"},
      {"Hex64Bits", "FFFFFFFFFFFFFFFF", nfHex, '.', "18446744073709551615", "18446744073709551615"},
      {"DollarKeepsThousands", "$1,200", nfDollar, '.', "1,200", "1,200"},
      {"UsDollar", "US$15", nfDollar, '.', "15", "15"},
      {"DollarFractionForCommaLocale", "$12.5", nfDollar, ',', "12.5", "12.5"},
      {"DollarFractionForSemicolonLocale", "$12.5", nfDollar, ';', "12;5", "12.5"},
      {"NumberInt", "NumberInt(7)", nfNumberInt, '.', "7", "7"},
      {"NumberLong", "NumberLong(1234567890123)", nfNumberLong, '.', "1234567890123", "1234567890123"},
      {"NumberIntPadded", " NumberInt(7) ", nfNumberInt, '.', "7", "7"},
      {"NumberIntInnerParenthesisKept", "NumberInt((7))", nfNumberInt, '.', "(7)", "(7)"},
      {"NumberIntWithoutWrapper", "42", nfNumberInt, '.', "42", "42"},
      {"NormalDropsThousands", "1,234.5", nfNormal, '.', "1234.5", "1234.5"},
      {"NormalCommaIsThousands", "1,5", nfNormal, '.', "15", "15"},
      {"NormalToCommaLocale", "12.5", nfNormal, ',', "12,5", "12.5"},
      {"UndefinedAsNormal", "1,234", nfUndefined, '.', "1234", "1234"},
      {"Exponent", "1E5", nfNormal, '.', "1E5", "1E5"},
      {"QuotesRemoved", "'42'", nfNormal, '.', "42", "42"},
      {"SingleThenDoubleQuotes", "\"'42'\"", nfNormal, '.', "'42'", "'42'"},
      {"DoubleInsideSingle", "'\"42\"'", nfNormal, '.', "42", "42"},
      {"BlanksTrimmed", "  42 ", nfNormal, '.', "42", "42"},
      {"Empty", "", nfNormal, '.', "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TNumberFormatParser parser(c.DecimalSeparator);
    // The same parser and value run for both targets, so each case isolates what the target alone
    // changes.
    EXPECT_EQ(parser.Normalize(c.Value, c.Format, "DB"), c.ToDB);
    EXPECT_EQ(parser.Normalize(c.Value, c.Format, "SQL"), c.ToSql);
  }
}

// The target is picked by an exact, case-sensitive match on "DB". "db" and "Db" fall to the SQL
// target, which keeps the point even when LocaleSettings::German gives the parser a ',' separator.
TEST(TNumberFormatParser, OnlyExactDBIsTheLocaleTarget) {
  const TNumberFormatParser parser(LocaleSettings::German());
  EXPECT_EQ(parser.DecimalSeparator(), ',');
  EXPECT_EQ(parser.Normalize("12.5", TNumberFormat::nfNormal, "DB"), "12,5");
  EXPECT_EQ(parser.Normalize("12.5", TNumberFormat::nfNormal, "db"), "12.5");
  EXPECT_EQ(parser.Normalize("12.5", TNumberFormat::nfNormal, "SQL"), "12.5");
  EXPECT_EQ(NumberTargetOf("DB"), TNumberTarget::DB);
  EXPECT_EQ(NumberTargetOf("Db"), TNumberTarget::SQL);
}

// Text with non-hex characters, empty text, more than sixteen hex digits and a signed value each
// throw Error with the value quoted, instead of giving a number.
TEST(TNumberFormatParser, UnreadableHexIsAValueError) {
  const TNumberFormatParser parser('.');
  for (const char* value : {"12.5", "", "FG", "1FFFFFFFFFFFFFFFF", "-1"}) {
    SCOPED_TRACE(value);
    EXPECT_THAT([&] { (void)parser.Normalize(value, TNumberFormat::nfHex, "SQL"); },
                ThrowsMessage<Error>(StrEq("'" + std::string(value) + "' is not a valid hexadecimal number")));
  }
}

// ParseNumberInto writes the kind it finds back into format and returns true on the call that
// classified. With format already set, it returns false and normalizes by the stored kind.
TEST(TNumberFormatParser, TheFirstValueClassifiesTheColumn) {
  const TNumberFormatParser parser('.');
  TNumberFormat format = TNumberFormat::nfUndefined;
  std::string out;
  EXPECT_TRUE(parser.ParseNumberInto(format, "1,5", TNumberTarget::SQL, out));
  EXPECT_EQ(format, TNumberFormat::nfNethedland);
  EXPECT_EQ(out, "1.5");
  // The kind stays nfNethedland, so "2.000,25" is not classified again. The DB target with the
  // parser's '.' separator gives "2000.25".
  EXPECT_FALSE(parser.ParseNumberInto(format, "2.000,25", TNumberTarget::DB, out));
  EXPECT_EQ(out, "2000.25");

  TNumberFormat plain = TNumberFormat::nfUndefined;
  EXPECT_EQ(parser.ParseNumber(plain, "1234.5", "SQL"), "1234.5");
  EXPECT_EQ(plain, TNumberFormat::nfNormal);
  // Once plain is nfNormal, "1,5" is read as thousands and becomes "15", although classified alone
  // it would be nfNethedland.
  EXPECT_EQ(parser.ParseNumber(plain, "1,234.5", "SQL"), "1234.5");
  EXPECT_EQ(parser.ParseNumber(plain, "1,5", "SQL"), "15");
}

// The names are the enumerator spellings themselves, nfNethedland included, so log text matches
// the code.
TEST(TNumberFormatParser, NamesTheKindsAsTheLogDoes) {
  EXPECT_EQ(NumberFormatName(TNumberFormat::nfUndefined), "nfUndefined");
  EXPECT_EQ(NumberFormatName(TNumberFormat::nfNethedland), "nfNethedland");
  EXPECT_EQ(NumberFormatName(TNumberFormat::nfBoolean), "nfBoolean");
  EXPECT_EQ(NumberFormatName(TNumberFormat::nfHex), "nfHex");
  EXPECT_EQ(NumberFormatName(TNumberFormat::nfDollar), "nfDollar");
  EXPECT_EQ(NumberFormatName(TNumberFormat::nfNumberInt), "nfNumberInt");
  EXPECT_EQ(NumberFormatName(TNumberFormat::nfNumberLong), "nfNumberLong");
  EXPECT_EQ(NumberFormatName(TNumberFormat::nfNormal), "nfNormal");
}

}  // namespace
}  // namespace corvina
