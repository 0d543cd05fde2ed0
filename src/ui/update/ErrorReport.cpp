#include "ui/update/ErrorReport.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPixmap>
#include <QSysInfo>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <utility>

#include "base/Log.h"
#include "platform/Paths.h"
#include "platform/RunActivity.h"
#include "ui/update/AboutBox.h"
#include "ui/update/ExceptionReportDlg.h"
#include "ui/update/ReportAnswerForm.h"

namespace corvina {

namespace {

constexpr const char* kScreenshotName = "screenshot.jpg";
constexpr int kScreenshotQuality = 70;
// Lets the failing window finish painting and the user's last input settle before the dialog.
constexpr int kDialogDelayMs = 300;

TErrorReportContext& Context() {
  static TErrorReportContext context;
  return context;
}

// Waits in a local loop, so timers, painting and input keep being handled meanwhile.
void WaitProcessingEvents(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

void SetErrorReportContext(TErrorReportContext context) { Context() = std::move(context); }

std::string OsVersionText() {
  return (QSysInfo::prettyProductName() + " (" + QSysInfo::kernelType() + " " + QSysInfo::kernelVersion() + " " +
          QSysInfo::currentCpuArchitecture() + ")")
      .toStdString();
}

std::string SaveActiveWindowScreenshot() {
  QWidget* window = QApplication::activeWindow();
  if (window == nullptr) return {};
  const std::string file = TPaths::UserDataFolder() + kScreenshotName;
  if (!window->grab().save(QString::fromStdString(file), "JPG", kScreenshotQuality)) return {};
  return file;
}

TExceptionReportDlg* NewExceptionReportDlg(const std::string& message, bool fromDatabase,
                                           const std::string& screenshotFile, QWidget* parent) {
  const std::string systemInfo = Context().SystemInfo ? Context().SystemInfo() : std::string();
  auto* dialog = new TExceptionReportDlg(message, fromDatabase, screenshotFile,
                                         ErrorReportFields(message, OsVersionText(), systemInfo), parent);
  dialog->SetReportService(Context().Services.ReportService);
  return dialog;
}

namespace {

void ShowErrorReportNow(const std::string& message, bool fromDatabase) {
  const std::string screenshot = SaveActiveWindowScreenshot();
  WaitProcessingEvents(kDialogDelayMs);
  // No parent: the dialog is centred on the screen, not on the window that failed.
  const std::unique_ptr<TExceptionReportDlg> dialog(NewExceptionReportDlg(message, fromDatabase, screenshot));
  dialog->exec();
  if (dialog->Answer().empty()) return;
  TReportAnswerForm answer(dialog->Answer());
  answer.exec();
}

}  // namespace

void ShowErrorReport(const std::string& message, bool fromDatabase) {
  if (!TRunActivity::IsRunActive()) {
    ShowErrorReportNow(message, fromDatabase);
    return;
  }
  // Its modal loop inside the run's pump would halt the import until closed: it waits for the end.
  TRunActivity::ShowWhenIdle([message, fromDatabase] {
    try {
      ShowErrorReportNow(message, fromDatabase);
    } catch (const std::exception& e) {
      TLog::GetGlobal().Error(std::string("The error report could not be shown: ") + e.what());
    }
  });
}

void ShowAboutBox(QWidget* parent, const TServiceAddresses& services) {
  const std::unique_ptr<QDialog> dialog(NewAboutBox(parent, services));
  dialog->exec();
}

}  // namespace corvina
