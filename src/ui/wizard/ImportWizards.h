#pragma once

#include <string>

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
// "Load Session": the session file into a new wizard of its kind ("TxtToTable" or
// "TxtSetToTable"), which opens at the summary page (the URL page for a URL session). A file that
// is gone is said so; an error of loading propagates.
void RunLoadedSession(TWizardObjectFactory& factory, TSessionManager& manager, const std::string& convertType,
                      const std::string& fileName, QWidget* mainWindow);

// The page and package classes of the wizard's windows.
void RegisterWizardUiClasses();

}  // namespace corvina
