/*
 * Table-driven checks of ProposeColumnType. Each case becomes sample rows of two cells, a constant
 * filler and then the value under test. The proposed column type, date format and null text are
 * then compared with the expected ones. Each case's Name becomes the name of its test instance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/DateFormatDetector.h"
#include "tables/ColumnTypeProposal.h"

namespace corvina {
namespace {

// An empty DateFormat or NullText means that none is expected.
struct TTypeCase {
  const char* Name;
  std::vector<std::string> Values;
  std::string ColumnType;
  std::string DateFormat;
  std::string NullText;
};

// IntWithRoomToSpare and BeyondTheRoomOfInt show 214748364 staying int while 214748365 becomes
// bigint. Decimals size from the widest parts: -24.69454 has 2 whole and 5 fraction digits, so
// decimal(7,5). One repeated placeholder becomes the null text, while two different placeholders
// make the column text.
const TTypeCase kCases[] = {
    {"PostCodesKeepTheirZeros", {"08075", "10115", "75001"}, "varchar(255)", "", ""},
    {"HexCodes", {"00A0", "1F600", "0041"}, "varchar(255)", "", ""},
    {"ZeroAndZeroPointSomethingAreNumbers", {"0", "0.5", "12.25"}, "decimal(4,2)", "", ""},
    {"SmallWholeNumbers", {"1", "2", "300"}, "int", "", ""},
    {"IntWithRoomToSpare", {"214748364", "-7"}, "int", "", ""},
    {"BeyondTheRoomOfInt", {"214748365", "1"}, "bigint", "", ""},
    {"BeyondBigint", {"123456789012345678901234"}, "decimal(24,0)", "", ""},
    {"DecimalsKeepTheirScale", {"-24.69454", "8.9"}, "decimal(7,5)", "", ""},
    {"Exponents", {"1.5e3", "2"}, "double", "", ""},
    {"OnePlaceholderIsTheNullText", {"12", "N/A", "7", "N/A"}, "int", "", "N/A"},
    {"TwoPlaceholdersMakeText", {"12", "NA", "-"}, "varchar(255)", "", ""},
    {"PlaceholderOnlyIsText", {"NA", "NA"}, "varchar(255)", "", ""},
    {"DatesWithoutTime", {"2020-01-31", "2020-02-01"}, "date", "yyyy-mm-dd", ""},
    {"DatesWithTime", {"2020-01-31 10:00:00", "2020-02-01 11:30:00"}, "datetime", "yyyy-mm-dd hh24:mi:ss", ""},
    {"Times", {"10:20:30", "23:00:00"}, "time", "hh24:mi:ss", ""},
    {"DayFirstWhenAMonthCannotBe17", {"17/05/01", "03/04/02"}, "date", "dd/mm/yy", ""},
    {"EveryValueMustMatchTheFormat", {"25/12/2020", "01/02/2020"}, "date", "dd/mm/yyyy", ""},
    {"MonthFirstWhenBothFit", {"12/25/2020", "01/02/2020"}, "date", "mm/dd/yyyy", ""},
    {"MonthNameBeforeTheDay", {"Jan 1 2000", "Feb 29 2000"}, "date", "mon dd yyyy", ""},
    {"MonthNameDashes", {"Jan-1-1995", "Feb-1-1995"}, "date", "mon-dd-yyyy", ""},
    {"MonthNameWithComma", {"January 1, 2000"}, "date", "mon dd, yyyy", ""},
    {"NullTextInADateColumn", {"2020-01-31", "null", "2020-02-01"}, "date", "yyyy-mm-dd", "null"},
    {"MixedFormatsAreText", {"2020-01-31", "31.01.2020"}, "varchar(255)", "", ""},
    {"EightDigitDates", {"19580329", "19580405"}, "date", "yyyymmdd", ""},
    {"SerialNumbersAreNumbers", {"43831", "43832"}, "int", "", ""},
    {"EmptyColumn", {"", ""}, "varchar(255)", "", ""},
    {"LongText", {std::string(300, 'x'), "2020-01-31"}, "longtext", "", ""},
};

class ColumnTypeProposalCases : public ::testing::TestWithParam<TTypeCase> {};

TEST_P(ColumnTypeProposalCases, Proposes) {
  const TTypeCase& row = GetParam();
  TSampleRows rows;
  // The filler "x" sits in column 0, so the proposal has to read column 1, the index passed below.
  for (const std::string& value : row.Values) rows.push_back({"x", value});
  TDateFormatDetector dates;
  const TColumnTypeProposal proposal = ProposeColumnType(rows, 1, dates);
  EXPECT_EQ(proposal.ColumnType, row.ColumnType);
  EXPECT_EQ(proposal.DateFormat, row.DateFormat);
  EXPECT_EQ(proposal.NullText, row.NullText);
}

// Naming each instance after its case makes a failure read as, e.g.,
// Cases/ColumnTypeProposalCases.Proposes/HexCodes.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnTypeProposalCases, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
}  // namespace corvina
