// Text sources that are not plain files: compressed files read through their decompressors, and
// named pipes read once, with their first bytes kept for the reader that comes after the sample.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/Errors.h"
#include "support/TempDir.h"
#include "text/BlockTextReader.h"
#include "text/SourceStream.h"
#include "text/TextSample.h"
#include "text/TxtReader.h"

namespace corvina {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

struct TCompressor {
  const char* Command;  // reads the file named last, writes to standard output
  const char* Suffix;
  const char* Codec;  // as error messages name it
  TSourceKind Kind;
};

const TCompressor kCompressors[] = {{"gzip -n -c", ".gz", "gzip", TSourceKind::Gzip},
                                    {"zstd -q -c", ".zst", "zstd", TSourceKind::Zstd},
                                    {"bzip2 -1 -c", ".bz2", "bzip2", TSourceKind::Bzip2},
                                    {"xz -1 -c", ".xz", "xz", TSourceKind::Xz}};

// "first,last" lines first..last: "<n>,row <n> of the numbered text".
std::string NumberedLines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i)
    text += std::to_string(i) + ",row " + std::to_string(i) + " of the numbered text\n";
  return text;
}

// Appends the compressed form of the file to target.
void AppendCompressed(const TCompressor& compressor, const std::string& file, const std::string& target) {
  const std::string command = std::string(compressor.Command) + " '" + file + "' >> '" + target + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<std::string> AllLines(const std::string& path) {
  TBlockTextReader reader;
  reader.OpenFile(path);
  reader.SetEncoding("");
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.ReadLine(line)) lines.emplace_back(line);
  return lines;
}

class CompressedSourceTest : public ::testing::TestWithParam<TCompressor> {
 protected:
  test::TempDir Dir;
};

// Two compressed streams one after another (as `cat a.gz b.gz` makes) read as one text; the
// first spans more than one block of the reader.
TEST_P(CompressedSourceTest, ReadsConcatenatedStreamsAcrossBlocks) {
  const TCompressor& c = GetParam();
  constexpr int kRows = 160000;  // about 6 MiB of text: more than a block
  const std::string target = Dir.File(std::string("rows.csv") + c.Suffix);
  AppendCompressed(c, Dir.Write("a.csv", NumberedLines(1, kRows - 2)), target);
  AppendCompressed(c, Dir.Write("b.csv", NumberedLines(kRows - 1, kRows)), target);

  EXPECT_EQ(SourceKindOf(target), c.Kind);
  EXPECT_FALSE(SourceSizeIsKnown(target));
  const std::vector<std::string> lines = AllLines(target);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(lines.front(), "1,row 1 of the numbered text");
  EXPECT_EQ(lines[kRows - 3] + "\n", NumberedLines(kRows - 2, kRows - 2));  // the end of the first stream
  EXPECT_EQ(lines.back(), "160000,row 160000 of the numbered text");
}

// A file cut short is an error that names the file and the decompressor's reason, never a text
// that just ends early.
TEST_P(CompressedSourceTest, CutShortFileIsAnErrorNamingFileAndReason) {
  const TCompressor& c = GetParam();
  const std::string whole = Dir.File(std::string("whole.csv") + c.Suffix);
  AppendCompressed(c, Dir.Write("text.csv", NumberedLines(1, 20000)), whole);
  const std::string cut = Dir.File(std::string("cut.csv") + c.Suffix);
  const std::string bytes = test::TempDir::Read(whole);
  Dir.Write(std::filesystem::path(cut).filename().string(), bytes.substr(0, bytes.size() * 2 / 3));

  try {
    AllLines(cut);
    FAIL() << "a cut-short file read without an error";
  } catch (const ItemError& e) {
    EXPECT_THAT(e.what(), AllOf(HasSubstr("Cannot read \"" + cut + "\""), HasSubstr(std::string(c.Codec) + ":")));
  }
}

INSTANTIATE_TEST_SUITE_P(Compressors, CompressedSourceTest, ::testing::ValuesIn(kCompressors),
                         [](const auto& param) { return std::string(param.param.Suffix + 1); });

TEST(SourceStreamTest, KindsAndNames) {
  test::TempDir dir;
  const std::string fifo = dir.File("pipe.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string Path;
    TSourceKind Kind;
  } cases[] = {{"-", TSourceKind::Pipe},        {fifo, TSourceKind::Pipe},        {"a.csv", TSourceKind::File},
               {"a.csv.gz", TSourceKind::Gzip}, {"a.tsv.zst", TSourceKind::Zstd}, {"a.bz2", TSourceKind::Bzip2},
               {"a.csv.xz", TSourceKind::Xz},   {"a.gzip", TSourceKind::File},    {".gz", TSourceKind::File}};
  for (const auto& c : cases) EXPECT_EQ(SourceKindOf(c.Path), c.Kind) << c.Path;
  EXPECT_EQ(WithoutCompressionSuffix("/d/a.csv.gz"), "/d/a.csv");
  EXPECT_EQ(WithoutCompressionSuffix("/d/a.csv"), "/d/a.csv");
  EXPECT_EQ(SourceDisplayName("-"), "standard input");
  EXPECT_TRUE(SourceExists("-"));
  EXPECT_TRUE(SourceExists(fifo));
  EXPECT_FALSE(SourceExists(dir.Path()));
}

