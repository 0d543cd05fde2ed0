#include "ui/workspace/DialogFactory.h"

#include "ui/update/ErrorReport.h"
#include "ui/workspace/StartTaskDlg.h"
#include "ui/workspace/logic/PagerRules.h"

namespace corvina {

void TDialogFactory::ShowStartDialog(bool& notShowOnStart, const std::function<void(bool)>& save) {
  TStartTaskDlg dialog(FRun, notShowOnStart, [&](bool notShow) {
    notShowOnStart = notShow;
    if (save) save(notShow);
  }, &FMainWindow);
  dialog.exec();
}

void TDialogFactory::ShowStartDialogOnce(bool connected, bool& notShowOnStart, const std::function<void(bool)>& save) {
  if (!ShouldShowStartDialog(connected, !notShowOnStart, FStartDialogShown)) return;
  FStartDialogShown = true;
  ShowStartDialog(notShowOnStart, save);
}

void TDialogFactory::ShowAbout(const TServiceAddresses& services) { ShowAboutBox(&FMainWindow, services); }

}  // namespace corvina
