#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "app/AppSettings.h"
#include "app/ClassRegistration.h"
#include "db/DBObjectFactory.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/TempDir.h"
#include "tables/TableCreator.h"
#include "tables/TableStruct.h"
#include "ui/workspace/LoadOptionDlg.h"
#include "ui/workspace/MainForm.h"

namespace corvina {
namespace {

class TLoadOptionDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterStartupClasses(); }
  // The default field type is global, so it is reset to keep later tests from seeing this test's
  // choice.
  void TearDown() override { TTableStruct::SetDefaultFieldType(""); }
  static std::string Stored() {
    return TIniFile(TPaths::ConfigIniFile()).ReadString("DBImport", "DefaultFieldType", "<none>");
  }

  test::TempDir Dir;
  TAppSettings Settings;
};

TEST_F(TLoadOptionDlgTest, OkWritesTheChoiceAtOnceAndCancelChangesNothing) {
  const std::vector<std::string> candidates{"varchar(255)", "text"};
  struct Case {
    const char* name;
    std::string current;
    std::string shown;
    std::string typed;  // empty: keep what is shown
    bool ok;
    std::string stored;
  };
  const Case cases[] = {
      {"CurrentSelected", "text", "text", "", true, "text"},
      {"TypedType", "", "varchar(255)", " int ", true, "int"},
      {"CurrentNotACandidateStaysShown", "bigint", "bigint", "", true, "bigint"},
      {"Cancel", "text", "text", "mediumtext", false, "<none>"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(TPaths::ConfigIniFile());
    TLoadOptionDlg dialog(candidates, row.current,
                          [this](const std::string& type) { Settings.SaveDefaultFieldType(type); });
    EXPECT_EQ(dialog.windowTitle(), "Options");
    EXPECT_EQ(dialog.DefaultFieldTypeBox()->count(), 2);
    EXPECT_EQ(dialog.DefaultFieldTypeBox()->currentText().toStdString(), row.shown);
    // An empty current type shows the first candidate. A current type that is not a candidate is
    // shown as typed text while the list keeps its two items. Typed text is trimmed before it is
    // stored.
    if (!row.typed.empty()) dialog.DefaultFieldTypeBox()->setEditText(QString::fromStdString(row.typed));
    (row.ok ? dialog.OkButton() : dialog.CancelButton())->click();
    EXPECT_EQ(Stored(), row.stored);
  }
}

TEST_F(TLoadOptionDlgTest, SettingsOpensOptionsWithTheTypeObjectsCandidatesAndNewTablesUseTheChoice) {
  TDBObjectFactory factory("Mysql");
  TMainFormContext context;
  context.DestFactory = &factory;
  // No start dialog and no logon, so Settings opens the only modal dialog.
  context.ShowStartOnLaunch = false;
  context.LogonOnFirstShow = false;
  context.DefaultFieldType = [this] { return Settings.DefaultFieldType; };
  context.SaveDefaultFieldType = [this](const std::string& type) { Settings.SaveDefaultFieldType(type); };
  TMainForm form(context);
  // Made before the choice, so its field type modes are the candidates the dialog should list.
  const TMysqlTableCreator before;
  std::vector<std::string> shown;
  // Queued before Run, this answers the options dialog from inside its modal loop.
  QTimer::singleShot(0, [&shown] {
    auto* dialog = qobject_cast<TLoadOptionDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < dialog->DefaultFieldTypeBox()->count(); ++i) {
      shown.push_back(dialog->DefaultFieldTypeBox()->itemText(i).toStdString());
    }
    dialog->DefaultFieldTypeBox()->setCurrentText("text");
    dialog->OkButton()->click();
  });
  form.Run(TMainCommand::Settings);
  EXPECT_EQ(shown, before.FieldTypeModes());
  EXPECT_EQ(Stored(), "text");
  // A creator made after OK takes the stored choice as its default type.
  EXPECT_EQ(TMysqlTableCreator().DefaultType(), "text") << "a type object made afterwards uses the setting";
}

}  // namespace
}  // namespace corvina
