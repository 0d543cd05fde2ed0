/*
 * Tests TSessionSaver, which takes a name the user types and turns it into a session file path
 * with CheckName. CheckName reports an empty or unwritable name as a message. Save writes the
 * session's own section into a file that may already exist, and keeps every other section in it.
 * The saver also gives a one-line description and holds the user's choice of making a batch file.
 * The temp dir is expected to hold the documents folder as well, which one test checks directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestTaskSession.h"
#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "model/SessionFiles.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;

class TSessionSaverTest : public ::testing::Test {
 protected:
  test::TempDir Dir;
};

// A bare name goes under the documents folder in "Corvina", blanks become underscores and the
// default extension is added: "my import" gives ".../Corvina/my_import.ldr".
TEST_F(TSessionSaverTest, BareNameGoesToTheDocumentsFolderWithBlanksReplaced) {
  test::TTestTaskSession session("ldr");
  const TSessionNameCheck check = TSessionSaver(session).CheckName("my import");
  const std::string expected = TPaths::DocumentsFolder() + "/Corvina/my_import.ldr";
  EXPECT_TRUE(check.Valid);
  EXPECT_EQ(check.FileName, expected);
  EXPECT_THAT(expected, ::testing::StartsWith(Dir.Path())) << "the test's own home";
  // CheckName writes a single CRLF into a new file to show it can be created.
  EXPECT_EQ(test::TempDir::Read(expected), "\r\n") << "created with one empty line to prove it can be written";
}

TEST_F(TSessionSaverTest, NameWithoutExtensionTakesTheDefaultOne) {
  test::TTestTaskSession session("ldm");
  // The default extension is the one the session was built with, here "ldm".
  const TSessionNameCheck check = TSessionSaver(session).CheckName(Dir.File("a"));
  EXPECT_TRUE(check.Valid);
  EXPECT_EQ(check.FileName, Dir.File("a.ldm"));
}

TEST_F(TSessionSaverTest, ExistingFileIsValidAndLeftAsItIs) {
  test::TTestTaskSession session;
  const std::string file = Dir.Write("keep.ldr", "[Load]\r\nValue=old\r\n");
  const TSessionNameCheck check = TSessionSaver(session).CheckName(file);
  EXPECT_TRUE(check.Valid);
  // An existing file passes the check and is not rewritten.
  EXPECT_EQ(test::TempDir::Read(file), "[Load]\r\nValue=old\r\n");
}

TEST_F(TSessionSaverTest, Messages) {
  test::TTestTaskSession session;
  const TSessionSaver saver(session);
  // An empty name and a name of only blanks and tabs get the same message.
  for (const char* blank : {"", "  \t"}) {
    const TSessionNameCheck check = saver.CheckName(blank);
    EXPECT_FALSE(check.Valid);
    EXPECT_EQ(check.Message, "Please choose/enter Sessoin file.");
  }
  // The folder does not exist, so creating the file fails and the message carries the system's
  // error text.
  const std::string unwritable = Dir.File("no-such-folder/a.ldr");
  const TSessionNameCheck check = saver.CheckName(unwritable);
  EXPECT_FALSE(check.Valid);
  EXPECT_EQ(check.Message, "Can not create Session file \"" + unwritable +
                               "\": No such file or directory, please select another file.");
}

TEST_F(TSessionSaverTest, SavingKeepsOtherSections) {
  test::TTestTaskSession session;
  session.Value = "new";
  // The file already has a TargetDB section; Save must replace only the Load keys and keep the
  // rest.
  const std::string file = Dir.Write("s.ldr", "[TargetDB]\r\nServer=db1\r\nPassword=ABCD\r\n[Load]\r\nValue=old\r\n");
  TSessionSaver saver(session);
  EXPECT_TRUE(saver.Save(file).Valid);
  const TMyIniFile ini(file);
  EXPECT_EQ(ini.ReadString("Load", "Value", ""), "new");
  EXPECT_EQ(ini.ReadString("TargetDB", "Server", ""), "db1");
  EXPECT_EQ(ini.ReadString("TargetDB", "Password", ""), "ABCD");
  // After saving, the session takes the path it was saved to as its file name.
  EXPECT_EQ(session.FileName(), file);
}

TEST_F(TSessionSaverTest, ARealSessionSavedAgainKeepsItsLogonSection) {
  // Registers the startup classes before the factory loads the file below.
  RegisterStartupClasses();
  TPelloraSessionObjectFactory factory;
  const std::string data = Dir.Write("orders.csv", "id,name\n1,a\n");
  // SourceFile points at a data file that really exists, so the loaded session has a readable
  // source.
  const std::string file = Dir.Write("orders.ldr",
                                     "[TargetDB]\r\nServer=db1\r\nPassword=0A1B\r\nPasswordEncrypted=1\r\n"
                                     "[Load]\r\nConvertType=TxtToTable\r\nSourceFile=" +
                                         data +
                                         "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestTable=orders\r\n"
                                         "[Notes]\r\nWho=ops\r\n");
  const std::unique_ptr<TConvertSession> session = factory.LoadSession(file);
  // Saving over the same file must keep the TargetDB and Notes sections and the Load keys as they
  // were read.
  EXPECT_TRUE(TSessionSaver(*session).Save(file).Valid);
  const TMyIniFile ini(file);
  EXPECT_EQ(ini.ReadString("TargetDB", "Server", ""), "db1");
  EXPECT_EQ(ini.ReadString("TargetDB", "Password", ""), "0A1B");
  EXPECT_EQ(ini.ReadString("Notes", "Who", ""), "ops");
  EXPECT_EQ(ini.ReadString("Load", "SourceFile", ""), data);
  EXPECT_EQ(ini.ReadString("Load", "DestTable", ""), "orders");
  EXPECT_EQ(ini.ReadString("Load", "ConvertType", ""), "TxtToTable");
}

TEST_F(TSessionSaverTest, DescriptionShowsTheSessionOnOneLine) {
  test::TTestTaskSession session;
  session.Value = "/in/orders.csv";
  // On one line, From and To are separated by two blanks, where the manager's question puts them
  // on separate lines.
  EXPECT_EQ(TSessionSaver(session).DescriptionText(), "Save Session (From : /in/orders.csv  To : shop.orders)");
}

TEST_F(TSessionSaverTest, MakeBatchIsTheUsersChoice) {
  test::TTestTaskSession session;
  TSessionSaver saver(session);
  // A new saver does not make a batch file until told to.
  EXPECT_FALSE(saver.MakeBatch());
  saver.SetMakeBatch(true);
  EXPECT_TRUE(saver.MakeBatch());
}

}  // namespace
}  // namespace corvina
