/*
 * Dialog that shows the target database text from a callback in a read-only, non-wrapping memo on
 * one tab. showEvent refills the memo each time the dialog opens. The toolbar's Close accepts the
 * dialog, and Copy puts the whole memo text on the clipboard.
 */
#include "ui/workspace/DBInfoDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvina {

TDBInfoDlg::TDBInfoDlg(std::function<std::string()> destInfo, QWidget* parent)
    : QDialog(parent), FDestInfo(std::move(destInfo)) {
  setObjectName("DBInfoDlg");
  setWindowTitle("Database Information");
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QAction* close = bar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), "Close");
  QAction* copy = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), "Copy");
  connect(close, &QAction::triggered, this, &QDialog::accept);
  connect(copy, &QAction::triggered, this, [this] { Copy(); });
  auto* pages = new QTabWidget(this);
  FMemo = new QPlainTextEdit(pages);
  FMemo->setObjectName("memInfo");
  FMemo->setReadOnly(true);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pages->addTab(FMemo, " Info");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar);
  layout->addWidget(pages, 1);
  resize(520, 340);
}

void TDBInfoDlg::Fill() {
  FMemo->clear();
  // A missing callback counts as an empty description.
  const std::string info = FDestInfo ? FDestInfo() : std::string();
  // The memo was cleared first, so an empty description leaves it blank rather than showing the
  // previous text.
  if (info.empty()) return;
  // The description's CR LF becomes the memo's own line break.
  QString text = QString::fromStdString(info);
  // "DB Type: X\r\nVersion: Y" becomes two lines under the "[Target DB]" heading.
  text.replace("\r\n", "\n");
  FMemo->setPlainText("[Target DB]\n" + text + "\n");
}

void TDBInfoDlg::Copy() { QApplication::clipboard()->setText(FMemo->toPlainText()); }

void TDBInfoDlg::showEvent(QShowEvent* event) {
  // Fill runs before the base showEvent, so the text is in place when the dialog appears.
  Fill();
  QDialog::showEvent(event);
}

}  // namespace corvina
