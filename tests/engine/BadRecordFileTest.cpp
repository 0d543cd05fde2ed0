/*
 * Tests the bad-record file creator, which copies rejected source rows into a file named after the
 * source. Each file starts with the UTF-8 mark, then the source's header when it has one, then
 * every value quoted with the source's quote and split by its delimiter. TRowsReader plays the
 * source, and the fixture's Run follows the creator's call order: open the reader, SetReader,
 * StartCreate, position and WriteCurrentRow for each rejected row, then EndCreate. Further tests
 * cover batch rows, opening on the first rejected row, keeping the last file as .bak, removing it
 * when nothing is rejected, a fallback folder, and rows lost to a size limit.
 */
#include "engine/BadRecordFile.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/DataReader.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

// A source of fixed rows with the text layout of a delimited file.
class TRowsReader final : public TDataReader {
 public:
  TRowsReader(std::string path, std::vector<std::string> names, std::vector<std::vector<std::string>> rows,
              std::string delimiter = ",", std::string quote = "\"")
      : FPath(std::move(path)), FNames(std::move(names)), FRows(std::move(rows)), FDelimiter(std::move(delimiter)),
        FQuote(std::move(quote)) {}

  void Open() override { SetCurrentRow(1); }
  void Close() override {}
  void GotoIndex(std::int32_t n) override { SetCurrentRow(n); }
  // Rows are 1-based. With three rows, positions 1 to 3 answer true and position 4 ends the loop.
  bool HasNext() override { return CurrentRow() <= static_cast<std::int32_t>(FRows.size()); }
  void Next() override { SetCurrentRow(CurrentRow() + 1); }
  std::string ColumnName(std::int32_t i) const override { return FNames.at(static_cast<std::size_t>(i)); }
  std::string ColumnValue(std::int32_t i) const override {
    // CurrentRow is 1-based, so row n reads FRows[n-1]. A position outside the rows throws
    // std::out_of_range from at().
    return FRows.at(static_cast<std::size_t>(CurrentRow() - 1)).at(static_cast<std::size_t>(i));
  }
  std::int32_t TotalRows() override { return static_cast<std::int32_t>(FRows.size()); }
  std::int32_t ColumnCount() const override { return static_cast<std::int32_t>(FNames.size()); }
  std::string Description() const override { return "From File: " + FPath; }
  // The name is the source's stem plus "_bad". The extension is ".csv" for a ".txt" source and
  // ".txt" for any other: "orders.txt" gives "orders_bad.csv" and "plain.csv" gives
  // "plain_bad.txt", in the source's folder.
  std::string BadFileName() const override {
    const std::filesystem::path p(FPath);
    const std::string ext = p.extension().string();
    return (p.parent_path() / p.stem()).string() + "_bad" + (ext == ".txt" ? ".csv" : ".txt");
  }
  std::string SourceDelimiter() const override { return FDelimiter; }
  std::string SourceQuote() const override { return FQuote; }

 private:
  std::string FPath;
  std::vector<std::string> FNames;
  std::vector<std::vector<std::string>> FRows;
  std::string FDelimiter;
  std::string FQuote;
};

// The UTF-8 byte-order mark that every expected bad-record file starts with.
constexpr char kMark[] = "\xEF\xBB\xBF";

class TBadFileCreatorTest : public ::testing::Test {
 protected:
  // One conversion of the source in which the given row numbers (1-based) are rejected.
  void Run(TRowsReader& reader, const std::vector<std::int32_t>& badRows) {
    reader.Open();
    FCreator.SetReader(reader);
    FCreator.StartCreate();
    for (const std::int32_t row : badRows) {
      reader.GotoIndex(row);
      EXPECT_TRUE(FCreator.WriteCurrentRow());
    }
    FCreator.EndCreate();
  }

  test::TempDir FDir;
  TBadFileCreator FCreator;
};

