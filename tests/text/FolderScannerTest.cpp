/*
 * Tests TFolderScanner, which lists the files in a folder that match a mask, in name order. When
 * recursive, it lists subfolder files after the top folder's. The listing skips .DS_Store, hidden
 * folders and linked folders. The fixture builds one shared tree. FirstFile skips empty files, and
 * the scan calls the current event pump as entries are read.
 */
#include "text/FolderScanner.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/EventPump.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class TFolderScannerTest : public ::testing::Test {
 protected:
  // A tree with an upper-case extension, a backup copy, .DS_Store, a name without a dot, a
  // subfolder and a hidden folder.
  TFolderScannerTest() {
    FDir.Write("in/a.csv", "1");
    FDir.Write("in/b.CSV", "1");
    FDir.Write("in/c.csv.bak", "1");
    FDir.Write("in/.DS_Store", "1");
    FDir.Write("in/README", "1");
    FDir.Write("in/sub/x.csv", "1");
    FDir.Write("in/.hidden/y.csv", "1");
  }

  // Reset comes before the settings, then ScanFolder; the scanner is returned for its results to
  // be inspected.
  TFolderScanner Scan(const std::string& mask, bool recursive) const {
    TFolderScanner scanner;
    scanner.Reset();
    scanner.SetFolder(FDir.File("in"));
    scanner.SetMask(mask);
    scanner.SetRecursive(recursive);
    scanner.ScanFolder();
    return scanner;
  }

  // The full path the scanner is expected to report for a name under "in".
  std::string In(const std::string& name) const { return FDir.File("in/" + name); }

  test::TempDir FDir;
};

TEST_F(TFolderScannerTest, MaskExtensionIsExact) {
  const TFolderScanner scanner = Scan("*.csv", false);
  EXPECT_THAT(scanner.Files(), ElementsAre(In("a.csv")));
  EXPECT_EQ(scanner.FileCount(), 1);
  EXPECT_EQ(scanner.FirstFile(), In("a.csv"));
}

// "*.*" also matches README, which has no dot. README comes first because upper-case letters sort
// before lower-case ones.
TEST_F(TFolderScannerTest, StarDotStarListsEveryFileButDsStoreInNameOrder) {
  EXPECT_THAT(Scan("*.*", false).Files(), ElementsAre(In("README"), In("a.csv"), In("b.CSV"), In("c.csv.bak")));
}

TEST_F(TFolderScannerTest, FilesComeInNameOrderWhateverTheirCreationOrder) {
  // Written in scrambled order, so the sort has to reorder them.
  for (const char* name : {"m.csv", "c.csv", "z.csv", "b.csv"}) FDir.Write(std::string("in/") + name, "1");
  EXPECT_THAT(Scan("*.csv", false).Files(), ElementsAre(In("a.csv"), In("b.csv"), In("c.csv"), In("m.csv"), In("z.csv")));
}

TEST_F(TFolderScannerTest, RecursiveListsSubfolderFilesAfterTheTopFolder) {
  const TFolderScanner scanner = Scan("*.csv", true);
  // Hidden folders are not searched.
  EXPECT_THAT(scanner.Files(), ElementsAre(In("a.csv"), In("sub/x.csv")));
  EXPECT_EQ(scanner.FileCount(), 2);
}

// The folder is given with a trailing slash. 0.txt is empty, so FirstFile passes over it to 1.txt;
// the listing's order is not checked here.
TEST_F(TFolderScannerTest, EmptyFileIsNotTheFirstFile) {
  FDir.Write("e/0.txt", "");
  FDir.Write("e/1.txt", "x");
  TFolderScanner scanner;
  scanner.SetFolder(FDir.File("e") + "/");
  scanner.SetMask("*.txt");
  scanner.ScanFolder();
  EXPECT_THAT(scanner.Files(), UnorderedElementsAre(FDir.File("e/0.txt"), FDir.File("e/1.txt")));
  EXPECT_EQ(scanner.FileCount(), 2);
  EXPECT_EQ(scanner.FirstFile(), FDir.File("e/1.txt"));
}

// A missing folder raises nothing and simply yields an empty result.
TEST_F(TFolderScannerTest, MissingFolderGivesNothing) {
  TFolderScanner scanner;
  scanner.SetFolder(FDir.File("none"));
  scanner.ScanFolder();
  EXPECT_THAT(scanner.Files(), IsEmpty());
  EXPECT_EQ(scanner.FileCount(), 0);
  EXPECT_EQ(scanner.FirstFile(), "");
}

TEST_F(TFolderScannerTest, LinkedFolderIsNotFollowed) {
  // The link points back at "in", so following it would descend into the same tree again.
  ASSERT_EQ(::symlink(FDir.File("in").c_str(), FDir.File("in/sub/loop").c_str()), 0);
  EXPECT_THAT(Scan("*.csv", true).Files(), ElementsAre(In("a.csv"), In("sub/x.csv")));
}

TEST(TFolderScanner, MatchesMask) {
  struct TCase {
    const char* name;
    const char* mask;
    bool matches;
  };
  // '?' matches exactly one character, '*' matches any run, and the letter case of the name is
  // ignored.
  const TCase cases[] = {
      {"a.csv", "*.csv", true},   {"A.CSV", "*.csv", true},  {"README", "*.*", true},
      {"a.csv.bak", "*.csv", false}, {"data1.txt", "data?.txt", true}, {"data12.txt", "data?.txt", false},
      {"x", "*", true},            {"abc", "a*c", true},      {"abd", "a*c", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(TFolderScanner::MatchesMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
}


// Counts ProcessMessages calls and does nothing else.
class TCountingPump final : public TEventPump {
 public:
  void ProcessMessages() override { ++Calls; }
  int Calls = 0;
};

TEST(TFolderScannerPump, PumpsEveryFewHundredEntries) {
  test::TempDir dir;
  for (int i = 0; i < 600; ++i) dir.Write("many/f" + std::to_string(i) + ".csv", "1");
  TCountingPump pump;
  // The pump is installed only for this scan and removed right after, since it is a local that
  // dies when the test ends.
  SetCurrentEventPump(&pump);
  TFolderScanner scanner;
  scanner.SetFolder(dir.File("many"));
  scanner.SetMask("*.csv");
  scanner.ScanFolder();
  SetCurrentEventPump(nullptr);
  EXPECT_EQ(scanner.FileCount(), 600);
  // Integer division: a final partial batch of entries triggers no call.
  EXPECT_EQ(pump.Calls, 600 / static_cast<int>(TFolderScanner::kEntriesPerPump));
}

}  // namespace
}  // namespace corvina
