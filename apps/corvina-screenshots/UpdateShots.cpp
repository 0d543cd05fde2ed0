/*
 * Builds the about box, the error report, the update notification in its two forms and the report
 * answer window, all with sample service addresses. The error report needs a log and a main window
 * picture. MakeErrorReport writes sample log lines, sets the report context, and saves an
 * off-screen grab of a main window into a temporary folder before opening the dialog.
 */
#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QTemporaryDir>

#include "Shots.h"
#include "base/Log.h"
#include "ui/update/AboutBox.h"
#include "ui/update/ErrorReport.h"
#include "ui/update/ExceptionReportDlg.h"
#include "ui/update/NotifyUpdateDlg.h"
#include "ui/update/ReportAnswerForm.h"
#include "ui/workspace/MainForm.h"

namespace corvina::shots {

namespace {

TServiceAddresses SampleServices() {
  TServiceAddresses services;
  services.SupportMail = "support@corvina.example.com";
  services.Homepage = "https://corvina.example.com/";
  services.DownloadPage = "https://corvina.example.com/download";
  services.NewsPage = "https://corvina.example.com";
  return services;
}

// The main window as a user would have it when a logon fails, saved where the report reads it.
std::string SaveMainWindowPicture(const QTemporaryDir& dir) {
  TMainFormContext context;
  context.ShowStartOnLaunch = false;
  TMainForm form(context);
  // WA_DontShowOnScreen lets the form lay out and paint for grab() without a window appearing.
  form.setAttribute(Qt::WA_DontShowOnScreen);
  form.resize(900, 600);
  form.show();
  for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  const QString file = dir.filePath("screenshot.jpg");
  form.grab().save(file, "JPG", 70);
  return file.toStdString();
}

QWidget* MakeErrorReport() {
  // The log is cleared first, so the report holds only the lines written below.
  TDebugHelper::ClearLog();
  TLogger& log = TLog::GetGlobal();
  log.Info("Corvina started");
  log.Debug("Logon: host=db.example.com port=3306 user=loader database=sales");
  log.Debug("GRANT ALL ON sales.* TO 'loader'@'%' IDENTIFIED BY 'secret'");
  log.Error("Can't connect to MySQL server on 'db.example.com:3306' (111 \"Connection refused\")");
  SetErrorReportContext({SampleServices(), [] { return std::string("Debian GNU/Linux 12 (bookworm)"); }});
  // QTemporaryDir removes its folder, with the saved picture, when MakeErrorReport returns.
  const QTemporaryDir dir;
  return NewExceptionReportDlg("Can't connect to MySQL server on 'db.example.com:3306' (111 \"Connection refused\")",
                               false, SaveMainWindowPicture(dir));
}

// The notification window as a check fills it; no worker runs for the picture.
QWidget* MakeNotifyUpdate(bool automatic) {
  auto* dialog = new TNotifyUpdateDlg(automatic, SampleServices(), {});
  const TServiceAddresses services = SampleServices();
  // automatic picks the new-version texts with the download page; otherwise the up-to-date texts
  // are shown with the news page.
  dialog->ShowTexts(automatic ? UpdateAvailableTexts("3.2", services.DownloadPage)
                              : LatestVersionTexts("3.1", services.NewsPage),
                    false);
  return dialog;
}

QWidget* MakeReportAnswer() {
  return new TReportAnswerForm(
      "<h3>Thank you for your report</h3><p>The error <b>Can't connect to MySQL server</b> is known. "
      "Check that the server runs and that its port is open to this computer.</p>"
      "<p>See <a href=\"https://corvina.example.com/faq\">the questions others asked</a>.</p>");
}

}  // namespace

void AddUpdateShots(TShotList& shots) {
  // The cast gives the lambda the QWidget* return type that TShot::Make expects.
  shots.push_back({"about", [] { return static_cast<QWidget*>(NewAboutBox(nullptr, SampleServices())); }});
  shots.push_back({"error_report", [] { return MakeErrorReport(); }});
  shots.push_back({"notify_update", [] { return MakeNotifyUpdate(true); }});
  shots.push_back({"check_update", [] { return MakeNotifyUpdate(false); }});
  shots.push_back({"report_answer", [] { return MakeReportAnswer(); }});
}

}  // namespace corvina::shots
