/*
 * Builds a wizard page window: a fixed-width coloured step list on the left, and on the right the
 * work area above a separator and the Back, Next and Cancel row. Back and Next call the OnBack and
 * OnNext callbacks under Guarded. Cancel and Escape, through the reject override, both call close.
 * closeEvent is therefore the one path by which a page closes: it refuses while a run is active
 * and otherwise tells OnClose. SetSteps rebuilds the step list on every call. A separate loop
 * processes Qt events until a condition holds.
 */
#include "ui/wizard/WizardDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/RunActivity.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

// The null parent makes every page a top-level window.
TWizardDlg::TWizardDlg(TObject* owner) : QDialog(nullptr) {
  (void)owner;  // the wizard's page list owns the page
  setWindowModality(Qt::ApplicationModal);
  setObjectName("WizardDlg");
  FSteps = new QFrame(this);
  FSteps->setObjectName("imgSteps");
  FSteps->setFixedWidth(kStepListWidth);
  FSteps->setAutoFillBackground(true);
  QPalette palette = FSteps->palette();
  palette.setColor(QPalette::Window, QColor(0x2F, 0x4F, 0x7F));
  palette.setColor(QPalette::WindowText, Qt::white);
  FSteps->setPalette(palette);
  FStepLayout = new QVBoxLayout(FSteps);
  FStepLayout->setContentsMargins(10, 16, 6, 10);
  FWorkArea = new QWidget(this);
  FWorkArea->setObjectName("pnlWork");

  FBack = new QPushButton("Back", this);
  FBack->setObjectName("btnBack");
  FNext = new QPushButton("Next", this);
  FNext->setObjectName("btnNext");
  // Enter presses Next.
  FNext->setDefault(true);
  FCancel = new QPushButton("Cancel", this);
  FCancel->setObjectName("btnCancel");
  connect(FBack, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnBack) OnBack(this); }); });
  connect(FNext, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnNext) OnNext(this); }); });
  connect(FCancel, &QPushButton::clicked, this, [this] { close(); });

  // Kept so that AddButton can insert before Cancel.
  auto* buttons = FButtons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FBack);
  buttons->addWidget(FNext);
  buttons->addWidget(FCancel);
  auto* right = new QVBoxLayout;
  right->addWidget(FWorkArea, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  right->addWidget(line);
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 8, 8);
  layout->addWidget(FSteps);
  layout->addLayout(right, 1);
  resize(760, 560);
}

void TWizardDlg::ShowPage(TWizardPage* replaced) {
  // The new page takes the replaced page's position and size. A null replaced page, or one that is
  // not a QWidget, leaves the geometry unchanged.
  if (auto* previous = dynamic_cast<QWidget*>(replaced)) setGeometry(previous->geometry());
  show();
  raise();
  activateWindow();
}

void TWizardDlg::SetBackVisible(bool visible) { FBack->setVisible(visible); }

// With stretch, Back, Next and Cancel, Cancel sits at 3, so a new button goes between Next and
// Cancel. Later buttons follow earlier ones.
void TWizardDlg::AddButton(QPushButton* button) { FButtons->insertWidget(FButtons->indexOf(FCancel), button); }

void TWizardDlg::SetSteps(const std::vector<TWizardStep>& steps, int index) {
  // takeAt returns null once the layout is empty. Spacer and stretch items have no widget, and
  // deleting a null pointer does nothing.
  while (QLayoutItem* item = FStepLayout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    auto* caption = new QLabel(QString::fromStdString(steps[i].Name), FSteps);
    QFont font = caption->font();
    // Only the current step is bold. An index of -1 bolds none.
    font.setBold(static_cast<int>(i) == index);
    caption->setFont(font);
    auto* comment = new QLabel(QString::fromStdString(steps[i].Comment), FSteps);
    comment->setWordWrap(true);
    comment->setIndent(8);
    FStepLayout->addWidget(caption);
    FStepLayout->addWidget(comment);
    FStepLayout->addSpacing(10);
  }
  FStepLayout->addStretch(1);
  // The title changes only for an index within the list.
  if (index >= 0 && index < static_cast<int>(steps.size())) {
    setWindowTitle(QString::fromStdString(steps[static_cast<std::size_t>(index)].Name));
  }
}

void TWizardDlg::closeEvent(QCloseEvent* event) {
  // The run uses what the wizard owns: no page closes before it has ended.
  if (TRunActivity::IsRunActive()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
  // Runs only after the base handler has taken the close.
  if (OnClose) Guarded([this] { OnClose(this); });
}

void TQtWizardEventLoop::RunUntil(const std::function<bool()>& done) {
  // A timer wakes the loop now and then, so that a condition met without an event is seen.
  QTimer wake;
  // WaitForMoreEvents sleeps until an event arrives. With the timer, done is checked again at
  // least about every 100 ms.
  wake.start(100);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace corvina
