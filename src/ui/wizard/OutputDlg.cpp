/*
 * Builds the convert page and its folder variant: a progress bar with a percentage, notice and
 * message labels, a read-only output memo, and run buttons that take the place of the wizard's
 * Next and Cancel. The run logic drives the page through the TConvertPage methods. NewMonitor ties
 * a progress monitor to the bar and labels, Memo feeds lines to the memo, SetRunButtons enables
 * the buttons, and ShowResult opens the result. TOutputAllDlg fills the hidden batch area with a
 * second bar that counts files.
 */
#include "ui/wizard/OutputDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/RunActivity.h"
#include "ui/sql/SqlForm.h"
#include "ui/sql/TextViewerForm.h"
#include "ui/wizard/GUIProgressMonitor.h"
#include "ui/wizard/PageControls.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

QLabel* WrappedLabel(QWidget* parent, const char* name, int lines) {
  auto* label = Named(new QLabel(parent), name);
  label->setWordWrap(true);
  // Reserves the height of the given number of text lines, so the layout does not jump when
  // wrapped text arrives.
  label->setMinimumHeight(label->fontMetrics().lineSpacing() * lines);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// A bar with its percentage to the right.
QHBoxLayout* BarRow(QProgressBar* bar, QLabel* percent) {
  bar->setTextVisible(false);
  // Wide enough for the widest text, "100 %", plus 8 pixels, so the bar does not shift as the
  // percentage grows.
  percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance("100 %") + 8);
  auto* row = new QHBoxLayout;
  row->addWidget(bar, 1);
  row->addWidget(percent);
  return row;
}

QPushButton* PageButton(QWidget* parent, const char* text, const char* name) {
  return Named(new QPushButton(text, parent), name);
}

}  // namespace

void TQtOutputMemo::Clear() { FMemo->clear(); }

void TQtOutputMemo::AppendLine(const std::string& line) {
  QString text = Qs(line);
  // Lines may carry Windows line ends; the memo only ever receives the LF form.
  text.replace("\r\n", "\n");
  FMemo->appendPlainText(text);
}

TOutputDlg::TOutputDlg(TObject* owner) : TWizardDlg(owner) {
  setObjectName("OutputDlg");
  QWidget* area = WorkArea();
  FBatchArea = new QWidget(area);
  FBatchArea->setObjectName("pnlBatch");
  // Hidden here; only TOutputAllDlg fills it and shows it.
  FBatchArea->hide();
  FNotify = WrappedLabel(area, "lblNotify", 2);
  FBar = Named(new QProgressBar(area), "pbConvert");
  FPercent = Named(new QLabel(area), "lblPercent");
  FMessage = WrappedLabel(area, "lblMessage", 1);
  FMemo = Named(new QPlainTextEdit(area), "memOutput");
  FMemo->setReadOnly(true);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Rebinds the memo adapter, which was built with no widget, now that the widget exists.
  FOutputMemo = TQtOutputMemo(FMemo);

  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(12, 12, 4, 4);
  layout->addWidget(FBatchArea);
  layout->addWidget(FNotify);
  layout->addLayout(BarRow(FBar, FPercent));
  layout->addWidget(FMessage);
  layout->addWidget(new QLabel("Output", area));
  layout->addWidget(FMemo, 1);

  // The run page uses its own Stop, Close, Save Session and View buttons instead.
  NextButton()->hide();
  CancelButton()->hide();
  FStop = PageButton(this, "Stop", "btnStop");
  FClose = PageButton(this, "Close", "btnClose");
  FClose->setToolTip("Close wizard and see import results");
  FSaveSession = PageButton(this, "Save Session", "btnSaveSession");
  FView = PageButton(this, "View", "btnView");
  for (QPushButton* button : {FStop, FClose, FSaveSession, FView}) AddButton(button);
  // Stop and View start disabled until SetRunButtons enables them for a run.
  FStop->setEnabled(false);
  FView->setEnabled(false);
  // Each action calls its callback only when one is set.
  connect(FStop, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnStop) OnStop(); }); });
  // Closing goes through closeEvent, which can refuse it.
  connect(FClose, &QPushButton::clicked, this, [this] { close(); });
  connect(FSaveSession, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnSaveSession) OnSaveSession(); }); });
  connect(FView, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnView) OnView(); }); });
}

