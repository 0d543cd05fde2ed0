#include "ui/wizard/ImportWizards.h"

#include <QWidget>

#include "base/RttiUtil.h"
#include "model/ConvertTypeOptions.h"
#include "ui/wizard/DestWidgets.h"
#include "ui/wizard/OpenFolderDlg.h"
#include "ui/wizard/OpenTxtDlg.h"
#include "ui/wizard/OpenUrlDlg.h"
#include "ui/wizard/OutputDlg.h"
#include "ui/wizard/SelectSourceFileTypeDlg.h"
#include "ui/wizard/SetTableDlg.h"
#include "ui/wizard/TxtSourceWidgets.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"

namespace corvina {

namespace {

template <class TWizard>
void RunWizard(TConvertTypeOptions& type, TWizardObjectFactory& factory, TSessionManager& manager,
               QWidget* mainWindow) {
  {
    TWizard wizard(type, factory, manager);
    wizard.Build();
    TQtWizardEventLoop loop;
    wizard.Run(loop);
  }
  if (mainWindow != nullptr) {
    mainWindow->raise();
    mainWindow->activateWindow();
  }
}

template <class T>
void Register(const char* className) {
  TRttiUtil::RegisterClass<T>(TRttiUtil::QualifiedNameOfClass(className));
}

}  // namespace

void RunImportFromFile(TWizardObjectFactory& factory, TSessionManager& manager, TSelectSourceFileTypeDlg& dialog,
                       QWidget* mainWindow) {
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  if (!dialog.Choose()) return;
  type->SourceStoreType = dialog.FromText();
  RunWizard<T1To1Wizard>(*type, factory, manager, mainWindow);
}

void RunImportFromFolder(TWizardObjectFactory& factory, TSessionManager& manager, QWidget* mainWindow) {
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
  RunWizard<TNTo1Wizard>(*type, factory, manager, mainWindow);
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
}

}  // namespace corvina
