/*
 * Builds the main window: a left panel with the schema box and object tree, and the tab pager for
 * child windows. Every menu, tool bar and tree command is a QAction per TMainCommand whose trigger
 * runs Run inside Guarded. Run dispatches to the form manager, the dialog factory, the pager's
 * area or the import functions, and commands whose services are missing fall through to a
 * not-available message. FState carries the logon state and child count, and UpdateActions
 * recomputes every action's enabled state from it. Logon and logoff go through TDBFacade, which
 * exists only when a destination factory is given, and switch the window between its logged-on and
 * logged-off states.
 */
#include "ui/workspace/MainForm.h"

#include <filesystem>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/RttiUtil.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "platform/Paths.h"
#include "platform/RunActivity.h"
#include "platform/UserPrompt.h"
#include "tables/TableCreator.h"
#include "model/SessionManager.h"
#include "ui/dbtree/DBObjectView.h"
#include "ui/update/NotifyUpdateDlg.h"
#include "ui/tasks/BatchFileCreateDlg.h"
#include "ui/wizard/ImportWizards.h"
#include "ui/wizard/SelectSourceFileTypeDlg.h"
#include "ui/wizard/logic/ConvertExecute.h"
#include "ui/workspace/DBInfoDlg.h"
#include "ui/workspace/DialogFactory.h"
#include "ui/workspace/FormManager.h"
#include "ui/workspace/LoadOptionDlg.h"
#include "ui/workspace/MDIPager.h"
#include "ui/workspace/ShellOpen.h"
#include "ui/workspace/logic/DBFacade.h"
#include "ui/workspace/logic/FileChooser.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

// Lays the sub-windows side by side, in columns or in rows.
void TileSubWindows(QMdiArea& area, bool columns) {
  const QList<QMdiSubWindow*> windows = area.subWindowList();
  if (windows.isEmpty()) return;
  const QRect space = area.viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* window = windows[i];
    // Leaves the maximised or minimised state first so the geometry set next takes effect.
    window->showNormal();
    if (columns) {
      // Integer division: 1000 pixels over 3 windows gives 333 each, at x 0, 333 and 666, and the
      // last pixel column stays unused.
      const int width = space.width() / n;
      window->setGeometry(i * width, 0, width, space.height());
    } else {
      const int height = space.height() / n;
      window->setGeometry(0, i * height, space.width(), height);
    }
  }
}

}  // namespace

TMainForm::TMainForm(TMainFormContext context, QWidget* parent) : QMainWindow(parent), FContext(std::move(context)) {
  setObjectName("MainForm");
  // Recorded in FState, which IsEnabled receives for every command.
  FState.HasHomepage = !FContext.Services.Homepage.empty();
  FState.HasSupportMail = !FContext.Services.SupportMail.empty();
  // Without a destination factory there is no facade, and Logon, Logoff and FirstShow then do
  // nothing.
  if (FContext.DestFactory != nullptr) FFacade = std::make_unique<TDBFacade>(*FContext.DestFactory);
  // The panels come first because the form manager and the object view are built on the pager,
  // tree and schema widgets they create.
  BuildPanels();
  FFormManager = std::make_unique<TDBConvertFormManager>(*this, *FPager);
  FFormManager->SetDBFactory(FContext.DestFactory);
  FWorkspace = std::make_unique<TWorkspace>(*FFormManager);
  FDialogFactory = std::make_unique<TDialogFactory>(*this, [this](TMainCommand command) { Run(command); });
  FDialogFactory->SetLoadSession([this](TMainCommand kind, const std::string& path) { LoadSession(kind, path); });
  // Actions are built before the menus and tool bar, which only look actions up in FActions.
  BuildActions();
  BuildMenus();
  BuildToolBar();
  FTreeMenu = new QMenu(this);
  FTreeMenu->addAction(Action(TMainCommand::ImportFromFile));
  FTreeMenu->addAction(Action(TMainCommand::ImportFromFolder));
  // Table data windows opened from the tree run their statement at once through the form manager.
  FObjectView = new TDBObjectView(
      *FTree, *FSchemaLabel, *FSchemaBox, *FTreeMenu, Action(TMainCommand::ImportFromFile),
      [this](const std::string& statement) { FFormManager->OpenTableDataWindow(statement); }, this);
  setWindowTitle(TMainFormCommands::kCaptionLoggedOn);
  statusBar()->showMessage("Not Logged On");
  resize(1024, 700);
  // Sets the initial enabled state of every action from FState.
  UpdateActions();
}

