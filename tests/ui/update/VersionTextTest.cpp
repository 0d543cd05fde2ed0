/*
 * Table-driven checks of how TVersionText formats dotted four-part version strings. Short keeps
 * the first two parts and writes "x" for any part that is missing or empty. AboutLine instead
 * reads missing or empty parts as zero and spells out release and build, so "2..4.7" gives minor
 * 0, release 4, build 7. The last test only requires that the running build's full version and
 * architecture texts are not empty.
 */
#include <gtest/gtest.h>

#include "ui/update/logic/VersionText.h"

namespace corvina {
namespace {

struct TVersionCase {
  const char* Name;
  const char* Full;
  const char* Expected;
};

TEST(TVersionText, ShortTakesTwoParts) {
  const TVersionCase cases[] = {
      {"FourParts", "3.1.0.12", "3.1"}, {"OnePart", "3", "3.x"},       {"Empty", "", "x.x"},
      {"EmptyFirst", ".5", "x.5"},      {"Unknown", "x.x.x.x", "x.x"},
  };
  for (const TVersionCase& row : cases) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(TVersionText::Short(row.Full), row.Expected);
  }
}

TEST(TVersionText, AboutLineReadsMissingPartsAsZero) {
  const TVersionCase cases[] = {
      {"FourParts", "3.1.0.12", "Version 3.1 (Release 0 Build 12)"},
      {"ThreeParts", "0.1.0", "Version 0.1 (Release 0 Build 0)"},
      {"Empty", "", "Version 0.0 (Release 0 Build 0)"},
      {"EmptyMiddle", "2..4.7", "Version 2.0 (Release 4 Build 7)"},
  };
  for (const TVersionCase& row : cases) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(TVersionText::AboutLine(row.Full), row.Expected);
  }
}

TEST(TVersionText, FullAndArchitectureAreNeverEmpty) {
  EXPECT_FALSE(TVersionText::Full().empty());
  EXPECT_FALSE(TVersionText::Architecture().empty());
}

}  // namespace
}  // namespace corvina
