// The target page of the one-file wizard, driven through its controls against the test server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "WizardFixture.h"
#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "base/RttiUtil.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/TableInfo.h"
#include "db/UniConnection.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionManager.h"
#include "platform/IniFile.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDb.h"
#include "tables/TableCreator.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"
#include "ui/wizard/logic/ViewConfiguration.h"
#include "ui/wizard/logic/WizardRules.h"
#include "ui/workspace/UiClasses.h"
#include "ui/workspace/logic/TableCreators.h"

namespace corvina {
namespace {

// Stands for the create-table dialog (its own tests drive it): takes the proposal as it is and
// creates the table, as "OK" does.
class TAcceptingCreateTableDialog final : public TCreateTableDialog {
 public:
  // These members are static because the page creates the dialog through class registration and
  // the test never holds that instance. The test reads what the page passed in through these
  // statics, and they persist across tests.
  static inline std::vector<std::string> Proposed;
  static inline std::string ShownSchema;
  static inline std::string CreateInSchema;  // another schema than the one shown, when set

  void SetTypeObject(TTableCreator* creator) override { FCreator = creator; }
  void SetDictionary(TDBDictionary*) override {}
  void SetSchema(const std::string& name) override { ShownSchema = name; }
  // The name is normalised through the creator, so SetTypeObject must come before this call.
  void SetTableName(const std::string& name) override { FInfo.TableName = FCreator->NormalizeName(name); }
  void SetProposedColumns(const std::vector<std::string>& nameTypes) override { Proposed = nameTypes; }
  void FillFromProposal() override {}
  void FillFromStructure(const TTableInfo&) override {}
  void SetViewOnly(bool) override {}
  // Each proposed entry is split at its first '=' into a name, cleaned by the creator, and a type.
  // The table is created in CreateInSchema when that is set, otherwise in the schema shown. The
  // result of CreateTable becomes the result of ShowModal, as "OK" would give.
  bool ShowModal() override {
    FInfo.SchemaName = CreateInSchema.empty() ? ShownSchema : CreateInSchema;
    for (const std::string& entry : Proposed) {
      const std::string name = FCreator->CleanFieldName(entry.substr(0, entry.find('=')));
      FInfo.Fields.push_back(name);
      FInfo.ColumnTypes.Set(name, entry.substr(entry.find('=') + 1));
    }
    FCreator->SetTableInfo(&FInfo);
    return FCreator->CreateTable();
  }
  std::string TableName() const override { return FInfo.TableName; }
  std::string SchemaName() const override { return FInfo.SchemaName; }

 private:
  TTableCreator* FCreator = nullptr;  // borrowed
  TTableInfo FInfo;
};

// These are grid columns. Column 1 holds the file column, 3 the format and 4 the null text.
constexpr int kInclude = 0;
constexpr int kTableField = 2;

class TTargetPageTest : public ::testing::Test, public test::TDbWizardMembers {
 public:  // the cases of a table drive the page through them
  void SetUp() override {
    // Without test database settings, SetUp returns without logging on. Every test starts with
    // ASSERT_TRUE(Ready).
    if (!test::LoadTestDbSettings(Db)) return;
    ASSERT_TRUE(LogOn()) << "cannot log on to the test server";
  }
  void TearDown() override { DropTable(); }

  // A table and a file of the same name, then the wizard on the file's target page.
  void Open(const std::string& columns, const std::string& text) {
    Table = test::UniqueName("tp");
    if (!columns.empty()) Factory->Connection()->ExecSQL("create table `" + Table + "` (" + columns + ")");
    const std::string file = Dir.Write(Table + ".csv", text);
    NewWizard();
    Wizard->SourcePage()->ShowPage(nullptr);
    auto* edit = Source<QLineEdit>("edtDataFile");
    edit->setText(QString::fromStdString(file));
    // The edit is marked modified before editingFinished is emitted, the same state typing leaves.
    edit->setModified(true);
    emit edit->editingFinished();
    Source<QCheckBox>("chkHeader")->setChecked(true);
    dynamic_cast<TWizardDlg*>(Wizard->SourcePage())->NextButton()->click();
    // This ASSERT only ends Open, not the test, which goes on with its own checks.
    ASSERT_TRUE(Wizard->TargetPage()->PageVisible());
  }
  void OpenSmall() {
    Open("id int primary key, name varchar(40), created_at date",
         "id,name,created_at\n1,Ann,2024-01-02\n2,Bob,2024-02-03\n");
  }