std::unique_ptr<TProgressMonitor> TOutputDlg::NewMonitor() {
  return std::make_unique<TGUIProgressMonitor>(FBar, FMessage, FNotify, FPercent);
}

void TOutputDlg::SetRunButtons(const TRunButtons& buttons) {
  BackButton()->setEnabled(buttons.Back);
  FStop->setEnabled(buttons.Stop);
  FClose->setEnabled(buttons.Close);
  FSaveSession->setEnabled(buttons.SaveSession);
  FView->setEnabled(buttons.View);
}

void TOutputDlg::SetAppTitle(const std::string& title) {
  if (title.empty()) {
    // An empty title restores the saved name, if one was saved, and then forgets it, so a later
    // title saves the current name afresh.
    if (!FAppTitle.isNull()) QApplication::setApplicationDisplayName(FAppTitle);
    FAppTitle = QString();
    return;
  }
  // Saved only on the first non-empty title, so a second title in a row does not record the first
  // title as the original name.
  if (FAppTitle.isNull()) FAppTitle = QApplication::applicationDisplayName();
  QApplication::setApplicationDisplayName(Qs(title));
}

void TOutputDlg::ShowResult(const TRunResultView& view) {
  // A SQL file result takes precedence over a statement. It opens in a modal viewer that lives on
  // the stack until it is closed.
  if (!view.SqlFile.empty()) {
    TFileViewerForm viewer(this);
    viewer.LoadFile(view.SqlFile);
    viewer.setWindowTitle(Qs(view.SqlFile));
    viewer.exec();
    return;
  }
  if (view.Factory == nullptr) return;
  // Its own window, outside the main window's children; it frees itself when closed.
  auto* form = new TSqlForm(nullptr);
  form->Bind(*view.Factory);
  form->SetSqlText(view.Statement);
  form->ShowAsModal();
}

void TOutputDlg::closeEvent(QCloseEvent* event) {
  // While a run is active, the page refuses to close and tells the user to press Stop first.
  if (TRunActivity::IsRunActive()) {
    FNotify->setText(kPressStopFirstText);
    event->ignore();
    return;
  }
  // The close query belongs to this page when the user closes it, not when another page does.
  if (isVisible() && OnCloseQuery && !OnCloseQuery()) {
    event->ignore();
    return;
  }
  TWizardDlg::closeEvent(event);
}

// ---- TOutputAllDlg ----

TOutputAllDlg::TOutputAllDlg(TObject* owner) : TOutputDlg(owner) {
  // Builds the files bar into the base page's batch area and shows that area above the per-file
  // bar.
  setObjectName("OutputAllDlg");
  QWidget* area = BatchArea();
  FBatchNotify = WrappedLabel(area, "lblBatchNotify", 1);
  FBatchBar = Named(new QProgressBar(area), "pbBatch");
  FBatchPercent = Named(new QLabel(area), "lblBatchPercent");
  FBatchMessage = WrappedLabel(area, "lblBatchMessage", 1);
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(FBatchNotify);
  layout->addLayout(BarRow(FBatchBar, FBatchPercent));
  layout->addWidget(FBatchMessage);
  area->show();
}

std::unique_ptr<TProgressMonitor> TOutputAllDlg::NewBatchMonitor() {
  auto monitor = std::make_unique<TGUIProgressMonitor>(FBatchBar, FBatchMessage, FBatchNotify, FBatchPercent);
  // This bar counts files, with kFilesUnitWord as its unit.
  monitor->SetUnitWord(kFilesUnitWord);
  return monitor;
}

}  // namespace corvina
