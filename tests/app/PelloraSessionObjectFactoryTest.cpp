/*
 * Tests the session object factory of this product. It covers which session file extensions it
 * accepts, the file settings of each convert type, and the class chosen for each source or
 * destination type and role. It also covers the objects built for each kind of convert session,
 * the wizard pages, and how session types are read from a file. Every class it may create by name
 * is registered once for the suite as a TProbe that keeps its class name and constructor
 * arguments, and Made prints both, so each expectation shows which class and which constructor the
 * factory used.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/PelloraSessionObjectFactory.h"
#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "engine/Outputer.h"
#include "model/ConvertTypeOptions.h"
#include "run/SessionExecutor.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Stands for every class created by name: keeps the class name and the constructor's words.
class TProbe final : public TObject {
 public:
  // Words holds the constructor arguments in order, empty for the no-argument and owner
  // constructors.
  TProbe(std::string className, std::vector<std::string> words)
      : Words(std::move(words)), FClassName(std::move(className)) {}
  std::string ClassName() const override { return FClassName; }
  std::vector<std::string> Words;

 private:
  std::string FClassName;
};

// All four constructor forms are registered, so whichever one the factory calls still yields a
// TProbe; the argument forms keep their arguments as Words and the owner pointer of
// CreateComponent is dropped.
void RegisterProbe(const std::string& className) {
  TRttiUtil::TConstructors ctors;
  ctors.Create = [className] { return std::make_unique<TProbe>(className, std::vector<std::string>{}); };
  ctors.CreateComponent = [className](TObject*) {
    return std::make_unique<TProbe>(className, std::vector<std::string>{});
  };
  ctors.CreateWith1 = [className](const std::string& a) {
    return std::make_unique<TProbe>(className, std::vector<std::string>{a});
  };
  ctors.CreateWith2 = [className](const std::string& a, const std::string& b) {
    return std::make_unique<TProbe>(className, std::vector<std::string>{a, b});
  };
  // Registration is under QualifiedNameOfClass of the bare name rather than the bare name itself.
  TRttiUtil::RegisterConstructors(TRttiUtil::QualifiedNameOfClass(className), ctors);
}

// "TName word1 word2" of what the factory created.
std::string Made(const std::unique_ptr<TObject>& object) {
  std::string text = object->ClassName();
  // The cast assumes the object came from RegisterProbe, so Made is only applied to objects the
  // factory created by name.
  for (const auto& word : static_cast<const TProbe&>(*object).Words) text += " " + word;
  return text;
}

class TPelloraSessionObjectFactoryTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so every test sees these registrations.
  static void SetUpTestSuite() {
    for (const char* name : {"TTxtSourceUIPackage",
                             "TTxtSourceOptions",
                             "TTxtSourceController",
                             "TFolderChoiceUIPackage",
                             "TFolderChoiceOptions",
                             "TFolderChoiceController",
                             "TTableDestUIPackage",
                             "TTableDestOptions",
                             "TTableDestController",
                             "TNItemSourceSetUIPackage",
                             "TNItemDestSetUIPackage",
                             "T1ItemSourceSetOptions",
                             "TNItemSourceSetOptions",
                             "T1ItemDestSetOptions",
                             "TNItemDestSetOptions",
                             "T1ItemSourceSetController",
                             "TNItemSourceSetController",
                             "T1ItemDestSetController",
                             "TNItemDestSetController",
                             "TConvertExecuteUIPackage",
                             "TNItemConvertExecuteUIPackage",
                             "TConvertSessionExecuteController",
                             "TNItemConvertSessionExecuteController",
                             "TNullItemMapUIPackage",
                             "TItemMapUIPackage",
                             "TNullItemMapController",
                             "TNToNItemMapController",
                             "T1To1ItemMapOptions",
                             "TNTo1ItemMapOptions",
                             "TNToNItemMapOptions",
                             "TGridPreviewUIPackage",
                             "TPartUIPackage",
                             "TGridPreviewController",
                             "TNullPreviewController",
                             "TFieldMapUIPackage",
                             "TBatchConvertUIPackage",
                             "TConvertUIPackage",
                             "TTableFieldMapController",
                             "TNullFieldMapController",
                             "TOpenTxtDlg",
                             "TOpenFolderDlg",
                             "TSetTableDlg",
                             "TPreviewSummaryDlg",
                             "TSimpleSummaryDlg",
                             "TOutputAllDlg",
                             "TOutputDlg"}) {
      RegisterProbe(name);
    }
  }
  void TearDown() override { TConvertSessionObjectFactory::Hooks() = {}; }

  static std::unique_ptr<TConvertTypeOptions> Types(const std::string& convertType) {
    // Builds the type options from a convert type such as TxtSetToTableSet; the factory methods
    // take them by reference.
    return TConvertTypeOptions::CreateFromConvertType(convertType);
  }

  TPelloraSessionObjectFactory Factory;
};

TEST_F(TPelloraSessionObjectFactoryTest, SessionFileExtensions) {
  // ExtensionMap lists .ldr before .ldm.
  EXPECT_THAT(Factory.ExtensionMap(), ElementsAre(Pair(".ldr", "TxtToTable"), Pair(".ldm", "TxtSetToTable")));
  const struct {
    const char* fileName;
    bool isSessionFile;
  } cases[] = {{"a.ldr", true}, {"dir/b.ldm", true}, {"a.LDR", false}, {"a.ldr.bak", false}, {"ldr", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    // IsSessionFile is case-sensitive and looks at the last extension only: a.LDR and a.ldr.bak
    // fail, and bare ldr has no extension.
    EXPECT_EQ(Factory.IsSessionFile(c.fileName), c.isSessionFile);
  }
  // ConvertTypeOfExtension ignores case, unlike IsSessionFile, and an unknown extension gives an
  // empty type.
  EXPECT_EQ(Factory.ConvertTypeOfExtension(".LDR"), "TxtToTable");
  EXPECT_EQ(Factory.ConvertTypeOfExtension(".ldm"), "TxtSetToTable");
  EXPECT_EQ(Factory.ConvertTypeOfExtension(".csv"), "");
}

TEST_F(TPelloraSessionObjectFactoryTest, FileSettings) {
  // A single-file session and a set session differ in list name, filter and default extension but
  // share the Load section.
  const TSessionFileSetting one = Factory.GetFileSetting("TxtToTable");
  EXPECT_EQ(one.ListName, "FileSessionList");
  EXPECT_EQ(one.FileFilter, "Load File(*.ldr)|*.ldr");
  EXPECT_EQ(one.DefaultExt, "ldr");
  EXPECT_EQ(one.SectionName, "Load");
  const TSessionFileSetting folder = Factory.GetFileSetting("TxtSetToTable");
  EXPECT_EQ(folder.ListName, "FolderSessionList");
  EXPECT_EQ(folder.FileFilter, "Load Files(*.ldm)|*.ldm");
  EXPECT_EQ(folder.DefaultExt, "ldm");
  EXPECT_EQ(folder.SectionName, "Load");
  // A convert type this factory does not handle yields a setting with an empty section.
  EXPECT_EQ(Factory.GetFileSetting("TableToTxt").SectionName, "");
  EXPECT_TRUE(Factory.FormClasses().empty());
}

TEST_F(TPelloraSessionObjectFactoryTest, ClassesByTypeAndRole) {
  const struct {
    const char* type;
    const char* role;
    const char* className;
  } source[] = {{"Txt", "SourceUIPackage", "TxtSourceUIPackage"},
                {"Txt", "SourceOptions", "TxtSourceOptions"},
                {"Csv", "SourceOptions", "TxtSourceOptions"},
                {"Tsv", "SourceController", "TxtSourceController"},
                {"Txt", "SourceSetChoiceUIPackage", "FolderChoiceUIPackage"},
                {"Txt", "SourceSetChoiceOptions", "FolderChoiceOptions"},
                {"Txt", "SourceSetChoiceController", "FolderChoiceController"}};
  for (const auto& c : source) {
    SCOPED_TRACE(std::string(c.type) + "/" + c.role);
    // Csv and Tsv fall back to the Txt classes, and the set-choice roles for Txt resolve to the
    // folder classes; returned names lack the leading T that creation adds.
    EXPECT_EQ(Factory.GetSourceTypeClass(c.type, c.role), c.className);
  }
  EXPECT_EQ(Factory.GetDestTypeClass("Table", "DestUIPackage"), "TableDestUIPackage");
  EXPECT_EQ(Factory.GetDestTypeClass("Table", "DestOptions"), "TableDestOptions");
  EXPECT_EQ(Factory.GetDestTypeClass("Table", "DestController"), "TableDestController");
  // NewSourceOptions looks up the class by type and creates it with no arguments, so Csv yields
  // TTxtSourceOptions with no words.
  EXPECT_EQ(Made(Factory.NewSourceOptions("Csv")), "TTxtSourceOptions");
  EXPECT_EQ(Made(Factory.NewSourceSetChoiceController("Txt")), "TFolderChoiceController");
  EXPECT_EQ(Made(Factory.NewDestOptions("Table")), "TTableDestOptions");
}

TEST_F(TPelloraSessionObjectFactoryTest, ClassLookupErrors) {
  // A role the lookup has no entry for fails with TryGetValue False.
  EXPECT_THAT([&] { Factory.GetSourceTypeClass("Txt", "Nope"); },
              ThrowsMessage<Error>(StrEq("TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error "
                                         "SourceType/ClassType: Txt/Nope")));
  // A known role whose type has no class, such as Xml, fails with Result Empty instead.
  EXPECT_THAT([&] { Factory.GetSourceTypeClass("Xml", "SourceOptions"); },
              ThrowsMessage<Error>(StrEq("TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error "
                                         "SourceType/ClassType: Xml/SourceOptions")));
  EXPECT_THAT([&] { Factory.GetDestTypeClass("Table", "SourceOptions"); },
              ThrowsMessage<Error>(StrEq("TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error "
                                         "DestType/ClassType: Table/SourceOptions")));
  // The New methods go through the same lookup, so their errors carry the GetDestTypeClass text.
  EXPECT_THAT([&] { Factory.NewDestOptions("Collection"); },
              ThrowsMessage<Error>(StrEq("TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error "
                                         "DestType/ClassType: Collection/DestOptions")));
}

using TKindOperation = std::unique_ptr<TObject> (TConvertSessionObjectFactory::*)(const TConvertTypeOptions&) const;

// One row per operation: the method to call and the Made text expected for each of the three
// convert types named beside the fields.
struct KindCase {
  const char* operation;
  TKindOperation call;
  const char* oneToOne;  // "TxtToTable"
  const char* nToOne;    // "TxtSetToTable"
  const char* nToN;      // "TxtSetToTableSet"
};

TEST_F(TPelloraSessionObjectFactoryTest, ObjectsForTheSessionKind) {
  using F = TConvertSessionObjectFactory;
  const KindCase cases[] = {
      {"NewSourceAreaUIPackage", &F::NewSourceAreaUIPackage, "TTxtSourceUIPackage",
       "TNItemSourceSetUIPackage Txt SetTypeNTo1", "TNItemSourceSetUIPackage Txt SetTypeNToN"},
      {"NewDestAreaUIPackage", &F::NewDestAreaUIPackage, "TTableDestUIPackage", "TTableDestUIPackage",
       "TNItemDestSetUIPackage Table"},
      {"NewSourceSetOptions", &F::NewSourceSetOptions, "T1ItemSourceSetOptions Txt",
       "TNItemSourceSetOptions Txt SetTypeNTo1", "TNItemSourceSetOptions Txt SetTypeNToN"},
      {"NewDestSetOptions", &F::NewDestSetOptions, "T1ItemDestSetOptions Table", "T1ItemDestSetOptions Table",
       "TNItemDestSetOptions Table"},
      {"NewSourceSetController", &F::NewSourceSetController, "T1ItemSourceSetController",
       "TNItemSourceSetController SetTypeNTo1", "TNItemSourceSetController SetTypeNToN"},
      {"NewDestSetController", &F::NewDestSetController, "T1ItemDestSetController", "T1ItemDestSetController",
       "TNItemDestSetController"},
      {"NewExecuteUIPackage", &F::NewExecuteUIPackage, "TConvertExecuteUIPackage", "TNItemConvertExecuteUIPackage",
       "TNItemConvertExecuteUIPackage"},
      {"NewExcuteController", &F::NewExcuteController, "TConvertSessionExecuteController",
       "TNItemConvertSessionExecuteController", "TNItemConvertSessionExecuteController"},
      {"NewItemMapUIPackage", &F::NewItemMapUIPackage, "TNullItemMapUIPackage", "TNullItemMapUIPackage",
       "TItemMapUIPackage"},
      {"NewItemMapController", &F::NewItemMapController, "TNullItemMapController", "TNullItemMapController",
       "TNToNItemMapController"},
      {"NewItemMapOptions", &F::NewItemMapOptions, "T1To1ItemMapOptions", "TNTo1ItemMapOptions", "TNToNItemMapOptions"},
  };
  // The N-to-N destination "TableSet" has no registered class of its own; its set base is "Table".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    // A one-to-one session gets the single-item class with at most the item type as argument; set
    // sessions pass the item type and the set type name, as in TNItemSourceSetUIPackage Txt
    // SetTypeNTo1.
    EXPECT_EQ(Made((Factory.*c.call)(*Types("TxtToTable"))), c.oneToOne);
    EXPECT_EQ(Made((Factory.*c.call)(*Types("TxtSetToTable"))), c.nToOne);
    // Destination-side operations reuse the single-item classes for N to 1 and switch to the
    // N-item classes only for N to N.
    EXPECT_EQ(Made((Factory.*c.call)(*Types("TxtSetToTableSet"))), c.nToN);
    // A single source into a set destination is not a handled kind, so every operation throws,
    // naming itself and the DescribeTypes text of the options.
    EXPECT_THAT([&] { (Factory.*c.call)(*Types("TxtToTableSet")); },
                ThrowsMessage<Error>(StrEq(std::string("TConvertSessionObjectFactory.") + c.operation +
                                           " Error ConvertTypeOptions: ConvertType: TxtToTableSet, SourceType: Txt, "
                                           "DestType: TableSet, SourceStoreType: ")));
  }
}

TEST_F(TPelloraSessionObjectFactoryTest, ObjectsForTheDestinationType) {
  // Preview objects depend on the destination: a Table gets the grid preview, a Txt destination
  // gets a part package and a null controller.
  EXPECT_EQ(Made(Factory.NewPreviewUIPackage(*Types("TxtToTable"))), "TGridPreviewUIPackage");
  EXPECT_EQ(Made(Factory.NewPreviewUIPackage(*Types("TxtToTxt"))), "TPartUIPackage");
  EXPECT_EQ(Made(Factory.NewPreviewController(*Types("TxtToTable"))), "TGridPreviewController");
  EXPECT_EQ(Made(Factory.NewPreviewController(*Types("TxtToTxt"))), "TNullPreviewController");
  // A set-to-set session has no single field map, so it gets the plain part package and, below,
  // the null controller and the batch convert package.
  EXPECT_EQ(Made(Factory.NewFieldMapUIPackage(*Types("TxtSetToTableSet"))), "TPartUIPackage");
  EXPECT_EQ(Made(Factory.NewFieldMapUIPackage(*Types("TxtToTable"))), "TFieldMapUIPackage");
  EXPECT_EQ(Made(Factory.NewConvertUIPackage(*Types("TxtSetToTableSet"))), "TBatchConvertUIPackage");
  EXPECT_EQ(Made(Factory.NewConvertUIPackage(*Types("TxtSetToTable"))), "TConvertUIPackage");
  EXPECT_EQ(Made(Factory.NewFieldMapController(*Types("TxtToTable"))), "TTableFieldMapController");
  EXPECT_EQ(Made(Factory.NewFieldMapController(*Types("TxtSetToTableSet"))), "TNullFieldMapController");
  // There is no field-map controller for a text destination, so this throws.
  EXPECT_THAT([&] { Factory.NewFieldMapController(*Types("TxtToTxt")); },
              ThrowsMessage<Error>(StrEq("TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: "
                                         "ConvertType: TxtToTxt, SourceType: Txt, DestType: Txt, SourceStoreType: ")));
}

TEST_F(TPelloraSessionObjectFactoryTest, WizardPages) {
  const struct {
    const char* itemType;
    const char* pageName;
    const char* window;
  } cases[] = {{"Txt", "Source", "TOpenTxtDlg"},           {"TxtSet", "SourceFirst", "TOpenTxtDlg"},
               {"TxtSet", "SourceSet", "TOpenFolderDlg"},  {"Table", "Dest", "TSetTableDlg"},
               {"Table", "Summary", "TPreviewSummaryDlg"}, {"Txt", "Summary", "TSimpleSummaryDlg"},
               {"TxtSet", "Convert", "TOutputAllDlg"},     {"Txt", "Convert", "TOutputDlg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.itemType) + "/" + c.pageName);
    // A null owner goes to the owner constructor, so no words appear; the first source page of a
    // set reuses the single-file dialog, and Summary and Convert choose by item type.
    EXPECT_EQ(Made(Factory.CreatePage(c.itemType, c.pageName, nullptr)), c.window);
  }
  // The folder page's class entry also carries a file mask.
  EXPECT_EQ(Factory.PageClass("TxtSet", "SourceSet").FileMask, "*.txt;*.csv;*.tsv;*.dat;*.*");
  // No page is defined for Txt/Dest, and the error names the item type and page.
  EXPECT_THAT([&] { Factory.CreatePage("Txt", "Dest", nullptr); },
              ThrowsMessage<Error>(StrEq("Error ItemType/DlgType: Txt/Dest")));
}

TEST_F(TPelloraSessionObjectFactoryTest, SessionTypesComeFromTheFileElseFromItsExtension) {
  test::TempDir dir;
  const struct {
    const char* name;
    const char* fileName;
    const char* text;
    const char* describe;
  } cases[] = {
      {"Section", "a.ldm", "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n",
       "ConvertType: TxtToTable, SourceType: Txt, DestType: Table, SourceStoreType: "},
      {"Extension", "b.LDM", "[Load]\r\nSourceType=Txt\r\n",
       "ConvertType: TxtSetToTable, SourceType: TxtSet, DestType: Table, SourceStoreType: "},
      {"SelectFile", "c.ldr",
       "[Unload]\r\nConvertType=TableToSelectFile\r\nSourceType=Table\r\nDestType=SelectFile\r\nFileType=csv\r\n",
       "ConvertType: TableToSelectFile, SourceType: Table, DestType: Txt, SourceStoreType: "},
      {"SelectFileSet", "d.ldr",
       "[Unload]\r\nConvertType=TableSetToSelectFileSet\r\nSourceType=TableSet\r\nDestType=SelectFileSet\r\n"
       "FileType=Xml\r\n",
       "ConvertType: TableSetToSelectFileSet, SourceType: TableSet, DestType: XmlSet, SourceStoreType: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With ConvertType in the file its types are used as written, so a.ldm stays TxtToTable;
    // without it every type comes from the extension, case ignored, replacing the file's
    // SourceType Txt with TxtSet. SelectFile destinations resolve through FileType, csv to Txt and
    // Xml to XmlSet.
    EXPECT_EQ(Factory.SessionTypeOptions(dir.Write(c.fileName, c.text))->DescribeTypes(), c.describe);
  }
}

TEST_F(TPelloraSessionObjectFactoryTest, SessionsComeFromTheSessionModule) {
  test::TempDir dir;
  const std::string file = dir.Write("a.ldm", "");
  // Without a NewSession hook no session can be built, so loading even an existing file throws.
  EXPECT_THAT([&] { Factory.LoadSession(file); },
              ThrowsMessage<Error>(StrEq("Sessions are not available in this build")));
  std::string seen;
  // The hook receives the type options, the file setting of their convert type and the factory
  // itself.
  TConvertSessionObjectFactory::Hooks().NewSession = [&](std::unique_ptr<TConvertTypeOptions> types,
                                                         const TSessionFileSetting& setting,
                                                         TConvertSessionObjectFactory& factory) {
    EXPECT_EQ(&factory, &Factory);
    seen = types->ConvertType + "|" + setting.ListName + "|" + setting.SectionName;
    return std::unique_ptr<TTaskSession>();
  };
  // CreateSession returns whatever the hook returns, here null.
  EXPECT_EQ(Factory.CreateSession(Types("TxtSetToTable")), nullptr);
  EXPECT_EQ(seen, "TxtSetToTable|FolderSessionList|Load");
}

TEST_F(TPelloraSessionObjectFactoryTest, ExecutorRunsConvertSessions) {
  // The executor for a session file is a convert session executor.
  EXPECT_NE(dynamic_cast<TConvertSessionExecutor*>(Factory.CreateExecutor("a.ldr").get()), nullptr);
}

TEST_F(TPelloraSessionObjectFactoryTest, OutputerWritesToTheLogFile) {
  const auto outputer = Factory.CreateOutputer("a.ldr", "job.log");
  EXPECT_NE(dynamic_cast<TLogConvertOutputer*>(outputer.get()), nullptr);
  // The outputer logs the convert run to the file name it was given.
  EXPECT_EQ(outputer->LogFileName(), "job.log");
}

}  // namespace
}  // namespace corvina
