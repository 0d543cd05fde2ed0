#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "engine/Outputer.h"
#include "formats/NumberFormatParser.h"

namespace corvina {
namespace {

// What the core writes of numbers, under whatever C locale is in effect.
std::vector<std::string> NumbersTheCoreWrites() {
  const TNumberFormatParser parser('.');
  std::vector<std::string> out;
  for (const char* value : {"1,234.5", "1.234,5", "-0.000125", "3e-7", "$12.50", "0x1F"}) {
    TNumberFormat format = TNumberFormat::nfUndefined;
    out.push_back(parser.ParseNumber(format, value, "SQL"));
  }
  out.push_back(FormatElapsedSeconds(3723456.0));
  out.push_back(FormatElapsedMilliseconds(1234.5));
  return out;
}

// QApplication sets the C locale from the environment; in a comma-decimal one the core's numbers
// must not change.
TEST(NumbersUnderQt, ACommaDecimalLocaleChangesNoNumberTheCoreWrites) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  const std::vector<std::string> inC = NumbersTheCoreWrites();
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    std::setlocale(LC_ALL, saved.c_str());
    GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps.sh makes it)";
  }
  const std::vector<std::string> inGerman = NumbersTheCoreWrites();
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(inGerman, inC);
  EXPECT_EQ(inC[0], "1234.5");
}

}  // namespace
}  // namespace corvina