// The reader goes back to a position of a compressed file by decompressing it again.
TEST(SourceStreamTest, CompressedFileGoesBackToAPosition) {
  test::TempDir dir;
  const std::string path = dir.File("rows.csv.gz");
  AppendCompressed(kCompressors[0], dir.Write("rows.csv", "id,text\n" + NumberedLines(1, 100)), path);
  TTxtReader reader;
  reader.SetFileName(path);
  reader.SetDelimiter(u',');
  reader.SetHasHeader(true);
  reader.Open();
  EXPECT_TRUE(reader.TotalRowsNotKnown());
  EXPECT_EQ(reader.TotalRows(), -1);
  reader.GotoIndex(1);
  while (reader.RowNo() < 40) reader.Next();
  const TDataReader::TReadPosition at41 = reader.NextPosition();
  while (reader.RowNo() < 90) reader.Next();
  ASSERT_TRUE(reader.SeekPosition(at41));
  reader.Next();
  EXPECT_EQ(reader.ColumnValue(0), "41");
}

// Writes text into a named pipe from another thread, as another program would.
class TPipeWriter {
 public:
  TPipeWriter(const std::string& path, std::string text)
      : FThread([path, text = std::move(text)] {
          const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
          for (std::size_t done = 0; fd >= 0 && done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
          }
          if (fd >= 0) ::close(fd);
        }) {}
  ~TPipeWriter() { FThread.join(); }
  TPipeWriter(const TPipeWriter&) = delete;
  TPipeWriter& operator=(const TPipeWriter&) = delete;

 private:
  std::thread FThread;
};

// The sample is taken from the pipe's first bytes, and the reader that loads reads the same
// bytes again and then the rest of the pipe.
TEST(SourceStreamTest, PipeReadsSampleThenWholeTextOnce) {
  test::TempDir dir;
  const std::string fifo = dir.File("rows.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TPipeWriter writer(fifo, "id,text\n" + NumberedLines(1, 200000));

  const TTextSample sample = ReadTextSample(fifo, "", 1);
  ASSERT_EQ(sample.Lines.size(), TTextSample::kSampleLines);
  EXPECT_EQ(sample.Lines.front(), "id,text");
  TTxtReader reader;
  reader.SetFileName(fifo);
  reader.SetDelimiter(u',');
  reader.SetHasHeader(true);
  reader.Open();
  reader.GotoIndex(1);
  std::int32_t rows = 0;
  std::string last;
  for (; reader.HasNext(); reader.Next()) {
    ++rows;
    last = reader.ColumnValue(0);
  }
  EXPECT_EQ(rows, 200000);
  EXPECT_EQ(last, "200000");
}

// Within its kept bytes a pipe goes back (a reconnect after a lost connection reads again from
// the last commit); past them the reader says it cannot, instead of reading on from elsewhere.
TEST(SourceStreamTest, PipeGoesBackOnlyWithinItsKeptBytes) {
  test::TempDir dir;
  const std::string fifo = dir.File("long.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TPipeWriter writer(fifo, NumberedLines(1, 470000));  // about 17 MiB: more than is kept

  TTxtReader reader;
  reader.SetFileName(fifo);
  reader.SetDelimiter(u',');
  reader.Open();
  reader.GotoIndex(1);
  const TDataReader::TReadPosition second = reader.NextPosition();
  while (reader.RowNo() < 1000) reader.Next();
  ASSERT_TRUE(reader.SeekPosition(second));
  reader.Next();
  EXPECT_EQ(reader.ColumnValue(0), "2");
  std::string last;
  for (; reader.HasNext(); reader.Next()) last = reader.ColumnValue(0);
  EXPECT_EQ(last, "470000");
  EXPECT_FALSE(reader.SeekPosition(second));

  const std::unique_ptr<TSourceStream> again = OpenSourceStream(fifo);
  char byte = 0;
  EXPECT_EQ(again->Read(&byte, 1), 1u);  // the kept bytes are still there
  try {
    again->Seek(20 << 20);
    FAIL() << "went back past the kept bytes";
  } catch (const ItemError& e) {
    EXPECT_THAT(e.what(), AllOf(HasSubstr(fifo), HasSubstr("a pipe is read once")));
  }
}

}  // namespace
}  // namespace corvina