TMainForm::~TMainForm() = default;

// Indexed by the command's enum value; valid only after BuildActions has filled FActions.
QAction* TMainForm::Action(TMainCommand command) const { return FActions[static_cast<int>(command)]; }

void TMainForm::BuildPanels() {
  FLeftPanel = new QWidget(this);
  FSchemaLabel = new QLabel("Schema", FLeftPanel);
  FSchemaBox = new QComboBox(FLeftPanel);
  FSchemaBox->setObjectName("cbbSchema");
  FSchemaBox->setEnabled(false);
  FTree = new QTreeWidget(FLeftPanel);
  FTree->setObjectName("tvObjects");
  FTree->setHeaderHidden(true);
  auto* left = new QVBoxLayout(FLeftPanel);
  left->setContentsMargins(4, 4, 4, 4);
  left->addWidget(FSchemaLabel);
  left->addWidget(FSchemaBox);
  left->addWidget(FTree, 1);

  FPager = new TMDIPager(this);
  FPager->SetSupportAddress(FContext.Services.SupportMail);
  // Refreshes FState.ChildCount and every action's enabled state whenever a tab is clicked or the
  // area's active sub-window changes.
  connect(FPager->TabBar(), &QTabBar::tabBarClicked, this, [this] { UpdateActions(); });
  connect(FPager->Area(), &QMdiArea::subWindowActivated, this, [this] { UpdateActions(); });

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(FLeftPanel);
  splitter->addWidget(FPager);
  splitter->setStretchFactor(1, 1);
  // Assumes the initial width of 1024 set by the constructor's resize and gives the pager the
  // rest.
  splitter->setSizes({kLeftPanelWidth, 1024 - kLeftPanelWidth});
  setCentralWidget(splitter);
}

void TMainForm::BuildActions() {
  for (int i = 0; i < kMainCommandCount; ++i) {
    const auto command = static_cast<TMainCommand>(i);
    const TMainCommandInfo& info = TMainFormCommands::Info(command);
    auto* action = new QAction(info.Caption, this);
    // An action without a hint falls back to its caption with the mnemonic marks removed, so
    // "&Open" becomes "Open".
    const QString hint = info.Hint[0] != '\0' ? QString(info.Hint) : QString(info.Caption).remove('&');
    action->setToolTip(hint);
    action->setStatusTip(hint);
    // command is captured by value, since the loop variable is gone when the action fires; the
    // inner lambda borrows that copy only while the call runs.
    connect(action, &QAction::triggered, this, [this, command] { Guarded([&] { Run(command); }); });
    FActions[i] = action;
  }
  Action(TMainCommand::Logon)->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  Action(TMainCommand::Logoff)->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  Action(TMainCommand::SqlQuery)->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  Action(TMainCommand::SelectTask)->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  Action(TMainCommand::ImportData)->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  Action(TMainCommand::OpenSessionFile)->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  Action(TMainCommand::Exit)->setShortcut(QKeySequence::Quit);
}

void TMainForm::BuildMenus() {
  const auto add = [this](QMenu* menu, std::initializer_list<TMainCommand> commands) {
    // The same QAction objects appear in several menus and on the tool bar, so enabling or
    // disabling one updates every place it is shown.
    for (const TMainCommand command : commands) menu->addAction(Action(command));
  };
  QMenu* file = menuBar()->addMenu("&File");
  add(file, {TMainCommand::SqlQuery, TMainCommand::OpenSqlFile});
  QMenu* loadSession = file->addMenu("Load Session");
  add(loadSession, {TMainCommand::LoadFileSession, TMainCommand::LoadFolderSession});
  file->addSeparator();
  add(file, {TMainCommand::Exit});
  QMenu* database = menuBar()->addMenu("&Database");
  add(database, {TMainCommand::Logon, TMainCommand::Logoff, TMainCommand::DatabaseInformation});
  QMenu* wizard = menuBar()->addMenu("&Wizard");
  add(wizard, {TMainCommand::ImportFromFile, TMainCommand::ImportFromFolder});
  QMenu* tools = menuBar()->addMenu("&Tools");
  add(tools, {TMainCommand::CreateBatchFile, TMainCommand::ScheduledTasks});
  QMenu* options = menuBar()->addMenu("&Options");
  add(options, {TMainCommand::Settings});
  QMenu* window = menuBar()->addMenu("&Window");
  add(window, {TMainCommand::WindowArrange, TMainCommand::WindowCascade, TMainCommand::WindowClose,
               TMainCommand::WindowMinimizeAll, TMainCommand::WindowTileHorizontally,
               TMainCommand::WindowTileVertically});
  QMenu* help = menuBar()->addMenu("&Help");
  add(help, {TMainCommand::Content, TMainCommand::ShowLog, TMainCommand::OpenExceptionFile});
  help->addSeparator();
  add(help, {TMainCommand::Homepage, TMainCommand::SupportEmail, TMainCommand::CheckUpdate});
  help->addSeparator();
  add(help, {TMainCommand::About});

  // Menus for the two drop-down tool buttons; they reuse the import and session actions that also
  // sit in the Wizard and Load Session menus.
  FImportDataMenu = new QMenu(this);
  add(FImportDataMenu, {TMainCommand::ImportFromFile, TMainCommand::ImportFromFolder});
  FOpenSessionMenu = new QMenu(this);
  add(FOpenSessionMenu, {TMainCommand::LoadFileSession, TMainCommand::LoadFolderSession});
}

