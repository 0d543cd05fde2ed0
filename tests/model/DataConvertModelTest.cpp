/*
 * Tests for the TDataConvertModel base: Describe, which names the concrete class, and
 * DetectSectionName, which finds which known section a session file holds. They also cover the
 * model_ini helpers, which read integers, booleans and texts with defaults and with an older key
 * as a fallback, and which convert booleans to and from text.
 */
#include <gtest/gtest.h>

#include "model/DataConvertModel.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

// The smallest concrete model: it stubs every abstract member so that the inherited Describe can
// be called.
class TPlainModel final : public TDataConvertModel {
 public:
  void SaveToFile(const std::string&, const std::string&) const override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsSame(const TDataConvertModel&) const override { return true; }
  std::string ClassName() const override { return "TPlainModel"; }
};

TEST(TDataConvertModel, DescribeNamesTheClass) {
  EXPECT_EQ(TPlainModel().Describe(), "DataConvertModel class TPlainModel");
}

// One table row: a case name (also used as the file name), the file content, and the section
// expected.
struct SectionCase {
  const char* name;
  std::string text;
  std::string expected;
};

TEST(TDataConvertModel, DetectSectionNameBySearchOrder) {
  // The known headers are Load, Unload, Import, Export and Convert. They match in any case, are
  // returned in canonical capitals, and count even inside a value. When both appear, Load is
  // chosen over an earlier Convert. UTF-16 little-endian text after a byte-order mark is read as
  // well, and no known header gives "".
  const SectionCase cases[] = {
      {"Load", "[Load]\r\nConvertType=TxtToTable\r\n", "Load"},
      {"Capitals", "[LOAD]\r\n", "Load"},
      {"Unload", "[Unload]\r\n", "Unload"},
      {"Import", "[import]\r\n", "Import"},
      {"Export", "[Export]\r\n", "Export"},
      {"Convert", "[Convert]\r\n", "Convert"},
      {"LoadAfterConvertWins", "[Convert]\r\nA=1\r\n[Load]\r\nB=2\r\n", "Load"},
      {"HeaderInsideAValue", "[Other]\r\nNote=see [export] later\r\n", "Export"},
      {"NoKnownHeader", "[SourceDB]\r\nServer=x\r\n", ""},
      {"Empty", "", ""},
      {"Utf16LittleEndian", std::string("\xFF\xFE[\0L\0o\0a\0d\0]\0", 14), "Load"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TDataConvertModel::DetectSectionName(dir.Write(std::string(c.name) + ".ldr", c.text)), c.expected);
  }
  // A file that does not exist gives "" rather than an error.
  EXPECT_EQ(TDataConvertModel::DetectSectionName(dir.File("missing.ldr")), "");
}

TEST(ModelIni, ReadsDefaultsAndOlderKeys) {
  test::TempDir dir;
  const std::string file = dir.Write("s.ini",
                                     "[Load]\r\nCount=12\r\nBad=x7\r\nOldCount=5\r\nNewCount=\r\nOn=2\r\nOff=0\r\n"
                                     "OldName=legacy\r\nName=\r\nOldFlag=1\r\n");
  const TMyIniFile ini(file);
  // A value that is not a whole number ("x7") or is missing gives the default. An empty new key
  // falls back to the older key (5), while a present new key wins over it (12).
  EXPECT_EQ(model_ini::ReadInt(ini, "Load", "Count", 3), 12);
  EXPECT_EQ(model_ini::ReadInt(ini, "Load", "Bad", 3), 3);
  EXPECT_EQ(model_ini::ReadInt(ini, "Load", "Missing", 3), 3);
  EXPECT_EQ(model_ini::ReadInt(ini, "Load", "NewCount", 3, "OldCount"), 5);
  EXPECT_EQ(model_ini::ReadInt(ini, "Load", "Count", 3, "OldCount"), 12);
  // Any nonzero number such as "2" reads as true.
  EXPECT_TRUE(model_ini::ReadBool(ini, "Load", "On", false));
  EXPECT_FALSE(model_ini::ReadBool(ini, "Load", "Off", true));
  EXPECT_TRUE(model_ini::ReadBool(ini, "Load", "Missing", true));
  EXPECT_TRUE(model_ini::ReadBool(ini, "Load", "Flag", false, "OldFlag"));
  // An empty Name falls back to OldName, and a missing key with no fallback reads as "".
  EXPECT_EQ(model_ini::ReadText(ini, "Load", "Name", "OldName"), "legacy");
  EXPECT_EQ(model_ini::ReadText(ini, "Load", "Missing"), "");
}

TEST(ModelIni, BooleanTexts) {
  // True is written as "-1". Reading accepts "-1", "1" and "true" or "false" in any case, and an
  // empty text gives the default passed in.
  EXPECT_EQ(model_ini::BoolText(true), "-1");
  EXPECT_EQ(model_ini::BoolText(false), "0");
  const struct {
    const char* text;
    bool defaultValue;
    bool expected;
  } cases[] = {{"-1", false, true},    {"1", false, true}, {"0", true, false},    {"True", false, true},
               {"FALSE", true, false}, {"", true, true},   {"yes", false, false}, {"", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(model_ini::TextToBool(c.text, c.defaultValue), c.expected);
  }
}

}  // namespace
}  // namespace corvina