  template <class T>
  T* Source(const char* name) const {
    // The page is reached through its interface pointer and cast to QWidget for findChild. A wrong
    // object name yields nullptr.
    return dynamic_cast<QWidget*>(Wizard->SourcePage())->findChild<T*>(name);
  }
  template <class T>
  T* Target(const char* name) const {
    return dynamic_cast<QWidget*>(Wizard->TargetPage())->findChild<T*>(name);
  }
  QAbstractItemModel* Grid() const { return Target<QTableView>("grdFields")->model(); }
  std::string Cell(int row, int column) const { return Grid()->index(row, column).data().toString().toStdString(); }
  void SetField(int row, const std::string& field) const {
    // The field is written with EditRole, as an editor in the grid would write it.
    Grid()->setData(Grid()->index(row, kTableField), QString::fromStdString(field), Qt::EditRole);
  }
  void Next() const { dynamic_cast<TWizardDlg*>(Wizard->TargetPage())->NextButton()->click(); }
  bool KeyShown() const {
    auto* page = dynamic_cast<QWidget*>(Wizard->TargetPage());
    // isVisibleTo(page) checks visibility relative to the page, so the answer does not depend on
    // the dialog being on screen. The key counts as shown only when both the combo and its label
    // are visible.
    return Target<QComboBox>("cbbUpdateKey")->isVisibleTo(page) && Target<QLabel>("lblUpdateKey")->isVisibleTo(page);
  }
};

TEST_F(TTargetPageTest, ANewFileSelectsItsTableAndMatchesEveryColumn) {
  ASSERT_TRUE(Ready);
  OpenSmall();
  // The table whose name matches the file is selected on its own.
  EXPECT_EQ(Target<QComboBox>("cbbDestTable")->currentText().toStdString(), Table);
  EXPECT_EQ(Target<QComboBox>("cbbLoadType")->currentText(), "Append");
  EXPECT_FALSE(KeyShown());
  EXPECT_FALSE(Target<QLineEdit>("edtSqlFile")->isEnabled());
  EXPECT_FALSE(Target<QComboBox>("cbbEncoding")->isEnabled());
  ASSERT_EQ(Grid()->rowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cell(row, 1), Cell(row, kTableField));
    EXPECT_EQ(Grid()->index(row, kInclude).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(Cell(row, 4), "NULL");
  }
  // The sample dates 2024-01-02 give the date column, row 2, the format %Y-%m-%d. Other rows get
  // no format.
  EXPECT_EQ(Cell(2, 3), "%Y-%m-%d");
  EXPECT_EQ(Cell(0, 3), "");
  // The key list: the primary key first, then the other fields.
  Target<QComboBox>("cbbLoadType")->setCurrentText("Update");
  auto* key = Target<QComboBox>("cbbUpdateKey");
  // The key list holds the 3 fields with the primary key first, and nothing is selected.
  ASSERT_EQ(key->count(), 3);
  EXPECT_EQ(key->itemText(0), "id");
  EXPECT_EQ(key->currentText(), "");
}

TEST_F(TTargetPageTest, AppendHidesTheUpdateKey) {
  ASSERT_TRUE(Ready);
  OpenSmall();
  auto* loadType = Target<QComboBox>("cbbLoadType");
  for (const char* type : {"Upsert", "Append", "Update", "Replace"}) {
    SCOPED_TRACE(type);
    loadType->setCurrentText(type);
    // The update key shows only for Upsert and Update.
    EXPECT_EQ(KeyShown(), std::string(type) == "Upsert" || std::string(type) == "Update");
  }
}

TEST_F(TTargetPageTest, NextRefusesWhatCannotLoad) {
  ASSERT_TRUE(Ready);
  const struct {
    const char* Name;
    std::function<void(TTargetPageTest&)> Change;
    const char* Message;
  } cases[] = {
      {"UpsertWithoutKey", [](TTargetPageTest& t) { t.Target<QComboBox>("cbbLoadType")->setCurrentText("Upsert"); },
       "select update key"},
      {"TwoRowsOnOneField", [](TTargetPageTest& t) { t.SetField(2, "id"); },
       "field #3 should not same as field #1 please change it."},
      {"KeyRowUnchecked",
       [](TTargetPageTest& t) {
         t.Target<QComboBox>("cbbLoadType")->setCurrentText("Upsert");
         auto* key = t.Target<QComboBox>("cbbUpdateKey");
         key->setCurrentIndex(key->findText("id"));
         t.Grid()->setData(t.Grid()->index(0, kInclude), Qt::Unchecked, Qt::CheckStateRole);
       },
       "Please check Update Key: id"},
      {"SqlFileWithoutName", [](TTargetPageTest& t) { t.Target<QCheckBox>("chkSaveToSql")->setChecked(true); },
       "enter SQL file name"},
      {"NothingIncluded", [](TTargetPageTest& t) { t.Target<QPushButton>("btnSelectNone")->click(); },
       "please select table fields."},
  };
  // Each case opens a new uniquely named table and wizard. TearDown is called by hand at the end
  // of each case, because the fixture's own TearDown drops only the last table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenSmall();
    c.Change(*this);
    Prompt.Messages.clear();
    Next();
    // Exactly one message appears, and the page stays. In "TwoRowsOnOneField", rows are numbered
    // from 1 in the message, so row index 2 duplicating row 0 reads "field #3 ... field #1".
    EXPECT_THAT(Prompt.Messages, ::testing::ElementsAre(c.Message));
    EXPECT_TRUE(Wizard->TargetPage()->PageVisible());
    TearDown();
  }
}

std::string OrdersExample() {
  // The file is read in binary mode so its line endings reach the page unchanged. CORVINA_EXAMPLES
  // is a macro naming the examples folder.
  std::ifstream example(std::string(CORVINA_EXAMPLES) + "/orders.csv", std::ios::binary);
  // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT. A missing
  // file yields "".
  EXPECT_TRUE(example) << "examples/orders.csv";
  return {std::istreambuf_iterator<char>(example), std::istreambuf_iterator<char>()};
}

TEST_F(TTargetPageTest, ATableCreatedInAnotherSchemaIsShownThere) {
  ASSERT_TRUE(Ready);
  const std::string other = Db.Schema + "_other";
  Factory->Connection()->ExecSQL("create database if not exists `" + other + "`");
  // Registering under the dialog's class name makes the page's "new table" button create the
  // accepting fake.
  TRttiUtil::RegisterClass<TAcceptingCreateTableDialog>(TCreateTableDialog::kClassName);
  TAcceptingCreateTableDialog::CreateInSchema = other;
  Open("", OrdersExample());
  Target<QAbstractButton>("btnNewTable")->click();
  // The static is cleared right after the click, so later tests create the table in the schema
  // shown.
  TAcceptingCreateTableDialog::CreateInSchema.clear();
  // The table is dropped at once. The combos still show what the page selected when the dialog
  // returned.
  Factory->Connection()->ExecSQL("drop table if exists `" + other + "`.`" + Table + "`");
  EXPECT_EQ(Target<QComboBox>("cbbDestSchema")->currentText().toStdString(), other);
  EXPECT_EQ(Target<QComboBox>("cbbDestTable")->currentText().toStdString(), Table);
}

TEST_F(TTargetPageTest, CreateNewTableMakesTheTableOfTheFileAndMatchesEveryColumn) {
  ASSERT_TRUE(Ready);
  TRttiUtil::RegisterClass<TAcceptingCreateTableDialog>(TCreateTableDialog::kClassName);
  Open("", OrdersExample());
  // No table has the file's name yet, so no table is selected.
  EXPECT_EQ(Target<QComboBox>("cbbDestTable")->currentText(), "");
  Target<QAbstractButton>("btnNewTable")->click();
  EXPECT_EQ(TAcceptingCreateTableDialog::ShownSchema, Db.Schema);
  // The page hands over the file's columns in order with the types its sample rows suggest
  // (the guesses themselves are the column type proposal's, tested there).
  const std::vector<std::string>& proposed = TAcceptingCreateTableDialog::Proposed;
  ASSERT_EQ(proposed.size(), 5u);
  const char* names[] = {"order_id=", "order_date=", "customer=", "amount=", "note="};
  // The proposals come in the file's column order, each as "name=type".
  for (std::size_t i = 0; i < proposed.size(); ++i) EXPECT_THAT(proposed[i], ::testing::StartsWith(names[i]));
  EXPECT_EQ(proposed[0], "order_id=int");
  EXPECT_EQ(proposed[1], "order_date=date");
  EXPECT_EQ(Target<QComboBox>("cbbDestTable")->currentText().toStdString(), Table);
  ASSERT_EQ(Grid()->rowCount(), 5);
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cell(row, 1), Cell(row, kTableField));
  }
  // The order_date samples in orders.csv are read as day/month/year.
  EXPECT_EQ(Cell(1, 3), "%d/%m/%Y");
}

