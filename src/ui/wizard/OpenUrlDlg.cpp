/*
 * Downloads a URL into a local file for the wizard's URL page. The constructor lays out named
 * controls and wires them. Editing the URL proposes a target path. "Save File" runs SaveFile,
 * which validates and calls Download. "Stop" only sets a flag that the download's progress
 * callback reads and returns. FBar records whether a download completed, and FileReady checks it
 * together with the file on disk before the wizard moves on. SetUrlAndFile marks FBar complete
 * when the file already exists.
 */
#include "ui/wizard/OpenUrlDlg.h"

#include <sys/stat.h>

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "base/Clock.h"
#include "model/UrlDownload.h"
#include "platform/EventPump.h"
#include "platform/Paths.h"
#include "platform/UserPrompt.h"
#include "ui/wizard/GUIProgressMonitor.h"
#include "ui/wizard/PageControls.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

// True only for an existing regular file; a directory, or a path stat cannot reach, gives false.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Buttons and cursor come back whatever the outcome.
class TDownloadState {
 public:
  // Built at the top of Download, so the destructor restores the buttons and cursor on every
  // return, including the exception path, after the status texts are set.
  TDownloadState(QPushButton* save, QPushButton* stop) : FSave(save), FStop(stop) {
    FSave->setEnabled(false);
    FStop->setEnabled(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TDownloadState() {
    QApplication::restoreOverrideCursor();
    FSave->setEnabled(true);
    FStop->setEnabled(false);
  }
  TDownloadState(const TDownloadState&) = delete;
  TDownloadState& operator=(const TDownloadState&) = delete;

 private:
  QPushButton* FSave;
  QPushButton* FStop;
};

// The callback runs thousands of times a second while bytes arrive and about once a second while
// a server is silent: the pump's call counting suits neither, so the page pumps by the clock.
void PumpEvents() {
  // Shared by every download. With it at zero, the first call pumps as soon as the tick count
  // passes the interval; after that it pumps at most once per interval.
  static std::uint64_t last = 0;
  const std::uint64_t now = TClock::TickCount();
  if (now - last < TThrottledEventPump::kIntervalMs) return;
  last = now;
  PumpInWait();
}

}  // namespace

TOpenUrlDlg::TOpenUrlDlg(TObject* owner) : TWizardDlg(owner) {
  setObjectName("OpenUrlDlg");
  QWidget* area = WorkArea();
  auto* grid = new QGridLayout(area);
  grid->addWidget(new QLabel("Url:", area), 0, 0);
  FUrl = Named(new QLineEdit(area), "edtUrl");
  grid->addWidget(FUrl, 0, 1, 1, 3);
  grid->addWidget(new QLabel("Save To: ", area), 1, 0);
  FSaveTo = Named(new QLineEdit(area), "edtSaveTo");
  grid->addWidget(FSaveTo, 1, 1, 1, 2);
  auto* browse = Named(new QPushButton("...", area), "btnSaveTo");
  grid->addWidget(browse, 1, 3);
  FSaveFile = Named(new QPushButton("Save File", area), "btnSaveFile");
  FStop = Named(new QPushButton("Stop", area), "btnStop");
  FStop->setToolTip("Stop Save");
  FStop->setEnabled(false);
  grid->addWidget(FSaveFile, 2, 1);
  grid->addWidget(FStop, 2, 2);
  FPercent = Named(new QLabel(area), "lblPercent");
  FPercent->setMinimumWidth(48);
  FProgress = Named(new QProgressBar(area), "pbDownload");
  FProgress->setTextVisible(false);
  grid->addWidget(FPercent, 3, 0);
  grid->addWidget(FProgress, 3, 1, 1, 3);
  FMessage = Named(new QLabel(area), "lblMessage");
  FNotice = Named(new QLabel(area), "lblNotice");
  grid->addWidget(FMessage, 4, 0, 1, 4);
  grid->addWidget(FNotice, 5, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(6, 1);
  FMonitor = std::make_unique<TGUIProgressMonitor>(FProgress, FMessage, FNotice, FPercent);
  FMonitor->SetUnitWord("bytes");

  // textEdited fires for typing only, not for setText, so a Save To filled by SetUrlAndFile or the
  // browse button is never replaced by a proposal.
  connect(FUrl, &QLineEdit::textEdited, this, [this] { Guarded([this] { ProposeTarget(); }); });
  connect(FSaveFile, &QPushButton::clicked, this, [this] { Guarded([this] { SaveFile(); }); });
  connect(FStop, &QPushButton::clicked, this, [this] { FStopRequested = true; });
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getSaveFileName(this, "Save To", FSaveTo->text());
    if (!file.isEmpty()) FSaveTo->setText(file);
  });
}

