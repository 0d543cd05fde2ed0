#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "ui/workspace/logic/MainFormCommands.h"

class QCheckBox;

namespace corvina {

// The recent sessions of each kind, most recent first, and how one is loaded.
struct TRecentSessions {
  std::vector<std::string> Files;
  std::vector<std::string> Folders;
  std::function<void(TMainCommand, const std::string&)> Load;
};

// "Start a task - Corvina": the two wizards and the two kinds of saved session, and whether it
// comes up at start. Each link runs its command of the main window and closes the dialog.
class TStartTaskDlg final : public QDialog {
  Q_OBJECT

 public:
  using TRunCommand = std::function<void(TMainCommand)>;
  // notShowOnStart: the setting as it is; saveNotShowOnStart writes it at once on each click.
  TStartTaskDlg(TRunCommand run, bool notShowOnStart, std::function<void(bool)> saveNotShowOnStart,
                QWidget* parent = nullptr, TRecentSessions recent = {});

  QCheckBox* NotShowBox() const { return FNotShow; }

 private:
  QWidget* Section(const QString& title, const QString& firstLink, TMainCommand first, const QString& secondLink,
                   TMainCommand second, bool withArrows);
  void RunAndClose(TMainCommand command);
  void LoadAndClose(TMainCommand kind, const std::string& path);

  TRunCommand FRun;
  TRecentSessions FRecent;
  QCheckBox* FNotShow;
};

}  // namespace corvina
