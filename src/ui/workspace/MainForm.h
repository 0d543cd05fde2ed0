#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>

#include "ui/update/logic/ServiceAddresses.h"
#include "ui/workspace/logic/MainFormCommands.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class QTreeWidget;

namespace corvina {

class TDBFacade;
class TDBObjectView;
class TDBObjectFactory;
class TDBConvertFormManager;
class TDialogFactory;
class TMDIPager;
class TSelectSourceFileTypeDlg;
class TSessionManager;
class TWizardObjectFactory;
class TWorkspace;

// What the main window needs of the application, handed over by the desktop program's start.
struct TMainFormContext {
  TDBObjectFactory* DestFactory = nullptr;  // borrowed; the application's destination database
  bool ShowStartOnLaunch = true;
  bool LogonOnFirstShow = true;  // the screenshot tool turns it off
  std::function<void(bool notShowLaunch)> SaveNotShowLaunch;
  // The user's "DefaultFieldType" and its writer (the settings file, at once).
  std::function<std::string()> DefaultFieldType;
  std::function<void(const std::string&)> SaveDefaultFieldType;
  TServiceAddresses Services;
  std::function<std::string()> DestDBInfo;
  TWizardObjectFactory* WizardFactory = nullptr;  // borrowed; without it the wizards are not offered
  TSessionManager* SessionManager = nullptr;      // borrowed
};

// The main window: the database object tree on the left, the child windows with their tab strip
// on the right, every command with its enable rule.
class TMainForm final : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kLeftPanelWidth = 233;

  explicit TMainForm(TMainFormContext context, QWidget* parent = nullptr);
  ~TMainForm() override;

  QAction* Action(TMainCommand command) const;
  TMDIPager& Pager() const { return *FPager; }
  TDBConvertFormManager& FormManager() const { return *FFormManager; }
  TDialogFactory& Dialogs() const { return *FDialogFactory; }
  bool LoggedOn() const { return FState.LoggedOn; }
  QComboBox* SchemaBox() const { return FSchemaBox; }
  QTreeWidget* Tree() const { return FTree; }
  TDBObjectView& ObjectView() const { return *FObjectView; }
  QMenu* TreeMenu() const { return FTreeMenu; }

  // The commands, also run by the start dialog.
  void Run(TMainCommand command);
  // A session file of the kind of a "Load Session" command into a new wizard.
  void LoadSession(TMainCommand kind, const std::string& fileName);
  // "Logon" and "Logoff" as the menu runs them; true when the state changed.
  bool Logon();
  bool Logoff();
  // True, with the reason in the status bar, while an import runs.
  bool RefusedDuringRun();
  // Enables every command by the state.
  void UpdateActions();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void BuildPanels();
  void EnterLoggedOn();
  void EnterLoggedOff();
  void FirstShow();
  void OpenExceptionFile();
  void ShowHelpContent();
  void OpenSqlFile();
  void ChooseSession(TMainCommand kind);
  void ShowDatabaseInformation();
  void ShowSettings();

  TMainFormContext FContext;
  TMainFormState FState;
  std::unique_ptr<TDBFacade> FFacade;
  std::unique_ptr<TDialogFactory> FDialogFactory;
  std::unique_ptr<TDBConvertFormManager> FFormManager;
  std::unique_ptr<TWorkspace> FWorkspace;
  QAction* FActions[kMainCommandCount] = {};
  QToolButton* FImportDataButton = nullptr;
  QToolButton* FOpenSessionButton = nullptr;
  QMenu* FImportDataMenu = nullptr;
  QMenu* FOpenSessionMenu = nullptr;
  QWidget* FLeftPanel = nullptr;
  QLabel* FSchemaLabel = nullptr;
  QComboBox* FSchemaBox = nullptr;
  QTreeWidget* FTree = nullptr;
  QMenu* FTreeMenu = nullptr;
  TDBObjectView* FObjectView = nullptr;  // owned by its Qt parent
  TMDIPager* FPager = nullptr;  // owned by its Qt parent
  bool FShownOnce = false;
  std::unique_ptr<TSelectSourceFileTypeDlg> FSelectSourceDlg;  // made at first use, then reused
};

}  // namespace corvina
