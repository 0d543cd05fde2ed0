/*
 * Lays out the destination table page. It has schema and table combos with new and refresh
 * buttons, the load type with a hidden update key, an optional SQL file with its encoding, and the
 * columns map grid with select buttons. Controls are named for the packages, which find, fill and
 * react to them. The only wiring done here is the SQL file browse button.
 */
#include "ui/wizard/SetTableDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "model/TableDestOptions.h"
#include "ui/wizard/PageControls.h"
#include "ui/workspace/logic/FileChooser.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

// The load type combo gets its items in this order, so an item's index matches its position here.
constexpr const char* kLoadTypes[] = {TDestTableOptions::kAppend, TDestTableOptions::kReplace,
                                      TDestTableOptions::kUpdate, TDestTableOptions::kUpsert};
constexpr const char* kSqlEncodings[] = {"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode"};

// A flat icon button whose meaning is given only by its tooltip.
QToolButton* HintButton(QWidget* parent, QStyle::StandardPixmap icon, const char* hint, const char* name) {
  auto* button = Named(new QToolButton(parent), name);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolTip(hint);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

TSetTableDlg::TSetTableDlg(TObject* owner) : TWizardDlg(owner) {
  setObjectName("SetTableDlg");
  QWidget* area = WorkArea();
  auto* grid = new QGridLayout(area);
  grid->addWidget(Named(new QLabel("Schema", area), "lblDestSchema"), 0, 0);
  grid->addWidget(Named(new QComboBox(area), "cbbDestSchema"), 0, 1, 1, 2);

  grid->addWidget(new QLabel("Table", area), 1, 0);
  auto* table = Named(new QComboBox(area), "cbbDestTable");
  table->setMaxVisibleItems(20);
  grid->addWidget(table, 1, 1, 1, 2);
  auto* tableButtons = new QHBoxLayout;
  tableButtons->addWidget(HintButton(area, QStyle::SP_FileDialogNewFolder, "Create New Table", "btnNewTable"));
  tableButtons->addWidget(HintButton(area, QStyle::SP_BrowserReload, "Refresh Tables", "btnRefreshTables"));
  tableButtons->addStretch(1);
  grid->addLayout(tableButtons, 1, 3);

  grid->addWidget(new QLabel("Load Type ", area), 2, 0);
  auto* loadType = Named(new QComboBox(area), "cbbLoadType");
  for (const char* item : kLoadTypes) loadType->addItem(item);
  grid->addWidget(loadType, 2, 1);
  auto* keyLabel = Named(new QLabel("Update Key", area), "lblUpdateKey");
  keyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(keyLabel, 2, 2);
  auto* key = Named(new QComboBox(area), "cbbUpdateKey");
  // Editable, so a key can be typed as well as picked.
  key->setEditable(true);
  grid->addWidget(key, 2, 3);
  // The update key starts hidden while the load type combo shows kAppend.
  keyLabel->hide();
  key->hide();

  grid->addWidget(Named(new QCheckBox("Save To SQL File", area), "chkSaveToSql"), 3, 0);
  auto* sqlFile = Named(new QLineEdit(area), "edtSqlFile");
  auto* browse = Named(new QPushButton("...", area), "btnSqlFile");
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(sqlFile, 1);
  fileRow->addWidget(browse);
  grid->addLayout(fileRow, 3, 1);
  grid->addWidget(new QLabel("Encoding", area), 3, 2, Qt::AlignRight);
  auto* encoding = Named(new QComboBox(area), "cbbEncoding");
  for (const char* item : kSqlEncodings) encoding->addItem(item);
  grid->addWidget(encoding, 3, 3);
  // The SQL file controls start disabled while the "Save To SQL File" box is unchecked.
  sqlFile->setEnabled(false);
  browse->setEnabled(false);
  encoding->setEnabled(false);
  // Captures only the edit, so the handler needs nothing else from the page.
  connect(browse, &QPushButton::clicked, this, [sqlFile] {
    Guarded([&] {
      TFileChooser* chooser = CurrentFileChooser();
      // With no chooser installed the edit is left unchanged, as it is after a cancelled dialog.
      if (chooser == nullptr) return;
      if (const auto file = chooser->SaveFile("Save To SQL File", kSqlFileFilter, kSqlFileExt, Ss(sqlFile->text()))) {
        sqlFile->setText(Qs(*file));
        // setText does not emit editingFinished, so it is emitted here; whatever reacts to a typed
        // file name then sees the chosen one too.
        emit sqlFile->editingFinished();
      }
    });
  });

  grid->addWidget(new QLabel("Columns Map", area), 4, 0, 1, 4);
  auto* fields = Named(new QTableView(area), "grdFields");
  fields->verticalHeader()->setDefaultSectionSize(fields->fontMetrics().height() + 8);
  grid->addWidget(fields, 5, 0, 1, 4);
  auto* selectRow = new QHBoxLayout;
  selectRow->addWidget(Named(new QPushButton("Select All", area), "btnSelectAll"));
  selectRow->addWidget(Named(new QPushButton("Select None", area), "btnSelectNone"));
  selectRow->addStretch(1);
  grid->addLayout(selectRow, 6, 0, 1, 4);
  // Column 1 widens twice as fast as column 3, and the columns map row takes all extra height.
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(5, 1);
  resize(860, 620);
}

}  // namespace corvina
