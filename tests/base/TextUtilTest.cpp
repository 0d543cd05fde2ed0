/*
 * Checks the number scanners and message helpers of base/TextUtil against tables of cases, each
 * run under SCOPED_TRACE so a failure names its input: IsUnsignedDecimal with a chosen separator
 * beside IsPlainNumberLiteral, then CappedList's cap at twenty items and ShortValueText's cut by
 * bytes.
 */
#include "base/TextUtil.h"

#include <gtest/gtest.h>

#include "load/SqlText.h"

namespace corvina {
namespace {

// The number scanner behind bare SQL literals ('.' and a leading '-') and the sample type guess
// (any separator and sign, blanks around).
TEST(TextUtil, UnsignedDecimalsAndTheirSignedForms) {
  // unsignedDecimal is expected of IsUnsignedDecimal with the given separator, and sqlLiteral of
  // IsPlainNumberLiteral, which takes no separator. So "1,5" with ',' is true then false, and
  // "-1.5" is false then true.
  struct Case {
    const char* text;
    char separator;
    bool unsignedDecimal;
    bool sqlLiteral;
  };
  const Case cases[] = {
      {"12", '.', true, true},      {"1.5", '.', true, true},     {".5", '.', true, true},
      {"3.", '.', true, true},      {"1e-3", '.', true, true},    {"2E+10", '.', true, true},
      {"1,5", ',', true, false},    {"1,5", '.', false, false},   {"-1.5", '.', false, true},
      {"+1", '.', false, false},    {"", '.', false, false},      {".", '.', false, false},
      {"1e", '.', false, false},    {"1e+", '.', false, false},   {"e5", '.', false, false},
      {" 1", '.', false, false},    {"1 ", '.', false, false},    {"1,234.5", '.', false, false},
      {"--1", '.', false, false},   {"0x1F", '.', false, false},  {"1.2.3", '.', false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsUnsignedDecimal(c.text, c.separator), c.unsignedDecimal);
    EXPECT_EQ(IsPlainNumberLiteral(c.text), c.sqlLiteral);
  }
}

}  // namespace
TEST(TextUtil, ListsInMessagesStopAtTwentyItems) {
  std::vector<std::string> items;
  for (int i = 1; i <= 25; ++i) items.push_back(std::to_string(i));
  const struct {
    std::size_t Count;
    std::string Expected;
  } cases[] = {
      {0, ""},
      {3, " 1 2 3"},
      {20, " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"},
      {25, " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 \u2026 and 5 more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Count);
    // Each item follows the separator, so 3 items give " 1 2 3". With 25 items the list stops
    // after the first 20 and adds " … and 5 more".
    EXPECT_EQ(
        CappedList(std::vector<std::string>(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(c.Count)), " "),
        c.Expected);
  }
  // With a limit of 3, "abécd" is 6 bytes and é fills bytes 3 and 4. So only "ab" is kept, and the
  // full size of 6 bytes is reported.
  EXPECT_EQ(ShortValueText("short"), "short");
  // Cut before a character of two bytes, never inside it.
  EXPECT_EQ(ShortValueText("ab\xC3\xA9"
                           "cd",
                           3),
            "ab\u2026 (6 bytes)");
}

}  // namespace corvina
