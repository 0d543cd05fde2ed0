/*
 * Entry points for the import commands. Each one builds a TConvertTypeOptions for a convert type,
 * chooses the one-file or folder wizard, and runs it on a Qt event loop through RunWizard.
 * RunLoadedSession first checks that the session file still exists, then routes by the saved
 * convert type. RegisterWizardUiClasses registers the wizard's page and package classes under
 * qualified class names.
 */
#include "ui/wizard/ImportWizards.h"

#include <QWidget>

#include <filesystem>
#include <system_error>

#include "base/RttiUtil.h"
#include "model/ConvertTypeOptions.h"
#include "platform/UserPrompt.h"
#include "ui/wizard/DestWidgets.h"
#include "ui/wizard/OpenFolderDlg.h"
#include "ui/wizard/OpenTxtDlg.h"
#include "ui/wizard/OpenUrlDlg.h"
#include "ui/wizard/PreviewSummaryDlg.h"
#include "ui/wizard/SessionSaveDlg.h"
#include "ui/wizard/OutputDlg.h"
#include "ui/wizard/SelectSourceFileTypeDlg.h"
#include "ui/wizard/SetTableDlg.h"
#include "ui/wizard/SummaryWidgets.h"
#include "ui/wizard/TxtSourceWidgets.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"
#include "ui/wizard/logic/WizardRules.h"

namespace corvina {

namespace {

// Runs a new wizard, or loads a session file into it when one is given.
template <class TWizard>
void RunWizard(TConvertTypeOptions& type, TWizardObjectFactory& factory, TSessionManager& manager,
               QWidget* mainWindow, const std::string& sessionFile = {}) {
  {
    // The inner scope destroys the loop and the wizard before the main window is raised, so the
    // window comes to the front only after the wizard is gone.
    TWizard wizard(type, factory, manager);
    // Build must run before Run or LoadSession.
    wizard.Build();
    TQtWizardEventLoop loop;
    if (sessionFile.empty()) {
      wizard.Run(loop);
    } else {
      wizard.LoadSession(sessionFile, loop);
    }
  }
  if (mainWindow != nullptr) {
    mainWindow->raise();
    mainWindow->activateWindow();
  }
}

// Registers T under the qualified form of className. Several Qt classes are registered under their
// base name, such as TQtFieldMapUIPackage as TFieldMapUIPackage, so that name maps to the Qt
// class.
template <class T>
void Register(const char* className) {
  TRttiUtil::RegisterClass<T>(TRttiUtil::QualifiedNameOfClass(className));
}

}  // namespace

void RunImportFromFile(TWizardObjectFactory& factory, TSessionManager& manager, TSelectSourceFileTypeDlg& dialog,
                       QWidget* mainWindow) {
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  // A cancelled choice returns before any wizard is built.
  if (!dialog.Choose()) return;
  type->SourceStoreType = dialog.FromText();
  RunWizard<T1To1Wizard>(*type, factory, manager, mainWindow);
}

void RunImportFromFolder(TWizardObjectFactory& factory, TSessionManager& manager, QWidget* mainWindow) {
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
  RunWizard<TNTo1Wizard>(*type, factory, manager, mainWindow);
}

void RunLoadedSession(TWizardObjectFactory& factory, TSessionManager& manager, const std::string& convertType,
                      const std::string& fileName, QWidget* mainWindow) {
  // The error_code overload does not throw: an unreadable path gives false and is reported the
  // same way as a missing file.
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) {
    CurrentUserPrompt().ShowMessage(SessionFileGoneText(fileName));
    return;
  }
  auto type = TConvertTypeOptions::CreateFromConvertType(convertType);
  // Every convert type other than "TxtToTable" goes to the folder wizard.
  if (convertType == "TxtToTable") {
    // The one-file wizard takes its source store type ("File" or "Url") from the file.
    type->ReadSourceStoreType(fileName);
    RunWizard<T1To1Wizard>(*type, factory, manager, mainWindow, fileName);
  } else {
    RunWizard<TNTo1Wizard>(*type, factory, manager, mainWindow, fileName);
  }
}

void RegisterWizardUiClasses() {
  Register<TOpenTxtDlg>("TOpenTxtDlg");
  Register<TOpenFolderDlg>("TOpenFolderDlg");
  Register<TOpenUrlDlg>("TOpenUrlDlg");
  Register<TQtFolderChoiceUIPackage>("TFolderChoiceUIPackage");
  Register<TQtTxtFileChoiceUIPackage>("TTxtFileChoiceUIPackage");
  Register<TQtTxtParseUIPackage>("TTxtParseUIPackage");
  Register<TSetTableDlg>("TSetTableDlg");
  Register<TOutputDlg>("TOutputDlg");
  Register<TOutputAllDlg>("TOutputAllDlg");
  Register<TQtDestSchemaUIPackage>("TDestSchemaUIPackage");
  Register<TQtDestTableUIPackage>("TDestTableUIPackage");
  Register<TQtFieldMapUIPackage>("TFieldMapUIPackage");
  Register<TPreviewSummaryDlg>("TPreviewSummaryDlg");
  Register<TQtGridPreviewUIPackage>("TGridPreviewUIPackage");
  Register<TQtConvertRowsSelectUIPackage>("TConvertRowsSelectUIPackage");
  Register<TQtConvertMiscUIPackage>("TConvertMiscUIPackage");
  InstallSessionDialogs();
}

}  // namespace corvina
