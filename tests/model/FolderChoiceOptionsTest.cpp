/*
 * Tests for TFolderChoiceOptions, which chooses source files from a data folder by a wildcard
 * filter, optionally recursing into subfolders. Loading reads the folder keys and scans the
 * folder, and Scan alone refreshes the list. Names are kept relative to the data folder and turned
 * back into absolute paths on request. For each item it prepares a file source, and after a run it
 * moves finished files to another folder without replacing any file already there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ModelFakes.h"
#include "base/Errors.h"
#include "model/FolderChoiceOptions.h"
#include "model/SourceOptions.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// File listing order is not relied on, so names are sorted before they are compared.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A Filter key wins over the older Ext key, "Ext=csv" becomes "*.csv", and "all" or no key at all
// gives "*.*".
TEST(TFolderChoiceOptions, FilterFallsBackToTheOlderExtKey) {
  test::TempDir dir;
  const struct {
    const char* name;
    const char* keys;
    const char* filter;
  } cases[] = {
      {"Filter", "Filter=*.tsv\r\nExt=csv\r\n", "*.tsv"},
      {"ExtCsv", "Ext=csv\r\n", "*.csv"},
      {"ExtAll", "Ext=all\r\n", "*.*"},
      {"Nothing", "", "*.*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFolderChoiceOptions options;
    options.LoadFromFile(dir.Write(std::string(c.name) + ".ldm", std::string("[Load]\r\n") + c.keys), "Load");
    EXPECT_EQ(options.Filter, c.filter);
  }
}

TEST(TFolderChoiceOptions, SavesItsKeysInOrderAndLoadingScansTheFolder) {
  test::TempDir dir;
  // The tree holds a.csv, b.txt and sub/c.csv, so a recursive "*.csv" filter should find exactly
  // two files.
  std::filesystem::create_directories(dir.File("in/sub"));
  dir.Write("in/a.csv", "x\n1\n");
  dir.Write("in/b.txt", "x\n2\n");
  dir.Write("in/sub/c.csv", "x\n3\n");
  TFolderChoiceOptions saved;
  saved.DataFolder = dir.File("in");
  saved.Recursive = true;
  saved.Filter = "*.csv";
  saved.MoveFiles = true;
  saved.MoveToFolder = dir.File("done");
  saved.FileNameAsColumn = true;
  const std::string file = dir.File("s.ldm");
  saved.SaveToFile(file, "Load");
  // Keys are written in a fixed order, with booleans as "1" or "0".
  EXPECT_EQ(test::TempDir::Read(file), "[Load]\r\nDataFolder=" + dir.File("in") +
                                           "\r\nRecursive=1\r\nFilter=*.csv\r\nMoveFiles=1\r\nMoveToFolder=" +
                                           dir.File("done") + "\r\nFileNameAsColumn=1\r\nWithoutFileExt=0\r\n");
  TFolderChoiceOptions loaded;
  // Loading scans the folder on its own, so the file count is known without a call to Scan.
  loaded.LoadFromFile(file, "Load");
  EXPECT_TRUE(loaded.IsSame(saved));
  EXPECT_TRUE(loaded.FileNameAsColumn);
  EXPECT_FALSE(loaded.WithoutFileExt);
  EXPECT_TRUE(loaded.MoveFiles);
  EXPECT_EQ(loaded.MoveToFolder, dir.File("done"));
  EXPECT_EQ(loaded.FileCount(), 2);
  // Files found in subfolders are listed relative to the data folder, with their subfolder, as in
  // "sub/c.csv".
  EXPECT_THAT(Sorted(loaded.Files()), ElementsAre("a.csv", "sub/c.csv"));
}

// IsSame compares only the folder, the filter and the recursion flag, so a different MoveFiles
// still counts as the same. The filter comparison is case-sensitive.
TEST(TFolderChoiceOptions, SameMeansFolderFilterAndRecursion) {
  TFolderChoiceOptions a;
  a.DataFolder = "/in";
  a.Filter = "*.csv";
  TFolderChoiceOptions b;
  b.DataFolder = "/in";
  b.Filter = "*.csv";
  b.MoveFiles = true;
  EXPECT_TRUE(a.IsSame(b));
  b.Recursive = true;
  EXPECT_FALSE(a.IsSame(b));
  b.Recursive = false;
  b.Filter = "*.CSV";
  EXPECT_FALSE(a.IsSame(b));
}

// RelativeName strips the data folder only when a path separator follows it, so
// "/data/inbox/c.csv" stays absolute. AbsoluteName prefixes relative names and leaves absolute
// ones as they are. NameWithoutExtension works on the relative name and drops only the file's
// extension, so the dot in folder "v1.0" stays.
TEST(TFolderChoiceOptions, RelativeAndAbsoluteNames) {
  TFolderChoiceOptions options;
  options.DataFolder = "/data/in";
  const struct {
    const char* path;
    const char* relative;
  } relative[] = {
      {"/data/in/a.csv", "a.csv"},
      {"/data/in/sub/b.csv", "sub/b.csv"},
      {"/data/inbox/c.csv", "/data/inbox/c.csv"},  // a sibling folder that only starts alike
      {"/other/data/in/d.csv", "/other/data/in/d.csv"},
  };
  for (const auto& c : relative) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(options.RelativeName(c.path), c.relative);
  }
  EXPECT_EQ(options.AbsoluteName("a.csv"), "/data/in/a.csv");
  EXPECT_EQ(options.AbsoluteName("sub/b.csv"), "/data/in/sub/b.csv");
  EXPECT_EQ(options.AbsoluteName("/elsewhere/x.csv"), "/elsewhere/x.csv");
  EXPECT_EQ(options.NameWithoutExtension("/data/in/sub/b.csv"), "sub/b");
  EXPECT_EQ(options.NameWithoutExtension("/data/in/v1.0/noext"), "v1.0/noext");
  // A trailing slash on the folder neither doubles the separator in AbsoluteName nor stops
  // RelativeName from matching.
  options.DataFolder = "/data/in/";
  EXPECT_EQ(options.AbsoluteName("a.csv"), "/data/in/a.csv");
  EXPECT_EQ(options.RelativeName("/data/in/a.csv"), "a.csv");
}

TEST(TFolderChoiceOptions, PreparesTheSourceForAnItem) {
  test::TempDir dir;
  dir.Write("a.csv", "x\n1\n");
  TFolderChoiceOptions options;
  options.DataFolder = dir.Path();
  options.Filter = "*.csv";
  options.FileNameAsColumn = true;
  options.WithoutFileExt = true;
  // The folder is set in code rather than loaded, so Scan must run before any file is known.
  options.Scan();
  ASSERT_EQ(options.FileCount(), 1);
  test::TMemorySourceOptions source;
  // For item 0 the source gets the absolute file path and, because WithoutFileExt is on, the name
  // "a" with no extension. Both file-name flags are copied across.
  options.PrepareSource(source, 0);
  EXPECT_EQ(source.SourceFile, dir.File("a.csv"));
  EXPECT_EQ(source.SourceName, "a");
  EXPECT_TRUE(source.FileNameAsColumn);
  EXPECT_TRUE(source.WithoutFileExt);
}

// FirstFile skips empty files. A folder that holds only an empty file still counts one file but
// gives "" as its first file.
TEST(TFolderChoiceOptions, FirstFileIsTheFirstThatIsNotEmpty) {
  test::TempDir dir;
  dir.Write("only.csv", "");
  TFolderChoiceOptions options;
  options.DataFolder = dir.Path();
  options.Filter = "*.csv";
  options.Scan();
  EXPECT_EQ(options.FileCount(), 1);
  EXPECT_EQ(options.FirstFile(), "");
  dir.Write("full.csv", "x\n");
  options.Scan();
  EXPECT_EQ(options.FirstFile(), "full.csv");
}

// With MoveFiles off the call does nothing. With it on, only the listed files move and other files
// in the folder stay.
TEST(TFolderChoiceOptions, MovesOnlyTheGivenFilesWhenAsked) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.File("done"));
  const std::string ok = dir.Write("ok.csv", "1\n");
  const std::string partly = dir.Write("partly.csv", "2\n");
  TFolderChoiceOptions options;
  options.DataFolder = dir.Path();
  options.MoveToFolder = dir.File("done");
  options.MoveDoneFiles({ok});  // MoveFiles off: nothing happens
  EXPECT_TRUE(std::filesystem::exists(ok));
  options.MoveFiles = true;
  options.MoveDoneFiles({ok});
  EXPECT_FALSE(std::filesystem::exists(ok));
  EXPECT_EQ(test::TempDir::Read(dir.File("done/ok.csv")), "1\n");
  EXPECT_TRUE(std::filesystem::exists(partly));
}

// A name clash leaves both files untouched. The error surfaces only after the other listed files
// (here b.csv) have moved.
TEST(TFolderChoiceOptions, NeverReplacesAFileInTheTargetFolder) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.File("done"));
  dir.Write("done/a.csv", "older\n");
  const std::string a = dir.Write("a.csv", "newer\n");
  const std::string b = dir.Write("b.csv", "b\n");
  TFolderChoiceOptions options;
  options.MoveFiles = true;
  options.MoveToFolder = dir.File("done");
  EXPECT_THAT(
      [&] {
        options.MoveDoneFiles({a, b});
      },
      ThrowsMessage<Error>(StrEq("Cannot move file \"" + a + "\" to \"" + dir.File("done/a.csv") +
                                 "\": a file of that name is already there")));
  EXPECT_EQ(test::TempDir::Read(dir.File("done/a.csv")), "older\n");
  EXPECT_EQ(test::TempDir::Read(a), "newer\n");
  EXPECT_EQ(test::TempDir::Read(dir.File("done/b.csv")), "b\n");  // the others still move
}

// Turning on MoveFiles with no target folder makes the move fail.
TEST(TFolderChoiceOptions, MovingWithoutATargetFolderFails) {
  TFolderChoiceOptions options;
  options.MoveFiles = true;
  EXPECT_THAT([&] { options.MoveDoneFiles({"/x/a.csv"}); },
              ThrowsMessage<Error>(HasSubstr("no folder to move them to")));
}

}  // namespace
}  // namespace corvina
