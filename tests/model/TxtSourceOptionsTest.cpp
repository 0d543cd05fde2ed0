#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "model/FolderChoiceOptions.h"
#include "model/SourceSetOptions.h"
#include "model/TxtSourceOptions.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(TTxtSourceOptions, OneFileSourceSavesItsFileChoiceAndParseSettings) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  TTxtSourceOptions options;
  options.SetFile("/in/orders.csv");
  options.ParseOptions().EncodingName = "UTF-8";
  options.ParseOptions().Delimiter = u';';
  options.ParseOptions().QuotedBy = u'"';
  options.ParseOptions().Header = true;
  options.SaveToFile(file, "Load");
  EXPECT_EQ(
      test::TempDir::Read(file),
      "[Load]\r\nColumns=\r\nSelectedColumnNames=\r\nMapColumns=0\r\nSourceFile=/in/orders.csv\r\n"
      "SourceUrl=\r\nFileNameAsColumn=0\r\nWithoutFileExt=0\r\nSourceEncodingName=UTF-8\r\nTxtStartRow=0\r\n"
      "SourceDelimiter=;\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nSourceMultiLine=0\r\nSourceColumnCount=0\r\n");
  TTxtSourceOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_TRUE(loaded.IsSame(options));
  EXPECT_EQ(loaded.GetFile(), "/in/orders.csv");
  EXPECT_EQ(loaded.FileChoice().SourceFile, "/in/orders.csv");
  EXPECT_EQ(loaded.SourceName, "orders");
  EXPECT_EQ(loaded.ParseOptions().FileName, "/in/orders.csv");
  loaded.ParseOptions().Delimiter = u',';
  EXPECT_FALSE(loaded.IsSame(options));
}

TEST(TTxtSourceOptions, AFolderSourceKeepsItsOwnFile) {
  TTxtSourceOptions options;
  options.SetType = kSetTypeNTo1;
  options.SetFile("/in/b.csv");
  EXPECT_EQ(options.GetFile(), "/in/b.csv");
  EXPECT_EQ(options.FileChoice().SourceFile, "");
  EXPECT_EQ(options.Description(), "/in/b.csv");
}

TEST(TTxtSourceOptions, ReadsTheSampleOfTheFile) {
  test::TempDir dir;
  std::string text = "id;name\n";
  for (int i = 1; i <= 12; ++i) text += std::to_string(i) + ";n" + std::to_string(i) + "\n";
  const std::string path = dir.Write("data.csv", text);
  TTxtSourceOptions options;
  options.SetFile(path);
  options.ParseOptions().Delimiter = u';';
  options.ParseOptions().Header = true;
  options.FileNameAsColumn = true;
  options.WithoutFileExt = true;
  options.ReadSample();
  EXPECT_THAT(options.SourceColumns, ElementsAre("id", "name", "FileName"));
  ASSERT_EQ(options.SampleRows().size(), 10u);
  EXPECT_THAT(options.SampleRows()[0], ElementsAre("1", "n1", "data"));
  EXPECT_THAT(options.SampleRows()[9], ElementsAre("10", "n10", "data"));
}

TEST(TTxtSourceOptions, AMissingFileFailsWhenTheReaderIsConfigured) {
  test::TempDir dir;
  TTxtSourceOptions options;
  options.SetFile(dir.File("gone.csv"));
  EXPECT_THAT([&] { options.ReadSample(); }, ThrowsMessage<Error>(StrEq("Can not find file: " + dir.File("gone.csv"))));

  const std::string session = dir.Write("s.ldr", "[Load]\r\nSourceFile=" + dir.File("gone.csv") + "\r\n");
  T1ItemSourceSetOptions set("Txt");
  set.SetSourceOptions(std::make_unique<TTxtSourceOptions>());
  EXPECT_THAT([&] { set.LoadFromFile(session, "Load"); }, ThrowsMessage<Error>(HasSubstr("Can not find file: ")));
}

TEST(TTxtSourceOptions, DescriptionIsTheUrlOrTheChosenFile) {
  TTxtSourceOptions options;
  options.SetFile("/in/a.csv");
  EXPECT_EQ(options.Description(), "/in/a.csv");
  options.SourceUrl = "https://example.invalid/a.csv";
  EXPECT_EQ(options.Description(), "https://example.invalid/a.csv");
  EXPECT_EQ(options.Describe(), "DataConvertModel class TTxtSourceOptions\r\nSource:https://example.invalid/a.csv");
}


// The folder page's "Next" samples the first non-empty file of the set before the first-source
// page shows it.
TEST(TNItemSourceSetOptions, PrepareFirstSourceSamplesTheFirstNonEmptyFile) {
  test::TempDir dir;
  dir.Write("in/a.csv", "");
  dir.Write("in/b.csv", "id,name\n1,x\n");
  TNItemSourceSetOptions set("Txt", kSetTypeNTo1);
  auto choice = std::make_unique<TFolderChoiceOptions>();
  choice->DataFolder = dir.File("in");
  choice->Filter = "*.csv";
  choice->FileNameAsColumn = true;
  choice->Scan();
  set.SetChoiceOptions(std::move(choice));
  auto source = std::make_unique<TTxtSourceOptions>();
  source->ParseOptions().Delimiter = u',';
  source->ParseOptions().Header = true;
  set.SetSourceOptions(std::move(source));
  set.PrepareFirstSource();
  auto& prepared = dynamic_cast<TTxtSourceOptions&>(set.SourceOptions());
  EXPECT_EQ(prepared.GetFile(), dir.File("in/b.csv"));
  EXPECT_THAT(prepared.SourceColumns, ElementsAre("id", "name", "FileName"));
  ASSERT_EQ(prepared.SampleRows().size(), 1u);
}

}  // namespace
}  // namespace corvina
