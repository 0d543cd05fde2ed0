/*
 * Shows a modal chooser between File and Url as the convert source, with File preselected. Choose
 * hides the empty Format box, clears FAccepted and runs the dialog. Only the OK handler sets the
 * flag, so Escape or the close box makes Choose return false.
 */
#include "ui/wizard/SelectSourceFileTypeDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvina {

TSelectSourceFileTypeDlg::TSelectSourceFileTypeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("SelectSourceFileTypeDlg");
  setWindowTitle("Select Convert Type");
  auto* label = new QLabel("Source Type", this);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  auto* from = new QGroupBox("From", this);
  from->setObjectName("rgFrom");
  FFile = new QRadioButton("File", from);
  FFile->setObjectName("rbFile");
  FFile->setChecked(true);
  FUrl = new QRadioButton("Url", from);
  FUrl->setObjectName("rbUrl");
  auto* fromLayout = new QVBoxLayout(from);
  fromLayout->addWidget(FFile);
  fromLayout->addWidget(FUrl);
  FFormat = new QGroupBox("Format", this);
  FFormat->setObjectName("rgFormat");
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] {
    FAccepted = true;
    accept();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(from);
  layout->addWidget(FFormat);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(320, 220);
}

bool TSelectSourceFileTypeDlg::Choose() {
  // Hidden on each call, since nothing here fills it.
  FFormat->hide();
  FAccepted = false;
  exec();
  return FAccepted;
}

// Url only when its button is checked; otherwise File, the default.
std::string TSelectSourceFileTypeDlg::FromText() const { return FUrl->isChecked() ? "Url" : "File"; }

}  // namespace corvina
