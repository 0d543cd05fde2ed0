/*
 * Builds the modal start dialog: two group boxes, each with a file entry and a folder entry. The
 * icon button and the link of each entry run a main-window command through the given callback and
 * close the dialog. The session group adds a drop-down of recent sessions for each kind, which
 * loads the chosen path instead. The "Do not show on start" box writes its setting through its own
 * callback on every click, whichever way the dialog is closed.
 */
#include "ui/workspace/StartTaskDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/workspace/CreamBackground.h"
#include "ui/workspace/logic/MainFormCommands.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

TStartTaskDlg::TStartTaskDlg(TRunCommand run, bool notShowOnStart, std::function<void(bool)> saveNotShowOnStart,
                             QWidget* parent, TRecentSessions recent)
    : QDialog(parent), FRun(std::move(run)), FRecent(std::move(recent)) {
  setObjectName("StartTaskDlg");
  setWindowTitle("Start a task - Corvina");
  setModal(true);
  SetCreamBackground(*this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Section("Wizard Import", "Wizard - Import From File", TMainCommand::ImportFromFile,
                            "Wizard - Import From Folder ", TMainCommand::ImportFromFolder, false));
  layout->addWidget(Section("Open Saved Session", "Session - Import From File", TMainCommand::LoadFileSession,
                            "Session - Import From Folder", TMainCommand::LoadFolderSession, true));

  FNotShow = new QCheckBox("Do not show on start", this);
  FNotShow->setObjectName("chkNotShow");
  FNotShow->setChecked(notShowOnStart);
  // The save callback moves into the lambda; if it is empty, a click changes only the box.
  connect(FNotShow, &QCheckBox::clicked, this, [save = std::move(saveNotShowOnStart)](bool checked) {
    if (save) save(checked);
  });
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  // Close rejects while every link accepts, so the dialog's result tells a closed dialog from a
  // started task.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(FNotShow);
  bottom->addStretch();
  bottom->addWidget(close);
  layout->addLayout(bottom);
  setMinimumWidth(460);
}

QWidget* TStartTaskDlg::Section(const QString& title, const QString& firstLink, TMainCommand first,
                                const QString& secondLink, TMainCommand second, bool withArrows) {
  auto* box = new QGroupBox(title, this);
  auto* row = new QHBoxLayout(box);
  // Captured by reference, which works only because addLink is called just twice, below, while
  // Section is still running; the connected lambdas inside capture this and command by value.
  const auto addLink = [&](const QString& text, TMainCommand command, QStyle::StandardPixmap icon) {
    auto* column = new QVBoxLayout;
    auto* button = new QToolButton(box);
    button->setIcon(style()->standardIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, command] { RunAndClose(command); });
    auto* link = new QLabel("<a href=\"#\">" + text.toHtmlEscaped() + "</a>", box);
    link->setTextFormat(Qt::RichText);
    // Trimmed so that a caption ending in a blank, as "Wizard - Import From Folder " does, gives
    // an object name without it.
    link->setObjectName(text.trimmed());
    connect(link, &QLabel::linkActivated, this, [this, command] { RunAndClose(command); });
    auto* line = new QHBoxLayout;
    line->addWidget(link);
    if (withArrows) {
      // The arrow drops the recent sessions of this kind.
      auto* arrow = new QToolButton(box);
      arrow->setText("...");
      // The object name is fixed per kind so that the arrow can be found by name.
      arrow->setObjectName(command == TMainCommand::LoadFolderSession ? "btnFolderSessions" : "btnFileSessions");
      // MenuButtonPopup splits the button: its main part runs the command like the link does, and
      // its arrow part opens the recent list.
      arrow->setPopupMode(QToolButton::MenuButtonPopup);
      auto* recent = new QMenu(arrow);
      // The folder list for LoadFolderSession, the file list for any other command.
      const auto& paths = command == TMainCommand::LoadFolderSession ? FRecent.Folders : FRecent.Files;
      for (const std::string& path : paths) {
        // Each entry copies its path into the lambda, so loading does not depend on the loop
        // variable.
        connect(recent->addAction(QString::fromStdString(path)), &QAction::triggered, this,
                [this, command, path] { LoadAndClose(command, path); });
      }
      // An empty list still gets a disabled placeholder, so the drop-down never opens empty.
      if (paths.empty()) recent->addAction("(no recent sessions)")->setEnabled(false);
      arrow->setMenu(recent);
      connect(arrow, &QToolButton::clicked, this, [this, command] { RunAndClose(command); });
      line->addWidget(arrow);
    }
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addLayout(line);
    row->addLayout(column);
  };
  addLink(firstLink, first, QStyle::SP_FileIcon);
  addLink(secondLink, second, QStyle::SP_DirIcon);
  return box;
}

void TStartTaskDlg::LoadAndClose(TMainCommand kind, const std::string& path) {
  // The dialog is closed before the load starts; the load runs inside Guarded and does nothing if
  // no Load callback was given.
  accept();
  Guarded([&] {
    if (FRecent.Load) FRecent.Load(kind, path);
  });
}

void TStartTaskDlg::RunAndClose(TMainCommand command) {
  accept();
  // An unset callback only closes the dialog.
  if (FRun) FRun(command);
}

}  // namespace corvina