TEST_F(TTargetPageTest, NextCommitsTheMapOfTheOrdersExample) {
  ASSERT_TRUE(Ready);
  const std::string text = OrdersExample();
  Open(
      "order_id INT PRIMARY KEY, order_date DATE NOT NULL, customer VARCHAR(80) NOT NULL, "
      "amount DECIMAL(12,2) NULL, note VARCHAR(200) NULL",
      text);
  ASSERT_EQ(Grid()->rowCount(), 5);
  Target<QComboBox>("cbbLoadType")->setCurrentText("Upsert");
  auto* key = Target<QComboBox>("cbbUpdateKey");
  key->setCurrentIndex(key->findText("order_id"));
  Prompt.Messages.clear();
  Next();
  // The map is committed as the summary page comes up.
  EXPECT_THAT(Prompt.Messages, ::testing::IsEmpty());
  EXPECT_TRUE(Wizard->SummaryPage()->PageVisible());
  const std::string session = Dir.File("orders.ldr");
  Wizard->Session().SaveToFile(session);
  // DestFields entries are separated by '|', each as name#type#format#null text, with types as the
  // server reports them, e.g. int(11). Columns are numbered from 1.
  const TMyIniFile ini(session);
  EXPECT_EQ(ini.ReadString("Load", "DestFields", ""),
            "order_id#int(11)##NULL|order_date#date#%d/%m/%Y#NULL|customer#varchar(80)##NULL|"
            "amount#decimal(12,2)##NULL|note#varchar(200)##NULL");
  EXPECT_EQ(ini.ReadString("Load", "Columns", ""), "1|2|3|4|5");
  EXPECT_EQ(ini.ReadString("Load", "SelectedColumnNames", ""), "order_id|order_date|customer|amount|note");
  EXPECT_EQ(ini.ReadString("Load", "DestTable", ""), Table);
  EXPECT_EQ(ini.ReadString("Load", "LoadType", ""), "3");
  EXPECT_EQ(ini.ReadString("Load", "UpdateKey", ""), "order_id");
}

