/*
 * Builds the summary page. It holds a read-only summary memo filled by ShowSession, a fixed-height
 * preview grid, a hidden notice label for rejected sample rows, and the options for rows to
 * convert, rows to skip, the error limit and the log file. The grid, the notice and the options
 * are only created and named here, so the packages can find them by name and fill them.
 */
#include "ui/wizard/PreviewSummaryDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "ui/wizard/PageControls.h"
#include "ui/wizard/logic/SummaryRules.h"

namespace corvina {

namespace {

QSpinBox* NumberBox(QWidget* parent, const char* name) {
  auto* box = Named(new QSpinBox(parent), name);
  // Accepts any non-negative int, from 0 up to 2147483647.
  box->setRange(0, 2147483647);
  box->setMinimumWidth(90);
  return box;
}

}  // namespace

TPreviewSummaryDlg::TPreviewSummaryDlg(TObject* owner) : TWizardDlg(owner) {
  setObjectName("PreviewSummaryDlg");
  QWidget* area = WorkArea();
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->addWidget(new QLabel("Summary", area));
  FSummary = Named(new QPlainTextEdit(area), "memSummary");
  FSummary->setReadOnly(true);
  FSummary->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(FSummary, 1);

  layout->addWidget(new QLabel("Preview", area));
  auto* preview = Named(new QTableWidget(area), "grdPreview");
  // The grid keeps kPreviewHeight, 160 pixels, whatever the dialog size, so all extra height goes
  // to the summary memo.
  preview->setFixedHeight(kPreviewHeight);
  preview->verticalHeader()->hide();
  // The row numbers take 20 pixels and a column left out of the load none.
  preview->horizontalHeader()->setMinimumSectionSize(0);
  preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Clicking a cell selects its whole column.
  preview->setSelectionBehavior(QAbstractItemView::SelectColumns);
  preview->verticalHeader()->setDefaultSectionSize(preview->fontMetrics().height() + 6);
  layout->addWidget(preview);
  // The rejected sample rows in words, in sight without scrolling the grid.
  auto* notice = Named(new QLabel(area), "lblPreviewNotice");
  notice->setWordWrap(true);
  notice->setStyleSheet("color: #B00020;");
  // Starts hidden and takes no space until it is shown.
  notice->hide();
  layout->addWidget(notice);

  auto* options = new QGridLayout;
  options->addWidget(new QLabel("Convert Rows ", area), 0, 0);
  auto* rows = Named(new QComboBox(area), "cbbConvertRows");
  rows->addItems({kConvertRowsAll, kConvertRowsPart});
  auto* rowLine = new QHBoxLayout;
  rowLine->addWidget(rows);
  rowLine->addWidget(NumberBox(area, "edtConvertRows"));
  rowLine->addSpacing(16);
  rowLine->addWidget(Named(new QLabel("Skip Rows", area), "lblSkipRows"));
  rowLine->addWidget(NumberBox(area, "edtSkipRows"));
  rowLine->addStretch(1);
  options->addLayout(rowLine, 0, 1);
  options->addWidget(new QLabel("Errors to allow", area), 1, 0);
  auto* errorLine = new QHBoxLayout;
  errorLine->addWidget(NumberBox(area, "edtErrorsToAllow"));
  errorLine->addStretch(1);
  options->addLayout(errorLine, 1, 1);
  options->addWidget(new QLabel("Log File", area), 2, 0);
  auto* logLine = new QHBoxLayout;
  logLine->addWidget(Named(new QLineEdit(area), "edtLogFile"), 1);
  logLine->addWidget(Named(new QPushButton("...", area), "btnLogFile"));
  options->addLayout(logLine, 2, 1);
  options->setColumnStretch(1, 1);
  layout->addLayout(options);
  // The row count and skip boxes start hidden while the combo shows its first item,
  // kConvertRowsAll. findChild relies on the names given above.
  for (const char* name : {"edtConvertRows", "lblSkipRows", "edtSkipRows"}) area->findChild<QWidget*>(name)->hide();
  resize(860, 620);
}

void TPreviewSummaryDlg::ShowSession(TConvertSession& session) {
  // The summary text may use CRLF line ends; the memo receives LF only.
  FSummary->setPlainText(Qs(SessionSummaryText(session)).replace("\r\n", "\n"));
}

}  // namespace corvina
