/*
 * Asks for a session file name and saves the session there. The constructor shows the session's
 * description and current file name. OK and the batch button both go through Confirm, which checks
 * the name, completes it and accepts. Execute then writes the session only if the dialog was
 * accepted. InstallSessionDialogs registers this dialog with the session manager.
 */
#include "ui/wizard/SessionSaveDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/ConvertSession.h"
#include "model/SessionFiles.h"
#include "model/SessionManager.h"
#include "platform/UserPrompt.h"
#include "ui/wizard/PageControls.h"
#include "ui/workspace/CreamBackground.h"
#include "ui/wizard/logic/WizardRules.h"
#include "ui/workspace/logic/FileChooser.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

TSessionSaveDlg::TSessionSaveDlg(TTaskSession& session, QWidget* parent) : QDialog(parent), FSession(session) {
  setObjectName("SessionSaveDlg");
  setWindowTitle("Save Session");
  setModal(true);
  SetCreamBackground(*this);

  auto* layout = new QVBoxLayout(this);
  FDescription = Named(new QLabel(Qs(TSessionSaver(session).DescriptionText()), this), "lblDescription");
  FDescription->setWordWrap(true);
  layout->addWidget(FDescription);
  layout->addWidget(new QLabel("Session File", this));
  auto* fileLine = new QHBoxLayout;
  FFile = Named(new QLineEdit(Qs(session.FileName()), this), "edtSessionFile");
  auto* browse = Named(new QPushButton("...", this), "btnSessionFile");
  fileLine->addWidget(FFile, 1);
  fileLine->addWidget(browse);
  layout->addLayout(fileLine);
  layout->addSpacing(8);

  FOk = Named(new QPushButton("OK", this), "btnOK");
  FOk->setDefault(true);
  // Qt shows "&&" as one ampersand.
  FBatch = Named(new QPushButton("Save && Make Batch File", this), "btnSaveAndBatch");
  auto* cancel = Named(new QPushButton("Cancel", this), "btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FOk);
  buttons->addWidget(FBatch);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(FOk, &QPushButton::clicked, this, [this] { Guarded([this] { Confirm(false); }); });
  connect(FBatch, &QPushButton::clicked, this, [this] { Guarded([this] { Confirm(true); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, [this] { Guarded([this] { Browse(); }); });
  setMinimumWidth(520);
  // The dialog's size is fixed at its laid-out size, at least 520 pixels wide.
  adjustSize();
  setFixedSize(size());
}

void TSessionSaveDlg::Browse() {
  TFileChooser* chooser = CurrentFileChooser();
  // With no file chooser installed the button does nothing, and a cancelled choice keeps the
  // current text.
  if (chooser == nullptr) return;
  if (const auto file = chooser->SaveFile("Save Session", FSession.FileFilter(), FSession.DefaultExt(), Ss(FFile->text()))) {
    FFile->setText(Qs(*file));
  }
}

void TSessionSaveDlg::Confirm(bool makeBatch) {
  const TSessionNameCheck check = TSessionSaver(FSession).CheckName(Ss(FFile->text()));
  if (!check.Valid) {
    CurrentUserPrompt().ShowMessage(check.Message);
    FFile->setFocus();
    return;
  }
  // The edit shows the completed name, which is also the name that gets saved.
  FFile->setText(Qs(check.FileName));
  FChosen = check.FileName;
  FMakeBatch = makeBatch;
  accept();
}

bool TSessionSaveDlg::Execute(bool& makeBatch) {
  makeBatch = false;
  // makeBatch stays false unless the dialog was accepted, so a cancel never asks for a batch file.
  if (exec() != QDialog::Accepted) return false;
  makeBatch = FMakeBatch;
  // Written only after the dialog has closed, under the name Confirm accepted.
  FSession.SaveToFile(FChosen);
  return true;
}

void InstallSessionDialogs() {
  TSessionDialogs& dialogs = TSessionManager::Dialogs();
  // Each entry is set only when empty, so a dialog installed earlier is kept and repeated calls
  // change nothing.
  if (!dialogs.SaveDialog) {
    dialogs.SaveDialog = [](TTaskSession& session, bool& makeBatch) {
      TSessionSaveDlg dialog(session);
      return dialog.Execute(makeBatch);
    };
  }
  if (!dialogs.MakeBatchFile) {
    dialogs.MakeBatchFile = [](const std::string&, TLogonBatchFileCreator*) {
      CurrentUserPrompt().ShowMessage(kPageNotAvailableYet);
    };
  }
}

}  // namespace corvina
