#pragma once

#include <functional>
#include <string>

#include "ui/update/logic/ServiceAddresses.h"
#include "ui/workspace/logic/MainFormCommands.h"

class QWidget;

namespace corvina {

// The main window's dialogs that are not child windows: the start dialog, shown by itself at
// most once per run, and the about box.
class TDialogFactory {
 public:
  TDialogFactory(QWidget& mainWindow, std::function<void(TMainCommand)> run) : FMainWindow(mainWindow), FRun(std::move(run)) {}

  // The start dialog, modal; notShowOnStart is the setting, save writes it.
  void ShowStartDialog(bool& notShowOnStart, const std::function<void(bool)>& save);
  // On the first show of the main window: the start dialog when ShouldShowStartDialog says so.
  void ShowStartDialogOnce(bool connected, bool& notShowOnStart, const std::function<void(bool)>& save);
  void ShowAbout(const TServiceAddresses& services);
  // Loads a session chosen from the start dialog's recent lists.
  void SetLoadSession(std::function<void(TMainCommand, const std::string&)> load) { FLoadSession = std::move(load); }
  bool StartDialogShown() const { return FStartDialogShown; }

 private:
  QWidget& FMainWindow;
  std::function<void(TMainCommand)> FRun;
  std::function<void(TMainCommand, const std::string&)> FLoadSession;
  bool FStartDialogShown = false;
};

}  // namespace corvina
