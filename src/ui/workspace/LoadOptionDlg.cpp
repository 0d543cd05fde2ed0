/*
 * Builds the options dialog around one editable combo box of field types and preselects the
 * current setting. On OK it hands the trimmed text to the saver given by the caller and then
 * accepts; Cancel only rejects.
 */
#include "ui/workspace/LoadOptionDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/TextUtil.h"

namespace corvina {

TLoadOptionDlg::TLoadOptionDlg(const std::vector<std::string>& candidates, const std::string& current,
                               std::function<void(const std::string&)> saveDefaultFieldType, QWidget* parent)
    : QDialog(parent), FSave(std::move(saveDefaultFieldType)) {
  setObjectName("LoadOptionDlg");
  setWindowTitle("Options");
  FDefaultFieldType = new QComboBox(this);
  FDefaultFieldType->setObjectName("cbbDefaultFieldType");
  // Editable, so a type outside the candidates can be typed and saved.
  FDefaultFieldType->setEditable(true);
  FDefaultFieldType->setMinimumWidth(200);
  for (const std::string& candidate : candidates) FDefaultFieldType->addItem(QString::fromStdString(candidate));
  // Only an exact match counts. With candidates {"A","B"} and current "C", at is -1 and "C" goes
  // into the edit text; an empty current leaves the first candidate showing.
  const int at = FDefaultFieldType->findText(QString::fromStdString(current), Qt::MatchExactly);
  if (at >= 0) {
    FDefaultFieldType->setCurrentIndex(at);
  } else if (!current.empty()) {
    // A type typed earlier stays what the user sees and keeps.
    FDefaultFieldType->setEditText(QString::fromStdString(current));
  }
  FOk = new QPushButton("OK", this);
  FOk->setObjectName("btnOK");
  FOk->setDefault(true);
  FCancel = new QPushButton("Cancel", this);
  FCancel->setObjectName("btnCancel");
  connect(FOk, &QPushButton::clicked, this, [this] { Ok(); });
  connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* form = new QFormLayout;
  form->addRow("Default Field Type", FDefaultFieldType);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FOk);
  buttons->addWidget(FCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(380, 110);
}

void TLoadOptionDlg::Ok() {
  // Trimming keeps surrounding spaces out of the stored value; with no saver the dialog still
  // closes as accepted.
  if (FSave) FSave(TrimCopy(FDefaultFieldType->currentText().toStdString()));
  accept();
}

}  // namespace corvina
