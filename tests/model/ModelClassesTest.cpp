/*
 * Tests that a session object factory, once the startup classes are registered, loads session
 * files into the right option classes. The type keys choose the classes, or, when they are absent,
 * the file extension does. The tests check the kind of each loaded piece, the item count, the
 * description and the modified state. They also check that a new session is blank and that a
 * convert kind no class can handle is refused with a message describing its types.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "base/Errors.h"
#include "model/ConvertOptions.h"
#include "model/ConvertTypeOptions.h"
#include "model/FolderChoiceOptions.h"
#include "model/ItemMapOptions.h"
#include "model/ModelClasses.h"
#include "model/SourceSetOptions.h"
#include "model/TableDestOptions.h"
#include "model/TxtSourceOptions.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class ModelClassesTest : public ::testing::Test {
 protected:
  // The classes are registered before each test so that the factory can create them.
  void SetUp() override { RegisterStartupClasses(); }
  TPelloraSessionObjectFactory FFactory;
  test::TempDir FDir;
};

TEST_F(ModelClassesTest, AOneFileSessionFileLoadsIntoTheTextAndTableClasses) {
  const std::string data = FDir.Write("data.csv", "id,name\n1,a\n");
  // The type keys ask for a single text file loaded into a table. The remaining keys give the
  // source file and its delimiter, a header row ("-1" is true) and the destination table.
  const std::string file = FDir.Write("one.ldr",
                                      "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n"
                                      "SourceFile=" +
                                          data +
                                          "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\n"
                                          "DestTable=orders\r\nLoadType=1\r\n");
  const auto session = FFactory.LoadSession(file);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->SectionName(), "Load");
  EXPECT_EQ(session->DefaultExt(), "ldr");
  EXPECT_EQ(session->SourceSetOptions().ClassName(), "T1ItemSourceSetOptions");
  EXPECT_EQ(session->SourceSetOptions().SourceOptions().ClassName(), "TTxtSourceOptions");
  EXPECT_EQ(session->DestSetOptions().ClassName(), "T1ItemDestSetOptions");
  EXPECT_EQ(session->DestSetOptions().DestOptions().ClassName(), "TTableDestOptions");
  EXPECT_EQ(session->ItemMapOptions().ClassName(), "T1To1ItemMapOptions");
  EXPECT_EQ(session->ItemCount(), 1);
  EXPECT_EQ(session->Description(), "From : " + data + "\r\nTo : orders");
  // The column names come from the header line of data.csv.
  EXPECT_THAT(session->SourceSetOptions().SourceOptions().SourceColumns, ::testing::ElementsAre("id", "name"));
  EXPECT_FALSE(session->IsModified());  // compared with a blank twin of the same kind
  // Changing any option, here the number of errors allowed, makes the session differ from its
  // blank twin.
  session->MiscOptions().ErrorsToAllow = 1;
  EXPECT_TRUE(session->IsModified());
}

TEST_F(ModelClassesTest, AFolderSessionFileLoadsIntoTheFolderClasses) {
  std::filesystem::create_directories(FDir.File("in"));
  FDir.Write("in/a.csv", "id\n1\n");
  FDir.Write("in/b.csv", "id\n2\n");
  // No type keys: the extension decides the kind.
  const std::string file = FDir.Write("many.ldm", "[Load]\r\nDataFolder=" + FDir.File("in") + "\r\nFilter=*.csv\r\n");
  const auto session = FFactory.LoadSession(file);
  // A file ending in .ldm is treated as a set of text files loaded into one table.
  EXPECT_EQ(session->TypeOptions().ConvertType, "TxtSetToTable");
  EXPECT_EQ(session->DefaultExt(), "ldm");
  // This reference cast throws std::bad_cast if the source set is of another class.
  auto& set = dynamic_cast<TNItemSourceSetOptions&>(session->SourceSetOptions());
  EXPECT_EQ(set.SetType(), "SetTypeNTo1");
  EXPECT_EQ(set.ChoiceOptions().ClassName(), "TFolderChoiceOptions");
  // The set's SetType is passed on to its source options.
  EXPECT_EQ(set.SourceOptions().SetType, "SetTypeNTo1");
  EXPECT_EQ(session->ItemMapOptions().ClassName(), "TNTo1ItemMapOptions");
  EXPECT_EQ(session->ItemCount(), 2);
}

TEST_F(ModelClassesTest, ANewSessionIsBlank) {
  // A newly created session is blank yet counts as modified, since it has never been saved.
  const auto session = FFactory.CreateSession(TConvertTypeOptions::CreateFromConvertType("TxtToTable"));
  EXPECT_TRUE(session->IsBlank());
  EXPECT_TRUE(session->IsModified());
  EXPECT_EQ(session->FileFilter(), "Load File(*.ldr)|*.ldr");
}

TEST_F(ModelClassesTest, AKindOfNoSessionIsRefused) {
  // "TxtToTableSet" is none of the three kinds, so no source set class exists for it. The message
  // ends with the DescribeTypes text.
  EXPECT_THAT([&] { FFactory.CreateSession(TConvertTypeOptions::CreateFromConvertType("TxtToTableSet")); },
              ThrowsMessage<Error>(StrEq("TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: "
                                         "ConvertType: TxtToTableSet, SourceType: Txt, DestType: TableSet, "
                                         "SourceStoreType: ")));
}

}  // namespace
}  // namespace corvina
