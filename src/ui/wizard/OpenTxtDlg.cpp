/*
 * Lays out the one-file source page: path and browse button, encoding and file size, start row, a
 * read-only preview of the file's first lines, and the delimiter, quote, header, multi-line and
 * column-count options. This file sets only the layout, the items and the ranges, and connects no
 * signals. Each control gets an object name that other code uses to find it.
 */
#include "ui/wizard/OpenTxtDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "ui/wizard/PageControls.h"
#include "ui/wizard/logic/SourcePageRules.h"

namespace corvina {

TOpenTxtDlg::TOpenTxtDlg(TObject* owner) : TWizardDlg(owner) {
  setObjectName("OpenTxtDlg");
  QWidget* area = WorkArea();
  auto* grid = new QGridLayout(area);
  grid->addWidget(Named(new QLabel("Open a file", area), "lblDataFile"), 0, 0);
  grid->addWidget(Named(new QLineEdit(area), "edtDataFile"), 0, 1, 1, 4);
  grid->addWidget(Named(new QPushButton("...", area), "btnDataFile"), 0, 5);

  grid->addWidget(new QLabel("Encoding", area), 1, 0);
  auto* encoding = Named(new QComboBox(area), "cbbEncoding");
  for (const char* item : kEncodingItems) encoding->addItem(item);
  grid->addWidget(encoding, 1, 1);
  grid->addWidget(Named(new QLabel("File Size:", area), "lblFileSize"), 1, 2, 1, 4);

  grid->addWidget(new QLabel("Start At Row ", area), 2, 0);
  auto* startRow = Named(new QSpinBox(area), "edtStartRow");
  // The start row runs from 1 to kPreviewLines, so it is always one of the previewed lines.
  startRow->setRange(1, kPreviewLines);
  grid->addWidget(startRow, 2, 1);
  grid->addWidget(new QLabel("Show Top 100 Rows ", area), 2, 2, 1, 4);

  auto* preview = Named(new QPlainTextEdit(area), "edtFileData");
  preview->setReadOnly(true);
  preview->setLineWrapMode(QPlainTextEdit::NoWrap);
  preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Asks for the "Monospace" family, with the TypeWriter hint as a fallback, so the preview's
  // columns line up.
  QFont fixed("Monospace");
  fixed.setStyleHint(QFont::TypeWriter);
  preview->setFont(fixed);
  grid->addWidget(preview, 3, 0, 1, 6);

  grid->addWidget(new QLabel("Options:", area), 4, 0);
  grid->addWidget(new QLabel("Delimiter", area), 5, 0);
  auto* delimiter = Named(new QComboBox(area), "cbbDelimiter");
  delimiter->setEditable(true);
  for (const char* item : kDelimiterItems) delimiter->addItem(item);
  grid->addWidget(delimiter, 5, 1);
  grid->addWidget(Named(new QPushButton("...", area), "btnDelimiterCustom"), 5, 2);
  grid->addWidget(new QLabel("Quoted By", area), 5, 3);
  auto* quote = Named(new QComboBox(area), "cbbQuote");
  quote->setEditable(true);
  // The quote is a single character; the line edit cuts off longer typed text.
  quote->lineEdit()->setMaxLength(1);
  for (const char* item : kQuoteItems) quote->addItem(item);
  grid->addWidget(quote, 5, 4);
  grid->addWidget(Named(new QPushButton("...", area), "btnQuoteCustom"), 5, 5);

  grid->addWidget(Named(new QCheckBox("Field Name In File Header", area), "chkHeader"), 6, 0, 1, 2);
  grid->addWidget(Named(new QCheckBox("Has Multi-Line Record", area), "chkMultiLine"), 6, 2, 1, 2);
  grid->addWidget(Named(new QLabel("Column Count", area), "lblFieldCount"), 7, 0);
  auto* count = Named(new QSpinBox(area), "edtFieldCount");
  // The column count starts disabled, and 0 is within its range.
  count->setRange(0, 100000);
  count->setEnabled(false);
  grid->addWidget(count, 7, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(4, 1);
  // The preview row takes the spare height, and columns 1 and 4 take the spare width.
  grid->setRowStretch(3, 1);
}

}  // namespace corvina
