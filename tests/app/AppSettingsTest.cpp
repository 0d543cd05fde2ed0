/*
 * Tests how TAppSettings reads and writes its two stores: the NotShowLaunch value under a registry
 * key, and config.ini with the import, export and read-buffer values. Each test opens a
 * test::TempDir first, and config.ini is written beneath it under home/.local/share/Corvina, where
 * the settings then find it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppSettings.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

constexpr const char* kKey = "Software\\Velmoran\\Corvina";

// The preset true is overwritten with false when the value is absent, and Load leaves an empty
// value behind rather than none.
TEST(TAppSettings, MissingNotShowLaunchReadsFalseAndIsCreatedEmpty) {
  test::TempDir dir;
  TAppSettings settings;
  settings.NotShowLaunch = true;
  settings.Load();
  EXPECT_FALSE(settings.NotShowLaunch);
  TRegistry registry;
  EXPECT_TRUE(registry.ValueExists(kKey, "NotShowLaunch"));
  EXPECT_EQ(registry.ReadString(kKey, "NotShowLaunch"), "");
}

// Only the texts mapped to true here (-1, 1, True) read as true; any other text, known or not,
// reads as false.
TEST(TAppSettings, NotShowLaunchIsABooleanText) {
  const struct {
    const char* stored;
    bool expected;
  } cases[] = {{"-1", true}, {"0", false}, {"1", true}, {"True", true}, {"false", false}, {"maybe", false}};
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TRegistry().WriteString(kKey, "NotShowLaunch", c.stored);
    TAppSettings settings;
    settings.Load();
    EXPECT_EQ(settings.NotShowLaunch, c.expected);
  }
}

// Saving writes -1 for true, not 1, and 0 for false.
TEST(TAppSettings, SavesNotShowLaunchAsMinusOneOrZero) {
  test::TempDir dir;
  TAppSettings settings;
  settings.SaveNotShowLaunch(true);
  EXPECT_EQ(TRegistry().ReadString(kKey, "NotShowLaunch"), "-1");
  settings.SaveNotShowLaunch(false);
  EXPECT_EQ(TRegistry().ReadString(kKey, "NotShowLaunch"), "0");
}

// Missing keys keep their defaults and a read never creates the file; a second Load on the same
// object picks the file up once it exists.
TEST(TAppSettings, ReadsConfigIniWhenItExists) {
  test::TempDir dir;
  TAppSettings settings;
  settings.Load();
  EXPECT_EQ(settings.DefaultFieldType, "");
  EXPECT_FALSE(settings.NotCreateEmptyExportFile);
  EXPECT_FALSE(std::filesystem::exists(TPaths::ConfigIniFile())) << "reading never creates config.ini";

  dir.Write("home/.local/share/Corvina/config.ini",
            "[DBImport]\r\nDefaultFieldType=text\r\n[DBExport]\r\nNotCreateEmptyExportFile=1\r\n");
  settings.Load();
  EXPECT_EQ(settings.DefaultFieldType, "text");
  EXPECT_TRUE(settings.NotCreateEmptyExportFile);
}

TEST(TAppSettings, SavesDefaultFieldTypeIntoConfigIni) {
  test::TempDir dir;
  TAppSettings settings;
  settings.SaveDefaultFieldType("varchar(100)");
  EXPECT_EQ(test::TempDir::Read(TPaths::ConfigIniFile()), "[DBImport]\r\nDefaultFieldType=varchar(100)\r\n");
  TAppSettings reloaded;
  reloaded.Load();
  EXPECT_EQ(reloaded.DefaultFieldType, "varchar(100)");
}

// The result is 50 unless a value in 1..65535 is found: [DBRead] is used unless it holds 50, in
// which case [Unload] is used; 0, 65536 and non-numbers fall back to 50.
TEST(TAppSettings, ReadBufferSize) {
  const struct {
    const char* name;
    const char* ini;
    std::int32_t expected;
  } cases[] = {
      {"NoFile", "", 50},
      {"DBRead", "[DBRead]\r\nReadBuffer=200\r\n", 200},
      {"UnloadWhenDBReadHoldsTheDefault", "[DBRead]\r\nReadBuffer=50\r\n[Unload]\r\nReadBuffer=300\r\n", 300},
      {"UnloadWhenDBReadIsMissing", "[Unload]\r\nReadBuffer=7\r\n", 7},
      {"Zero", "[DBRead]\r\nReadBuffer=0\r\n", 50},
      {"Largest", "[DBRead]\r\nReadBuffer=65535\r\n", 65535},
      {"TooLarge", "[DBRead]\r\nReadBuffer=65536\r\n", 50},
      {"NotANumber", "[DBRead]\r\nReadBuffer=many\r\n", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // Each case gets a fresh directory, so no file from an earlier case remains; the NoFile case
    // writes nothing.
    if (*c.ini != '\0') dir.Write("home/.local/share/Corvina/config.ini", c.ini);
    EXPECT_EQ(TAppSettings::ReadBufferSize(), c.expected);
  }
}

}  // namespace
}  // namespace corvina
