#pragma once

class QWidget;

namespace corvina {

class TSessionManager;
class TSelectSourceFileTypeDlg;
class TWizardObjectFactory;

// "Import From File": the source type dialog, then the one-file wizard. "Import From Folder":
// the folder wizard. Both return when the wizard ends; the main window comes to front again.
void RunImportFromFile(TWizardObjectFactory& factory, TSessionManager& manager, TSelectSourceFileTypeDlg& dialog,
                       QWidget* mainWindow);
void RunImportFromFolder(TWizardObjectFactory& factory, TSessionManager& manager, QWidget* mainWindow);

// The page and package classes of the wizard's windows.
void RegisterWizardUiClasses();

}  // namespace corvina