TOpenUrlDlg::~TOpenUrlDlg() = default;

std::string TOpenUrlDlg::Url() const { return Ss(FUrl->text().trimmed()); }
std::string TOpenUrlDlg::LocalFile() const { return Ss(FSaveTo->text().trimmed()); }

void TOpenUrlDlg::SetUrlAndFile(const std::string& url, const std::string& file) {
  FUrl->setText(Qs(url));
  FSaveTo->setText(Qs(file));
  // A loaded session's file is there already when it exists.
  FBar = {};
  // Marking the bar finished keeps FileReady from downloading again. An absent file leaves the bar
  // empty, so FileReady will download.
  if (FileExists(file)) FBar.Finish();
}

void TOpenUrlDlg::ProposeTarget() {
  FSaveTo->setText(Qs(ProposedSaveToPath(TPaths::UserDataFolder(), Url(), FSourceType)));
}

void TOpenUrlDlg::SaveFile() {
  // Clicks that arrive while PumpEvents runs the event loop inside a download end here instead of
  // starting a second download.
  if (FDownloading) return;
  if (const auto problem = CheckSaveFile(Url(), LocalFile())) {
    CurrentUserPrompt().ShowMessage(problem->Message);
    (problem->Control == "edtUrl" ? FUrl : FSaveTo)->setFocus();
    return;
  }
  Download(Url(), LocalFile());
}

bool TOpenUrlDlg::Download(const std::string& url, const std::string& target) {
  const TDownloadState state(FSaveFile, FStop);
  FDownloading = true;
  // Cleared before each run, so a stop left over from an earlier download does not end this one at
  // its first progress call.
  FStopRequested = false;
  FBar = {};
  FMonitor->Reset();
  FMonitor->Start();
  FMonitor->ShowBar(FBar.Maximum, 0);
  TDownloadSettings settings;
  settings.Progress = [this](std::int64_t received, std::int64_t total) {
    FBar.Update(received, total);
    FMonitor->ShowBar(FBar.Maximum, FBar.Position);
    // Sizes above INT32_MAX are clamped, so 3000000000 becomes 2147483647. A total of zero or
    // less, an unknown size, is passed as -1.
    FMonitor->Model().SetTotal(total > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX)) : -1);
    FMonitor->ShowTexts(static_cast<std::int32_t>(std::min<std::int64_t>(received, INT32_MAX)));
    PumpEvents();
    return !FStopRequested;
  };
  try {
    TPaths::ForceFolder(std::filesystem::path(target).parent_path().string(), 0755);
    DownloadUrlToFile(url, target, settings);
  } catch (const std::exception& e) {
    FDownloading = false;
    FBar.Position = 0;
    FMonitor->ShowBar(FBar.Maximum, 0);
    // With the stop flag set, the exception is reported as a stop in the status text only.
    // Otherwise it is a failure, and its text also goes to a message box.
    if (FStopRequested) {
      FMonitor->SetStatusText("Download Stopped.");
      return false;
    }
    FMonitor->SetStatusText("Download Failed.");
    CurrentUserPrompt().ShowMessage(e.what());
    return false;
  }
  FDownloading = false;
  // Only this success path finishes the bar. The failure path only zeroes its position, so
  // FileReady still sees the bar as incomplete.
  FBar.Finish();
  FMonitor->ShowBar(FBar.Maximum, FBar.Position);
  FMonitor->SetStatusText("Download Complete.");
  return true;
}

bool TOpenUrlDlg::FileReady() {
  if (const auto problem = CheckSaveFile(Url(), LocalFile())) {
    CurrentUserPrompt().ShowMessage(problem->Message);
    return false;
  }
  // Downloads only when neither a completed download nor an existing session file is recorded. A
  // failure shows its own message, and the checks below then reject.
  if (!FBar.Complete()) Download(Url(), LocalFile());
  if (!FileExists(LocalFile())) {
    CurrentUserPrompt().ShowMessage("File " + LocalFile() + " not exists.");
    return false;
  }
  // A file already on disk does not count while the bar is incomplete, for example after a stopped
  // or failed download.
  if (!FBar.Complete()) {
    CurrentUserPrompt().ShowMessage("Download not complete, please try again.");
    return false;
  }
  return true;
}

}  // namespace corvina