TEST_F(TBadFileCreatorTest, RejectedRowsAsTheSourceHadThem) {
  // Row 1 is not rejected and so is absent. In row 2 the quote is doubled and the ';' stays inside
  // the quotes. In row 3 the CR LF inside the value becomes a single space, so each rejected row
  // stays on one line.
  TRowsReader reader(FDir.Write("orders.txt", ""), {"id", "name", "note"},
                     {{"1", "a", ""}, {"2", "b;\"c\"", "x"}, {"3", "ok", "line1\r\nline2"}}, ";", "\"");
  reader.SetHasHeader(true);
  Run(reader, {2, 3});
  EXPECT_TRUE(FCreator.HasRows());
  EXPECT_EQ(FCreator.FileName(), FDir.File("orders_bad.csv"));
  EXPECT_EQ(test::TempDir::Read(FDir.File("orders_bad.csv")),
            std::string(kMark) + "\"id\";\"name\";\"note\"\r\n" + "\"2\";\"b;\"\"c\"\"\";\"x\"\r\n" +
                "\"3\";\"ok\";\"line1 line2\"\r\n");
}

TEST_F(TBadFileCreatorTest, NoHeaderWhenTheSourceHasNone) {
  // No SetHasHeader call here, so no header line is written; the tab delimiter and single quote
  // come from the reader.
  TRowsReader reader(FDir.Write("plain.csv", ""), {"c1", "c2"}, {{"1", "2"}}, "\t", "'");
  Run(reader, {1});
  EXPECT_EQ(test::TempDir::Read(FDir.File("plain_bad.txt")), std::string(kMark) + "'1'\t'2'\r\n");
}

TEST_F(TBadFileCreatorTest, FailedBatchRowsGoToTheSameFile) {
  TRowsReader reader(FDir.Write("orders.txt", ""), {"id", "v"}, {{"1", "x"}});
  reader.SetHasHeader(true);
  reader.Open();
  FCreator.SetReader(reader);
  FCreator.StartCreate();
  // AppendRow writes values handed over from a failed batch. They go in the order of the calls,
  // mixed with WriteCurrentRow rows, and a row with more values than the header has columns is
  // still written whole.
  EXPECT_TRUE(FCreator.AppendRow({"7", "from batch"}));
  EXPECT_TRUE(FCreator.WriteCurrentRow());
  EXPECT_TRUE(FCreator.AppendRow({"8", "extra", "column"}));
  FCreator.EndCreate();
  EXPECT_EQ(test::TempDir::Read(FDir.File("orders_bad.csv")), std::string(kMark) + "\"id\",\"v\"\r\n" +
                                                                  "\"7\",\"from batch\"\r\n\"1\",\"x\"\r\n" +
                                                                  "\"8\",\"extra\",\"column\"\r\n");
}

TEST_F(TBadFileCreatorTest, OpenedOnlyForTheFirstRejectedRow) {
  TRowsReader reader(FDir.Write("orders.txt", ""), {"id"}, {{"1"}});
  reader.Open();
  FCreator.SetReader(reader);
  FCreator.StartCreate();
  // StartCreate creates no file; only the first written row opens it, and EndCreate closes it
  // again.
  EXPECT_FALSE(FCreator.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(FDir.File("orders_bad.csv")));
  EXPECT_TRUE(FCreator.WriteCurrentRow());
  EXPECT_TRUE(FCreator.IsOpen());
  FCreator.EndCreate();
  EXPECT_FALSE(FCreator.IsOpen());
}

TEST_F(TBadFileCreatorTest, SecondRunKeepsTheFirstAsBak) {
  TRowsReader reader(FDir.Write("orders.txt", ""), {"id"}, {{"1"}, {"2"}});
  // The second run finds the first run's file and moves it to "orders_bad.csv.bak" before writing
  // its own.
  Run(reader, {1});
  Run(reader, {2});
  EXPECT_EQ(test::TempDir::Read(FDir.File("orders_bad.csv.bak")), std::string(kMark) + "\"1\"\r\n");
  EXPECT_EQ(test::TempDir::Read(FDir.File("orders_bad.csv")), std::string(kMark) + "\"2\"\r\n");
}

