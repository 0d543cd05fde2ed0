/*
 * Runs update checks, each in its own self-owning dialog. NotifyUpdate and CheckUpdate create an
 * unparented TNotifyUpdateDlg and call Start, which hands a request to a TUpdateWorker. The
 * worker's result is posted back to the dialog's thread as OnResult, which either deletes the
 * dialog or fills it and queues it to be shown modally after any active run. LiveChecks tracks
 * each dialog from construction to destruction, so CloseUpdateChecks can delete those still left
 * at the program's end.
 */
#include "ui/update/NotifyUpdateDlg.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <set>
#include <utility>

#include "platform/Registry.h"
#include "platform/RunActivity.h"
#include "platform/UserPrompt.h"
#include "ui/update/HyperLink.h"
#include "ui/update/logic/VersionText.h"
#include "ui/workspace/CreamBackground.h"

namespace corvina {

namespace {

// The windows whose check has not ended, so that the program's end can stop them.
std::set<TNotifyUpdateDlg*>& LiveChecks() {
  static std::set<TNotifyUpdateDlg*> checks;
  return checks;
}

QLabel* PlainLabel(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);  // fed from the network
  label->setWordWrap(true);
  return label;
}

void StartCheck(bool automatic, const TServiceAddresses& services, const std::string& registryFile) {
  // The dialog has no parent and owns itself: OnResult, the queued show or CloseUpdateChecks
  // deletes it.
  auto* dialog = new TNotifyUpdateDlg(automatic, services, registryFile);
  dialog->Start();
}

}  // namespace

// A modal loop inside a run's pump would halt the import: the window waits for the run's end.
void ShowQueuedModal(std::function<void()> show) { TRunActivity::ShowWhenIdle(std::move(show)); }

void TNotifyUpdateDlg::NotifyUpdate(const TServiceAddresses& services, const std::string& registryFile) {
  if (services.VersionService.empty()) return;
  StartCheck(true, services, registryFile);
}

void TNotifyUpdateDlg::CheckUpdate(const TServiceAddresses& services, const std::string& registryFile) {
  if (services.VersionService.empty()) {
    CurrentUserPrompt().ShowMessage(kNoVersionService);
    return;
  }
  StartCheck(false, services, registryFile);
}

void TNotifyUpdateDlg::CloseUpdateChecks() {
  // The set is copied first because each delete runs the destructor, which erases from the live
  // set and would invalidate an iterator over it.
  const std::set<TNotifyUpdateDlg*> checks = LiveChecks();
  for (TNotifyUpdateDlg* dialog : checks) delete dialog;
}

TNotifyUpdateDlg::TNotifyUpdateDlg(bool automatic, TServiceAddresses services, std::string registryFile,
                                   QWidget* parent)
    : QDialog(parent),
      FAutomatic(automatic),
      FServices(std::move(services)),
      FRegistryFile(std::move(registryFile)),
      FFullVersion(TVersionText::Full()) {
  // The dialog is registered first, so CloseUpdateChecks reaches it even before Start is called.
  LiveChecks().insert(this);
  setObjectName("NotifyUpdateDlg");
  setWindowTitle(automatic ? kNotifyCaption : kCheckCaption);
  SetCreamBackground(*this);

  auto* layout = new QVBoxLayout(this);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* texts = new QVBoxLayout(frame);
  FFirstLabel = PlainLabel("lblFirst", frame);
  FSecondLabel = PlainLabel("lblSecond", frame);
  FLink = new THyperLink("", frame);
  FLink->setObjectName("lnkPage");
  texts->addWidget(FFirstLabel);
  texts->addWidget(FSecondLabel);
  texts->addWidget(FLink);
  layout->addWidget(frame);

  FRemindBox = new QCheckBox("Do not remind me again", this);
  FRemindBox->setObjectName("chkNotRemind");
  // clicked fires only for user clicks, not for the setChecked in ShowTexts, so showing the stored
  // choice writes nothing back.
  connect(FRemindBox, &QCheckBox::clicked, this, &TNotifyUpdateDlg::SaveRemind);
  FCloseButton = new QPushButton("Close", this);
  FCloseButton->setObjectName("btnClose");
  FCloseButton->setDefault(true);
  connect(FCloseButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(FRemindBox);
  row->addStretch();
  row->addWidget(FCloseButton);
  layout->addLayout(row);
  setMinimumWidth(460);
}

TNotifyUpdateDlg::~TNotifyUpdateDlg() {
  // Stops and joins the worker before the window goes, so no result can reach a dead window.
  FWorker.reset();
  LiveChecks().erase(this);
}

void TNotifyUpdateDlg::Start(const THttpOptions& http) {
  TUpdateCheckRequest request;
  request.Automatic = FAutomatic;
  request.RegistryFile = FRegistryFile;
  request.VersionService = FServices.VersionService;
  request.FullVersion = FFullVersion;
  request.Http = http;
  // The callback runs on the worker's side; invokeMethod with this as context queues OnResult to
  // the dialog's thread.
  FWorker = std::make_unique<TUpdateWorker>(std::move(request), [this](const TUpdateCheckResult& result) {
    // Queued: runs on the window's thread; dropped should the window be gone by then.
    QMetaObject::invokeMethod(
        this, [this, result] { OnResult(result); }, Qt::QueuedConnection);
  });
}

void TNotifyUpdateDlg::ShowTexts(const TUpdateTexts& texts, bool remindOff) {
  FFirstLabel->setText(QString::fromStdString(texts.First));
  FSecondLabel->setText(QString::fromStdString(texts.Second));
  FLink->setText(QString::fromStdString(texts.LinkText));
  // The tooltip is set to the target address rather than the shown link text.
  FLink->setToolTip(QString::fromStdString(texts.LinkTarget));
  FLink->SetTarget(texts.LinkTarget);
  FRemindBox->setChecked(remindOff);
}

void TNotifyUpdateDlg::OnResult(const TUpdateCheckResult& result) {
  FWorker.reset();  // it has ended; joins at once
  // An automatic check stays silent unless the service was asked and reported a newer version;
  // e.g. Asked false with Newer true still deletes the dialog. A manual check always shows one of
  // the two texts.
  if (FAutomatic && !(result.Asked && result.Newer)) {
    deleteLater();
    return;
  }
  if (result.Newer) {
    ShowTexts(UpdateAvailableTexts(result.Answered, FServices.DownloadPage), result.RemindOff);
  } else {
    ShowTexts(LatestVersionTexts(TVersionText::Short(FFullVersion), FServices.NewsPage), result.RemindOff);
  }
  // QPointer lets the queued show skip a dialog deleted in the meantime, for instance by
  // CloseUpdateChecks; deleteLater after exec frees it once its loop has returned.
  ShowQueuedModal([dialog = QPointer<TNotifyUpdateDlg>(this)] {
    if (!dialog) return;
    dialog->exec();
    dialog->deleteLater();
  });
}

void TNotifyUpdateDlg::SaveRemind(bool remindOff) {
  // An empty registry file means the default registry; each click stores either kRemindOff or
  // kRemindOn.
  TRegistry registry = FRegistryFile.empty() ? TRegistry() : TRegistry(FRegistryFile);
  registry.WriteString(TUpdateRegistry::kKey, TUpdateRegistry::kNotNotifyUpdate,
                       remindOff ? TUpdateRegistry::kRemindOff : TUpdateRegistry::kRemindOn);
}

}  // namespace corvina