void TMainForm::BuildToolBar() {
  QToolBar* bar = addToolBar("Main");
  bar->setObjectName("ToolBar");
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->addAction(Action(TMainCommand::Logon));
  bar->addAction(Action(TMainCommand::Logoff));
  bar->addSeparator();
  bar->addAction(Action(TMainCommand::SqlQuery));
  // The two drop-down buttons open their menus when clicked themselves.
  const auto dropDown = [&](TMainCommand command, QMenu* menu) {
    auto* button = new QToolButton(bar);
    button->setDefaultAction(Action(command));
    button->setMenu(menu);
    // InstantPopup: clicking the button opens the menu instead of triggering its default action.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->addWidget(button);
    return button;
  };
  FImportDataButton = dropDown(TMainCommand::ImportData, FImportDataMenu);
  FOpenSessionButton = dropDown(TMainCommand::OpenSessionFile, FOpenSessionMenu);
  bar->addAction(Action(TMainCommand::SelectTask));
}

void TMainForm::UpdateActions() {
  // The child count is read from the pager each time, because tabs open and close outside this
  // class.
  FState.ChildCount = FPager->ChildCount();
  for (int i = 0; i < kMainCommandCount; ++i) {
    // IsEnabled alone decides each action's state from the command and FState.
    FActions[i]->setEnabled(TMainFormCommands::IsEnabled(static_cast<TMainCommand>(i), FState));
  }
}

