/*
 * Builds the Error Message dialog, which shows a failure with an optional screenshot and log and
 * posts them to the report service. The constructor lays out a message frame, a screenshot view
 * and a read-only log, each under a check box that toggles its visibility. SendReport reads those
 * boxes' states again when it adds attachments. Both the Send button and the frame's link run
 * SendReport, which stores the service's answer and closes the dialog.
 */
#include "ui/update/ExceptionReportDlg.h"

#include <exception>
#include <functional>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/CmdLineParams.h"
#include "base/Log.h"
#include "platform/UserPrompt.h"
#include "ui/update/HyperLink.h"
#include "ui/update/logic/ReportSender.h"
#include "ui/workspace/ShellOpen.h"

namespace corvina {

namespace {

// Core texts end lines with CR LF; a Qt text widget would draw the CR.
QString DisplayText(const std::string& text) { return QString::fromStdString(text).replace("\r\n", "\n"); }

// The screenshot, scaled into the label's area with its proportions kept; a click opens it.
class TScreenshotView final : public QLabel {
 public:
  TScreenshotView(QPixmap picture, std::function<void()> onClick, QWidget* parent)
      : QLabel(parent), FPicture(std::move(picture)), FOnClick(std::move(onClick)) {
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    // Ignored: the scaled picture must not feed back into the label's own size.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumHeight(160);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Each resize scales from the kept original, not from the shown pixmap, so shrinking and growing
  // again loses no detail; e.g. a 1600x900 shot in a 500x200 area shows at about 355x200.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    if (FPicture.isNull()) return;
    setPixmap(FPicture.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only a left release inside the label counts as a click; the base handler runs either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && FOnClick) FOnClick();
    QLabel::mouseReleaseEvent(event);
  }

 private:
  QPixmap FPicture;
  std::function<void()> FOnClick;
};

}  // namespace

TExceptionReportDlg::TExceptionReportDlg(const std::string& message, bool fromDatabase,
                                         const std::string& screenshotFile, TReportFields fields, QWidget* parent)
    : QDialog(parent), FMessage(message), FScreenshotFile(screenshotFile), FFields(std::move(fields)) {
  setObjectName("ExceptionReportDlg");
  setWindowTitle("Error Message");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MessageFrame(fromDatabase));

  // A missing path, or a file that fails to load, gives a null picture, which starts the box
  // unchecked and the view hidden.
  const QPixmap picture = FScreenshotFile.empty() ? QPixmap() : QPixmap(QString::fromStdString(FScreenshotFile));
  FScreenshotBox = new QCheckBox("Include Screenshot", this);
  FScreenshotBox->setObjectName("chkScreenshot");
  FScreenshotBox->setChecked(!picture.isNull());
  FImage = new TScreenshotView(
      picture, [this] { ShellOpen(FScreenshotFile); }, this);
  FImage->setObjectName("imgScreenshot");
  // Visibility is set here by hand because the toggled connection below is made after setChecked
  // and never saw it.
  FImage->setVisible(FScreenshotBox->isChecked());
  connect(FScreenshotBox, &QCheckBox::toggled, FImage, &QWidget::setVisible);
  layout->addWidget(FScreenshotBox);
  // A stretch of 3 against the log's 2 gives the screenshot three fifths of the spare height.
  layout->addWidget(FImage, 3);

  FLogBox = new QCheckBox("Include Log", this);
  FLogBox->setObjectName("chkLog");
  FLogBox->setChecked(true);
  FLogMemo = new QPlainTextEdit(this);
  FLogMemo->setObjectName("memLog");
  FLogMemo->setReadOnly(true);
  FLogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FLogMemo->setMinimumHeight(120);
  FLogMemo->setPlainText(DisplayText(MaskSqlPasswords(TDebugHelper::GetLogText())));
  connect(FLogBox, &QCheckBox::toggled, FLogMemo, &QWidget::setVisible);
  layout->addWidget(FLogBox);
  layout->addWidget(FLogMemo, 2);

  FSendButton = new QPushButton("Send Report", this);
  FSendButton->setObjectName("btnSend");
  FSendButton->setDefault(true);
  connect(FSendButton, &QPushButton::clicked, this, &TExceptionReportDlg::SendReport);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(FSendButton);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(560, 560);
}

QWidget* TExceptionReportDlg::MessageFrame(bool fromDatabase) {
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(frame);
  auto* icon = new QLabel(frame);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  row->addWidget(icon, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  const QString label = DisplayText(ReportMessageLabel(FMessage, fromDatabase));
  FMessageLabel = new QLabel(label, frame);
  FMessageLabel->setObjectName("lblMessage");
  // Plain text keeps markup in the failure text from being rendered; the full text is also the
  // tooltip and can be selected for copying.
  FMessageLabel->setTextFormat(Qt::PlainText);
  FMessageLabel->setWordWrap(true);
  FMessageLabel->setToolTip(label);
  FMessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = FMessageLabel->font();
  bold.setBold(true);
  FMessageLabel->setFont(bold);
  texts->addWidget(FMessageLabel);

  // No target is set, so a click only raises clicked, which runs SendReport like the Send button
  // does.
  FReportLink = new THyperLink("Report error and search the solution", frame);
  FReportLink->setObjectName("lnkReport");
  FReportLink->setWordWrap(true);
  connect(FReportLink, &THyperLink::clicked, this, &TExceptionReportDlg::SendReport);
  texts->addWidget(FReportLink);
  row->addLayout(texts, 1);
  return frame;
}

void TExceptionReportDlg::SendReport() {
  // Without a service, the user is told so and the dialog closes with an empty answer, so
  // ShowErrorReport opens no answer form.
  if (FReportService.empty()) {
    CurrentUserPrompt().ShowMessage(kNoReportService);
    accept();
    return;
  }
  // Attachments go into a copy, so the kept fields stay as built and the boxes' state at sending
  // time decides what is included.
  TReportFields fields = FFields;
  AddReportAttachments(fields, FScreenshotFile, FScreenshotBox->isChecked(), FLogBox->isChecked());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    FAnswer = PostErrorReport(FReportService, fields);
    QApplication::restoreOverrideCursor();
  } catch (const std::exception& e) {
    // The wait cursor is restored before the error box appears; a failed post leaves the answer
    // empty.
    QApplication::restoreOverrideCursor();
    FAnswer.clear();
    CurrentUserPrompt().ShowError(e.what());
  }
  accept();
}

}  // namespace corvina
