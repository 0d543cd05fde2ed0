/*
 * Tests the conversion session as a whole. NewFileSession builds a TxtToTable 1-to-1 session over
 * memory options, applies the file setting and gives it a twin maker and an extension resolver.
 * Saving writes each option object's keys under [Load] in a fixed order, keeps a .bak copy and
 * other sections, and leaves the file untouched on refusal. IsModified compares the session with a
 * blank twin loaded from its file, and a recent-files list keeps the newest ten. A folder session
 * turns each matching file into an item.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ModelFakes.h"
#include "base/Errors.h"
#include "model/ConvertOptions.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/FolderChoiceOptions.h"
#include "model/ItemMapOptions.h"
#include "model/SourceSetOptions.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The first field is the recent-files list name that the registry tests read, and the last is the
// section the keys are written under.
const TSessionFileSetting kFileSetting{"FileSessionList", "Load File(*.ldr)|*.ldr", "ldr", "Load"};
const TSessionFileSetting kFolderSetting{"FolderSessionList", "Load Files(*.ldm)|*.ldm", "ldm", "Load"};

// A 1-to-1 session over an in-memory source and destination, built as the factory would.
std::unique_ptr<TConvertSession> NewFileSession(const TConvertTypeOptions& type) {
  auto sourceSet = std::make_unique<T1ItemSourceSetOptions>(type.SourceType);
  sourceSet->SetSourceOptions(std::make_unique<test::TMemorySourceOptions>(
      std::vector<std::string>{"id", "name"}, std::vector<std::vector<std::string>>{{"1", "a"}, {"2", "b"}}));
  auto destSet = std::make_unique<T1ItemDestSetOptions>(type.DestType);
  destSet->SetDestOptions(std::make_unique<test::TMemoryDestOptions>());
  auto session = std::make_unique<TConvertSession>(type.Copy(), std::move(sourceSet), std::move(destSet),
                                                   std::make_unique<T1To1ItemMapOptions>());
  session->ApplyFileSetting(kFileSetting);
  // The twin maker is this same builder, so a blank twin has the same types and settings as the
  // session.
  session->SetTwinMaker(&NewFileSession);
  // Only ".ldr" resolves to a conversion type; any other extension gives an empty string.
  session->SetExtensionResolver([](const std::string& ext) { return ext == ".ldr" ? "TxtToTable" : ""; });
  return session;
}

std::unique_ptr<TConvertSession> NewFileSession() {
  return NewFileSession(*TConvertTypeOptions::CreateFromConvertType("TxtToTable"));
}

// The reference cast throws if the session's source is not the in-memory kind.
test::TMemorySourceOptions& SourceOf(TConvertSession& session) {
  return dynamic_cast<test::TMemorySourceOptions&>(session.SourceSetOptions().SourceOptions());
}

test::TMemoryDestOptions& DestOf(TConvertSession& session) {
  return dynamic_cast<test::TMemoryDestOptions&>(session.DestSetOptions().DestOptions());
}

// Fill gives every option object a non-default value, so the save, compare and description tests
// cover them all.
void Fill(TConvertSession& session) {
  SourceOf(session).SourceFile = "/in/orders.csv";
  SourceOf(session).SelectedColumns = {"0", "1"};
  SourceOf(session).SelectedColumnNames = {"id", "name"};
  DestOf(session).Table = "orders";
  session.RowsSelectOptions().LoadRowsType = "All";
  session.MiscOptions().ErrorsToAllow = 5;
  session.MiscOptions().LogFile = "/logs/orders.log";
}

// A fresh list object reads the stored list, so the result shows what was persisted, not what is
// held in memory.
std::vector<std::string> RecentFiles(const std::string& list) {
  TRecentFileList recent;
  recent.SetListName(list);
  return recent.Items();
}

// Column indexes are written one higher than they are held, so {"0","1"} becomes Columns=1|2. The
// type keys come first, then source, destination, row window and misc.
TEST(TConvertSession, SavesEveryOptionObjectInOrderIntoTheLoadSection) {
  test::TempDir dir;
  auto session = NewFileSession();
  Fill(*session);
  const std::string file = dir.File("orders.ldr");
  session->SaveToFile(file);
  EXPECT_EQ(test::TempDir::Read(file),
            "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceStoreType=\r\n"
            "Columns=1|2\r\nSelectedColumnNames=id|name\r\nMapColumns=0\r\nSourceFile=/in/orders.csv\r\n"
            "SourceUrl=\r\nFileNameAsColumn=0\r\nWithoutFileExt=0\r\nMemoryTable=orders\r\nLoadRowsType="
            "All\r\nLoadRows=0\r\nSkipRows=0\r\n"
            "ErrorsToAllow=5\r\nLogFile=/logs/orders.log\r\n");
  EXPECT_EQ(session->FileName(), file);
}

TEST(TConvertSession, LoadsBackTheSameSession) {
  test::TempDir dir;
  auto saved = NewFileSession();
  Fill(*saved);
  const std::string file = dir.File("orders.ldr");
  saved->SaveToFile(file);
  auto loaded = NewFileSession();
  loaded->LoadFromFile(file);
  EXPECT_TRUE(loaded->IsSame(*saved));
  EXPECT_EQ(loaded->MiscOptions().LogFile, "/logs/orders.log");
  EXPECT_EQ(loaded->FileName(), file);
  EXPECT_THAT(SourceOf(*loaded).SourceColumns, ElementsAre("id", "name"));  // sampled on loading
}

// The first save makes no backup. Each later save copies the previous file to .bak, so .bak holds
// the version before the latest save.
TEST(TConvertSession, SavingAgainKeepsThePreviousVersionAsBackup) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  auto session = NewFileSession();
  session->MiscOptions().ErrorsToAllow = 1;
  session->SaveToFile(file);
  EXPECT_FALSE(std::filesystem::exists(file + ".bak"));
  session->MiscOptions().ErrorsToAllow = 2;
  session->SaveToFile(file);
  EXPECT_THAT(test::TempDir::Read(file + ".bak"), HasSubstr("ErrorsToAllow=1\r\n"));
  session->MiscOptions().ErrorsToAllow = 3;
  session->SaveToFile(file);
  EXPECT_THAT(test::TempDir::Read(file + ".bak"), HasSubstr("ErrorsToAllow=2\r\n"));
  EXPECT_THAT(test::TempDir::Read(file), HasSubstr("ErrorsToAllow=3\r\n"));
}

// Other sections and unknown keys in [Load] are kept; known keys are overwritten, so 9 becomes 0.
TEST(TConvertSession, SavingKeepsOtherSections) {
  test::TempDir dir;
  const std::string file =
      dir.Write("s.ldr", "[TargetDB]\r\nServer=db.example\r\n\r\n[Load]\r\nOldKey=kept\r\nErrorsToAllow=9\r\n");
  auto session = NewFileSession();
  session->SaveToFile(file);
  const std::string text = test::TempDir::Read(file);
  EXPECT_THAT(text, HasSubstr("[TargetDB]\r\nServer=db.example\r\n"));
  EXPECT_THAT(text, HasSubstr("OldKey=kept\r\n"));
  EXPECT_THAT(text, HasSubstr("ErrorsToAllow=0\r\n"));
}

// A column name containing '|' cannot be stored in the pipe-separated list, so the save is refused
// before the file or a backup is written.
TEST(TConvertSession, ARefusedMappingLeavesTheFileAsItWas) {
  test::TempDir dir;
  const std::string file = dir.Write("s.ldr", "[Load]\r\nErrorsToAllow=9\r\n");
  auto session = NewFileSession();
  SourceOf(*session).SelectedColumnNames = {"a|b"};
  EXPECT_THAT([&] { session->SaveToFile(file); }, ThrowsMessage<Error>(HasSubstr("\"a|b\"")));
  EXPECT_EQ(test::TempDir::Read(file), "[Load]\r\nErrorsToAllow=9\r\n");
  EXPECT_FALSE(std::filesystem::exists(file + ".bak"));
}

// A session that was never saved counts as modified. Once loaded from a file, any single change,
// even only the letter case of the log file or ErrorsToAllow going from 5 to 0, counts as
// modified.
TEST(TConvertSession, ModifiedComparesWithABlankTwinLoadedFromTheFile) {
  test::TempDir dir;
  auto session = NewFileSession();
  EXPECT_TRUE(session->IsModified());  // never saved
  Fill(*session);
  const std::string file = dir.File("s.ldr");
  session->SaveToFile(file);
  EXPECT_FALSE(session->IsModified());

  auto loaded = NewFileSession();
  loaded->LoadFromFile(file);
  EXPECT_FALSE(loaded->IsModified());
  const std::vector<std::function<void(TConvertSession&)>> changes = {
      [](TConvertSession& s) { s.MiscOptions().LogFile = "/logs/Orders.log"; },
      [](TConvertSession& s) { s.MiscOptions().ErrorsToAllow = 0; },
      [](TConvertSession& s) { s.RowsSelectOptions().SkipRows = 1; },
      [](TConvertSession& s) { SourceOf(s).MapColumns = true; },
      [](TConvertSession& s) { SourceOf(s).SelectedColumns = {"1"}; },
      [](TConvertSession& s) { DestOf(s).Table = "other"; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    auto changed = NewFileSession();
    changed->LoadFromFile(file);
    changes[i](*changed);
    EXPECT_TRUE(changed->IsModified());
  }
}

// Saving or loading moves that file to the front of the list. The twin that IsModified loads
// leaves the list alone, and the folder list is not touched.
TEST(TConvertSession, RecentFilesAreKeptInTheRegistryMostRecentFirst) {
  test::TempDir dir;
  auto session = NewFileSession();
  const std::string a = dir.File("a.ldr");
  const std::string b = dir.File("b.ldr");
  session->SaveToFile(a);
  session->SaveToFile(b);
  EXPECT_THAT(RecentFiles("FileSessionList"), ElementsAre(b, a));
  auto loaded = NewFileSession();
  loaded->LoadFromFile(a);
  EXPECT_THAT(RecentFiles("FileSessionList"), ElementsAre(a, b));
  EXPECT_FALSE(loaded->IsModified());  // the twin leaves the list alone
  EXPECT_THAT(RecentFiles("FileSessionList"), ElementsAre(a, b));
  EXPECT_TRUE(RecentFiles("FolderSessionList").empty());
  TRegistry registry;
  // The stored entry Item1 holds the most recent file.
  EXPECT_EQ(registry.ReadString("Software\\Velmoran\\Corvina\\FileSessionList", "Item1"), a);
}

// Worked: after adding files 0 to 11 the list holds kMaxEntries of them, newest first, from 11
// down to 2, so 0 and 1 have been dropped.
TEST(TRecentFileList, KeepsTheTenMostRecent) {
  test::TempDir dir;
  TRecentFileList recent;
  recent.SetListName("FileSessionList");
  for (int i = 0; i < 12; ++i) recent.Add("/s/" + std::to_string(i) + ".ldr");
  const auto items = recent.Items();
  ASSERT_EQ(items.size(), TRecentFileList::kMaxEntries);
  EXPECT_EQ(items.front(), "/s/11.ldr");
  EXPECT_EQ(items.back(), "/s/2.ldr");
}

// A session stops being blank once it has a destination table or has been saved to a file.
TEST(TConvertSession, BlankUntilItHasAFileOrADestination) {
  test::TempDir dir;
  auto session = NewFileSession();
  EXPECT_TRUE(session->IsBlank());
  DestOf(*session).Table = "orders";
  EXPECT_FALSE(session->IsBlank());
  auto saved = NewFileSession();
  saved->SaveToFile(dir.File("s.ldr"));
  EXPECT_FALSE(saved->IsBlank());
}

// Both texts take the form "From : source\r\nTo : destination".
TEST(TConvertSession, DescriptionNamesSourceAndDestination) {
  auto session = NewFileSession();
  Fill(*session);
  EXPECT_EQ(session->Description(), "From : /in/orders.csv\r\nTo : orders");
  EXPECT_EQ(session->DisplayName(), "From : /in/orders.csv\r\nTo : orders");
}

// With no type keys in the file, the extension decides: ".ldr" resolves to TxtToTable, which gives
// Txt and Table. The missing ErrorsToAllow falls back to 50.
TEST(TConvertSession, AFileWithoutTypeKeysKeepsTheKindOfItsExtension) {
  test::TempDir dir;
  const std::string file = dir.Write("old.ldr", "[Load]\r\nSourceFile=/in/a.csv\r\n");
  auto session = NewFileSession();
  session->LoadFromFile(file);
  EXPECT_EQ(session->TypeOptions().ConvertType, "TxtToTable");
  EXPECT_EQ(session->TypeOptions().SourceType, "Txt");
  EXPECT_EQ(session->TypeOptions().DestType, "Table");
  EXPECT_EQ(session->MiscOptions().ErrorsToAllow, 50);
}

// The same file reached through "/./" is refused too, so paths are compared as the file they name,
// not as strings. An empty log file is allowed, and the check runs in PrepareItem.
TEST(TConvertSession, TheLogFileMustNotBeTheSourceFile) {
  test::TempDir dir;
  const std::string source = dir.Write("data.csv", "id\n1\n");
  const struct {
    const char* name;
    std::string logFile;
    bool fails;
  } cases[] = {
      {"SamePath", source, true},
      {"SameFileOtherSpelling", dir.Path() + "/./data.csv", true},
      {"OtherFile", dir.File("run.log"), false},
      {"None", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = NewFileSession();
    SourceOf(*session).SourceFile = source;
    session->MiscOptions().LogFile = c.logFile;
    if (c.fails) {
      EXPECT_THAT([&] { session->PrepareItem(0); },
                  ThrowsMessage<Error>(StrEq("Log File can not set to Source Data File.")));
    } else {
      EXPECT_NO_THROW(session->PrepareItem(0));
    }
  }
}

// ItemImportsRows reads the destination's Transfers flag when it is called, so changing the flag
// after PrepareItem changes the answer.
TEST(TConvertSession, PrepareItemHandsTheOptionsToTheItem) {
  auto session = NewFileSession();
  Fill(*session);
  session->MiscOptions().ErrorsToAllow = 7;
  session->PrepareItem(0);
  EXPECT_EQ(session->ItemCount(), 1);
  EXPECT_FALSE(session->Item().IsMultiItem());
  EXPECT_EQ(session->Item().MaxErrors(), 7);
  EXPECT_EQ(session->CurrentSourceName(), "/in/orders.csv");
  EXPECT_EQ(session->SourceItemName(), "orders.csv");
  EXPECT_EQ(session->DestItemName(), "orders");
  EXPECT_TRUE(session->ItemImportsRows());
  DestOf(*session).Transfers = false;
  EXPECT_FALSE(session->ItemImportsRows());
}

// A session built without SetTwinMaker cannot make a twin, and the error names CreateBlankTwin.
TEST(TConvertSession, ATwinNeedsItsMaker) {
  auto session = std::make_unique<TConvertSession>(
      TConvertTypeOptions::CreateFromConvertType("TxtToTable"), std::make_unique<T1ItemSourceSetOptions>("Txt"),
      std::make_unique<T1ItemDestSetOptions>("Table"), std::make_unique<T1To1ItemMapOptions>());
  EXPECT_THAT([&] { session->CreateBlankTwin(); }, ThrowsMessage<Error>(HasSubstr("CreateBlankTwin")));
}

// ---- a folder of files ----

struct FolderSession {
  // Builds an N-to-1 session whose source set chooses files from a folder. Choice points into the
  // session's source set so tests can fill it in.
  FolderSession() {
    auto sourceSet = std::make_unique<TNItemSourceSetOptions>("Txt", kSetTypeNTo1);
    auto choice = std::make_unique<TFolderChoiceOptions>();
    Choice = choice.get();
    sourceSet->SetChoiceOptions(std::move(choice));
    sourceSet->SetSourceOptions(std::make_unique<test::TMemorySourceOptions>(
        std::vector<std::string>{"id"}, std::vector<std::vector<std::string>>{{"1"}}));
    auto destSet = std::make_unique<T1ItemDestSetOptions>("Table");
    destSet->SetDestOptions(std::make_unique<test::TMemoryDestOptions>());
    Session = std::make_unique<TConvertSession>(TConvertTypeOptions::CreateFromConvertType("TxtSetToTable"),
                                                std::move(sourceSet), std::move(destSet),
                                                std::make_unique<TNTo1ItemMapOptions>());
    Session->ApplyFileSetting(kFolderSetting);
  }
  TFolderChoiceOptions* Choice;
  std::unique_ptr<TConvertSession> Session;
};

// FileNameAsColumn reaches the source options on loading, and each of the three files becomes one
// item, with first and last set by index. The file order is not fixed, so names are sorted before
// comparing. ItemsSucceeded moves only the files it is given into the MoveToFolder.
TEST(TConvertSession, AFolderSessionHasOneItemPerFile) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.File("in"));
  std::filesystem::create_directories(dir.File("done"));
  for (const char* name : {"a.csv", "b.csv", "c.csv"}) dir.Write(std::string("in/") + name, "id\n1\n");
  FolderSession f;
  f.Choice->DataFolder = dir.File("in");
  f.Choice->Filter = "*.csv";
  f.Choice->MoveFiles = true;
  f.Choice->MoveToFolder = dir.File("done");
  f.Choice->FileNameAsColumn = true;
  f.Session->SaveToFile(dir.File("s.ldm"));

  FolderSession loaded;
  loaded.Session->LoadFromFile(dir.File("s.ldm"));
  TConvertSession& session = *loaded.Session;
  EXPECT_TRUE(loaded.Choice->FileNameAsColumn);
  EXPECT_TRUE(SourceOf(session).FileNameAsColumn);
  ASSERT_EQ(session.ItemCount(), 3);
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < 3; ++i) {
    session.PrepareItem(i);
    EXPECT_TRUE(session.Item().IsMultiItem());
    EXPECT_EQ(session.Item().IsFirstItem(), i == 0);
    EXPECT_EQ(session.Item().IsLastItem(), i == 2);
    EXPECT_EQ(session.CurrentSourceName(), dir.File("in/" + session.SourceItemName()));
    names.push_back(session.CurrentSourceName());
  }
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre(dir.File("in/a.csv"), dir.File("in/b.csv"), dir.File("in/c.csv")));
  EXPECT_EQ(session.Description(), "From : " + dir.File("in") + "\r\nTo : ");

  session.ItemsSucceeded({dir.File("in/a.csv"), dir.File("in/c.csv")});
  EXPECT_TRUE(std::filesystem::exists(dir.File("done/a.csv")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("in/b.csv")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("done/c.csv")));
}

}  // namespace
}  // namespace corvina
