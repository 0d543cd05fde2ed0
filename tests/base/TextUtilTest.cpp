#include "base/TextUtil.h"

#include <gtest/gtest.h>

#include "load/SqlText.h"

namespace corvina {
namespace {

// The number scanner behind bare SQL literals ('.' and a leading '-') and the sample type guess
// (any separator and sign, blanks around).
TEST(TextUtil, UnsignedDecimalsAndTheirSignedForms) {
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
}  // namespace corvina