TEST_F(TTargetPageTest, ASessionLoadsOntoReorderedColumnsByName) {
  ASSERT_TRUE(Ready);
  OpenSmall();
  // Row 1 (name) gets "NA" as its null text. After the reorder that row moves to row 2.
  Grid()->setData(Grid()->index(1, 4), "NA", Qt::EditRole);
  Next();
  const std::string session = Dir.File("small.ldr");
  Wizard->Session().SaveToFile(session);
  // The file's columns change order before the session is opened again.
  Dir.Write(Table + ".csv", "created_at,id,name\n2024-01-02,1,Ann\n2024-02-03,2,Bob\n");
  NewWizard();
  Wizard->Configuration().LoadSessionFile(session);
  ASSERT_EQ(Grid()->rowCount(), 3);
  const struct {
    const char* Column;
    const char* Field;
    const char* Format;
    const char* NullIf;
  } expected[] = {
      {"created_at", "created_at", "%Y-%m-%d", "NULL"}, {"id", "id", "", "NULL"}, {"name", "name", "", "NA"}};
  // Each row follows the new file order, finds its field by name and keeps its saved format and
  // null text.
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const auto& e = expected[row];
    EXPECT_EQ(Cell(row, 1), e.Column);
    EXPECT_EQ(Cell(row, kTableField), e.Field);
    EXPECT_EQ(Cell(row, 3), e.Format);
    EXPECT_EQ(Cell(row, 4), e.NullIf);
    EXPECT_EQ(Grid()->index(row, kInclude).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  }
  EXPECT_EQ(Target<QComboBox>("cbbDestTable")->currentText().toStdString(), Table);
}

// A session saved without its own column map lists its fields by position; loading it must keep
// their formats, not propose new ones from the sample (03/01 reads as March as well as January).
TEST_F(TTargetPageTest, AnUnmappedSessionKeepsItsDateFormatsAndNullTexts) {
  ASSERT_TRUE(Ready);
  Open("id int primary key, day date, note varchar(20)", "id,day,note\n1,03/01/2026,a\n2,04/02/2026,b\n");
  Next();
  const std::string session = Dir.File("unmapped.ldr");
  Wizard->Session().SaveToFile(session);
  {
    TMyIniFile ini(session);
    // The saved session is rewritten without a column map. DestFields lists an empty null text for
    // id and day and "N/A" for note.
    ini.WriteString("Load", "MapColumns", "0");
    ini.DeleteKey("Load", "Columns");
    ini.DeleteKey("Load", "SelectedColumnNames");
    ini.WriteString("Load", "DestFields", "id#int##|day#date#%d/%m/%Y#|note#varchar(20)##N/A");
  }
  // The ini object is in its own block, so it has ended before the new wizard reads the file.
  NewWizard();
  Wizard->Configuration().LoadSessionFile(session);
  ASSERT_EQ(Grid()->rowCount(), 3);
  EXPECT_EQ(Cell(1, 3), "%d/%m/%Y");
  EXPECT_EQ(Cell(2, 4), "N/A");
  Next();
  ASSERT_TRUE(Wizard->SummaryPage()->PageVisible());
  Wizard->Session().SaveToFile(session);
  // On saving again, the types come back as the server reports them, such as int(11), while the
  // formats and empty null texts stay as loaded.
  EXPECT_EQ(TMyIniFile(session).ReadString("Load", "DestFields", ""),
            "id#int(11)##|day#date#%d/%m/%Y#|note#varchar(20)##N/A");
}

}  // namespace
}  // namespace corvina