void TMainForm::Run(TMainCommand command) {
  QMdiArea& area = *FPager->Area();
  switch (command) {
    case TMainCommand::Logon:
      Logon();
      return;
    case TMainCommand::Logoff:
      Logoff();
      return;
    case TMainCommand::SelectTask: {
      // The dialog works on a "do not show" flag while the stored setting is "show on launch": the
      // value is inverted going in, read back after the dialog and inverted coming out.
      bool notShow = !FContext.ShowStartOnLaunch;
      FDialogFactory->ShowStartDialog(notShow, FContext.SaveNotShowLaunch);
      FContext.ShowStartOnLaunch = !notShow;
      return;
    }
    case TMainCommand::ShowLog:
      FFormManager->ShowLogWindow();
      return;
    case TMainCommand::SqlQuery:
      FFormManager->NewQueryWindow();
      return;
    case TMainCommand::ScheduledTasks:
      FFormManager->ShowTaskList();
      return;
    case TMainCommand::Content:
      ShowHelpContent();
      return;
    case TMainCommand::OpenExceptionFile:
      OpenExceptionFile();
      return;
    case TMainCommand::Homepage:
      ShellOpen(FContext.Services.Homepage);
      return;
    case TMainCommand::SupportEmail:
      ShellOpen("mailto:" + FContext.Services.SupportMail);
      return;
    case TMainCommand::About:
      FDialogFactory->ShowAbout(FContext.Services);
      return;
    case TMainCommand::Exit:
      close();
      return;
    case TMainCommand::ImportData:
      FImportDataButton->showMenu();
      return;
    case TMainCommand::OpenSessionFile:
      FOpenSessionButton->showMenu();
      return;
    case TMainCommand::WindowArrange:
    // Arrange and vertical tiling both lay the windows out in columns.
    case TMainCommand::WindowTileVertically:
      TileSubWindows(area, true);
      return;
    case TMainCommand::WindowTileHorizontally:
      TileSubWindows(area, false);
      return;
    case TMainCommand::WindowCascade:
      area.cascadeSubWindows();
      return;
    case TMainCommand::WindowClose:
      // Closing goes through the sub-window, so the pager's watcher removes the tab as well.
      if (QMdiSubWindow* active = area.activeSubWindow()) active->close();
      return;
    case TMainCommand::WindowMinimizeAll:
      for (QMdiSubWindow* window : area.subWindowList()) window->showMinimized();
      return;
    case TMainCommand::DatabaseInformation:
      ShowDatabaseInformation();
      return;
    case TMainCommand::OpenSqlFile:
      OpenSqlFile();
      return;
    case TMainCommand::Settings:
      ShowSettings();
      return;
    case TMainCommand::ImportFromFile:
      // A missing wizard factory or session manager breaks out of the switch to the not-available
      // message instead of returning.
      if (FContext.WizardFactory == nullptr || FContext.SessionManager == nullptr) break;
      // Made on first use and kept, so later imports reuse the same dialog.
      if (!FSelectSourceDlg) FSelectSourceDlg = std::make_unique<TSelectSourceFileTypeDlg>(this);
      RunImportFromFile(*FContext.WizardFactory, *FContext.SessionManager, *FSelectSourceDlg, this);
      return;
    case TMainCommand::ImportFromFolder:
      if (FContext.WizardFactory == nullptr || FContext.SessionManager == nullptr) break;
      RunImportFromFolder(*FContext.WizardFactory, *FContext.SessionManager, this);
      return;
    case TMainCommand::CreateBatchFile:
      // Also needs the session manager's batch file creator; a null one breaks to the message.
      if (FContext.SessionManager == nullptr || FContext.SessionManager->LogonBatchFileCreator() == nullptr) break;
      ShowCreateDialog(*FContext.SessionManager->LogonBatchFileCreator(), this);
      return;
    case TMainCommand::LoadFileSession:
    case TMainCommand::LoadFolderSession:
      if (FContext.WizardFactory == nullptr || FContext.SessionManager == nullptr) break;
      ChooseSession(command);
      return;
    case TMainCommand::CheckUpdate:
      TNotifyUpdateDlg::CheckUpdate(FContext.Services);
      return;
  }
  // Reached only through a break above or a command value with no case.
  CurrentUserPrompt().ShowMessage(TMainFormCommands::kNotAvailableYet);
}

bool TMainForm::Logon() {
  // The logged-on state is entered only when the facade reports success.
  if (!FFacade || !FFacade->Logon()) return false;
  EnterLoggedOn();
  return true;
}