TEST_F(TBadFileCreatorTest, RunWithoutRejectedRowsRemovesAnOldFile) {
  FDir.Write("orders_bad.csv", "old");
  FDir.Write("orders_bad.csv.bak", "older");
  TRowsReader reader(FDir.Write("orders.txt", ""), {"id"}, {{"1"}});
  // With no rejected rows, the old bad-record file is deleted and the existing .bak is left as it
  // was.
  Run(reader, {});
  EXPECT_FALSE(FCreator.HasRows());
  EXPECT_FALSE(std::filesystem::exists(FDir.File("orders_bad.csv")));
  EXPECT_EQ(test::TempDir::Read(FDir.File("orders_bad.csv.bak")), "older");
}

TEST_F(TBadFileCreatorTest, UnwritableLocationGoesToDocumentsFolder) {
  // Two places that cannot take the file: a folder that is gone, and a link in the file's place
  // (never written through).
  const std::string victim = FDir.Write("victim.txt", "keep");
  std::filesystem::create_directory(FDir.File("src"));
  // A symbolic link sits where the bad-record file of "src/linked.txt" would go. The creator must
  // not write through it, and the final check on the victim's text confirms that.
  ASSERT_EQ(::symlink(victim.c_str(), FDir.File("src/linked_bad.csv").c_str()), 0);
  const std::pair<std::string, std::string> cases[] = {
      {FDir.File("gone/orders.txt"), "orders_bad.csv"},
      {FDir.File("src/linked.txt"), "linked_bad.csv"},
  };
  for (const auto& [source, badName] : cases) {
    SCOPED_TRACE(source);
    TRowsReader reader(source, {"id"}, {{"1"}});
    Run(reader, {1});
    // Both cases expect the fallback path home/Documents/Corvina inside the temporary folder,
    // under the bad file's usual name.
    const std::string expected = FDir.File("home/Documents/Corvina/" + badName);
    EXPECT_EQ(FCreator.FileName(), expected);
    EXPECT_EQ(test::TempDir::Read(expected), std::string(kMark) + "\"1\"\r\n");
  }
  EXPECT_EQ(test::TempDir::Read(victim), "keep");
}

// A full disk (a file-size limit here): each row is in the file whole or counted as missing,
// with the file and the reason.
TEST_F(TBadFileCreatorTest, RowsThatCannotBeWrittenAreCountedAndNeverCut) {
  std::vector<std::vector<std::string>> rows;
  // There are 40 rows of an id and 100 'v's. Ids 1 to 9 make 108-byte lines, so the mark and nine
  // rows take 975 bytes and a tenth line would pass the 1000-byte limit.
  for (int i = 1; i <= 40; ++i) rows.push_back({std::to_string(i), std::string(100, 'v')});
  TRowsReader reader(FDir.File("orders.csv"), {"id", "value"}, rows);
  reader.Open();
  FCreator.SetReader(reader);
  FCreator.StartCreate();
  // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG ("File too large") instead of
  // ending the process.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  int written = 0;
  for (std::int32_t row = 1; row <= 40; ++row) {
    reader.GotoIndex(row);
    written += FCreator.WriteCurrentRow() ? 1 : 0;
  }
  // The size limit and signal handler are restored right after the loop, before EndCreate and the
  // checks on the file.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  FCreator.EndCreate();

  const std::string path = FDir.File("orders_bad.txt");
  std::string expected = kMark;
  // The file must hold rows 1 to written complete; a row cut off at the limit would break this
  // equality.
  for (int i = 1; i <= written; ++i) expected += "\"" + std::to_string(i) + "\",\"" + std::string(100, 'v') + "\"\r\n";
  EXPECT_EQ(test::TempDir::Read(path), expected);
  EXPECT_GT(written, 0);
  // Every failed WriteCurrentRow counts as lost. The text gives the count, the bad file's path and
  // the write error with the same path.
  EXPECT_EQ(FCreator.LostRows(), 40 - written);
  EXPECT_EQ(FCreator.LostRowsText(), std::to_string(40 - written) + " rejected rows are missing from the bad-record file \"" +
                                         path + "\": Cannot write \"" + path + "\": File too large");
}

}  // namespace
}  // namespace corvina
