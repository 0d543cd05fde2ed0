/*
 * Shows the main window's start dialog and about box. The start dialog gets recent file and folder
 * session lists read fresh each time it is made. It also gets a callback that updates the caller's
 * setting and passes it to the save callback.
 */
#include "ui/workspace/DialogFactory.h"

#include "model/ConvertSession.h"
#include "ui/update/ErrorReport.h"
#include "ui/workspace/StartTaskDlg.h"
#include "ui/workspace/logic/PagerRules.h"

namespace corvina {

namespace {

// The recent lists as session saving and loading keep them, read as the dialog is made.
TRecentSessions RecentSessions(const std::function<void(TMainCommand, const std::string&)>& load) {
  TRecentSessions recent;
  recent.Load = load;
  // Each kind reads the recent list named by SessionFileKindOf; file sessions fill Files and
  // folder sessions fill Folders.
  for (const TMainCommand kind : {TMainCommand::LoadFileSession, TMainCommand::LoadFolderSession}) {
    TRecentFileList list;
    list.SetListName(SessionFileKindOf(kind).RecentList);
    (kind == TMainCommand::LoadFileSession ? recent.Files : recent.Folders) = list.Items();
  }
  return recent;
}

}  // namespace

void TDialogFactory::ShowStartDialog(bool& notShowOnStart, const std::function<void(bool)>& save) {
  // The lambda keeps a reference to notShowOnStart; this holds because exec is modal and returns
  // before this function does.
  TStartTaskDlg dialog(FRun, notShowOnStart, [&](bool notShow) {
    notShowOnStart = notShow;
    if (save) save(notShow);
  }, &FMainWindow, RecentSessions(FLoadSession));
  dialog.exec();
}

void TDialogFactory::ShowStartDialogOnce(bool connected, bool& notShowOnStart, const std::function<void(bool)>& save) {
  // The stored setting is inverted into the "show on start" argument, and the flag is set before
  // showing, so a later call within the run returns at once.
  if (!ShouldShowStartDialog(connected, !notShowOnStart, FStartDialogShown)) return;
  FStartDialogShown = true;
  ShowStartDialog(notShowOnStart, save);
}

void TDialogFactory::ShowAbout(const TServiceAddresses& services) { ShowAboutBox(&FMainWindow, services); }

}  // namespace corvina