// An import runs on the main thread with the wizard's pages and the destination connection: the
// window stays and stays logged on until it has ended.
bool TMainForm::RefusedDuringRun() {
  // With no run active, closing and logging off go ahead.
  if (!TRunActivity::IsRunActive()) return false;
  statusBar()->showMessage(kPressStopFirstText);
  return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (RefusedDuringRun()) {
    // Ignoring the event keeps the window open, and the status bar shows why.
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

bool TMainForm::Logoff() {
  if (!FFacade || RefusedDuringRun()) return false;
  // The SQL windows end their statements with KILL QUERY through the main connection: once it is
  // gone they can only drop their own, and the server may go on running what they sent.
  FFormManager->CloseAllChildren();
  // If logging off fails, the windows are already closed but the form stays in its logged-on
  // state.
  if (!FFacade->Logoff()) return false;
  EnterLoggedOff();
  return true;
}

void TMainForm::EnterLoggedOn() {
  FState.LoggedOn = true;
  setWindowTitle(TMainFormCommands::kCaptionLoggedOn);
  // DestFactory is non-null here: this state is reached only through the facade, and the facade
  // exists only with a factory.
  statusBar()->showMessage("Logged on: " + QString::fromStdString(FContext.DestFactory->Logon()->DisplayName()));
  // Actions are updated before the tree is filled from the connection.
  UpdateActions();
  FObjectView->Connect(*FContext.DestFactory);
}

void TMainForm::EnterLoggedOff() {
  FState.LoggedOn = false;
  FObjectView->Clear();
  setWindowTitle(TMainFormCommands::kCaptionLoggedOff);
  statusBar()->showMessage("Not Logged On");
  // Reached from Logoff after its children are already closed; this call then finds no tabs and
  // does nothing.
  FFormManager->CloseAllChildren();
  UpdateActions();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // showEvent runs again after every hide or minimise, so the flag keeps the first-show work to a
  // single run.
  if (FShownOnce) return;
  FShownOnce = true;
  // After the window is on screen: the logon dialog, then the start dialog.
  QTimer::singleShot(0, this, [this] { Guarded([this] { FirstShow(); }); });
}

void TMainForm::FirstShow() {
  if (!FFacade) return;
  // A connection made before the window was shown is taken over without a logon dialog.
  if (FFacade->IsConnected()) {
    EnterLoggedOn();
  } else if (FContext.LogonOnFirstShow) {
    Run(TMainCommand::Logon);
  }
  bool notShow = !FContext.ShowStartOnLaunch;
  // The connection is checked after the logon attempt, so a logon that succeeded just above
  // counts.
  FDialogFactory->ShowStartDialogOnce(FFacade && FFacade->IsConnected(), notShow, FContext.SaveNotShowLaunch);
  FContext.ShowStartOnLaunch = !notShow;
}

// Example: a 1024-pixel window with a 220-pixel left panel caps the tab bar at 804 pixels; a panel
// wider than the window gives 0.
void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // A cap, not a fixed width: a fixed width would become the pager's minimum and, with a long tab
  // caption, push the left panel aside and the window wider on every resize.
  FPager->TabBar()->setMaximumWidth(std::max(0, width() - FLeftPanel->width()));
}

void TMainForm::OpenExceptionFile() {
  // The folder is made when missing; a file that was never written is reported as missing.
  ShellOpen(TPaths::ExceptionLogFile());
}

void TMainForm::ChooseSession(TMainCommand kind) {
  // A null chooser means no file dialog is available, and nothing happens.
  TFileChooser* chooser = CurrentFileChooser();
  if (chooser == nullptr) return;
  // The command picks the title, filter and extension, and later the convert type, of the session
  // file.
  const TSessionFileKind file = SessionFileKindOf(kind);
  // Loads only when a file was chosen; a cancelled dialog gives no path.
  if (const auto path = chooser->OpenFile(file.Title, file.Filter, file.Extension)) LoadSession(kind, *path);
}

void TMainForm::LoadSession(TMainCommand kind, const std::string& fileName) {
  // Checked again here because the dialog factory also calls LoadSession directly.
  if (FContext.WizardFactory == nullptr || FContext.SessionManager == nullptr) return;
  RunLoadedSession(*FContext.WizardFactory, *FContext.SessionManager, SessionFileKindOf(kind).ConvertType, fileName,
                   this);
}

void TMainForm::OpenSqlFile() {
  TFileChooser* chooser = CurrentFileChooser();
  if (chooser == nullptr) return;
  // The filter is a description and a pattern separated by '|'.
  const auto path = chooser->OpenFile("Open Sql File", "Sql File (*.sql)|*.sql", "sql");
  if (path) FFormManager->OpenSqlFileWindow(*path);
}

void TMainForm::ShowDatabaseInformation() {
  // Modal; the dialog lives on the stack and is destroyed when this returns.
  TDBInfoDlg dialog(FContext.DestDBInfo, this);
  dialog.exec();
}

void TMainForm::ShowSettings() {
  std::vector<std::string> candidates;
  // Without a destination factory the candidate list stays empty, and the combo box offers only
  // free text.
  if (FContext.DestFactory != nullptr) {
    // The candidates are the destination type object's; it is not needed afterwards.
    const auto creator = TRttiUtil::CastTo<TTableCreator>(
        TDBObjectFactory::CreateTableCreator(FContext.DestFactory->KindText()), "TTableCreator");
    candidates = creator->FieldTypeModes();
  }
  // With no getter, the current setting is taken as empty.
  const std::string current = FContext.DefaultFieldType ? FContext.DefaultFieldType() : std::string();
  // The saver is passed through unchanged; OK stores the choice immediately, and nothing here
  // reads the dialog afterwards.
  TLoadOptionDlg dialog(candidates, current, FContext.SaveDefaultFieldType, this);
  dialog.exec();
}

// Opens the help folder's index page through ShellOpen.
void TMainForm::ShowHelpContent() { ShellOpen(HelpFolder() + "/index.html"); }

}  // namespace corvina
