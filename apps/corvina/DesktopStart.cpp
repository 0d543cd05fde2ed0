/*
 * Starts the windowed program. It builds the Qt application, installs the Qt event pump, prompt
 * and file chooser as the current services, and registers classes and error hooks. It then hands
 * the application object a runner that builds and shows the main window. The runner fills the main
 * form's context from the current settings and the application object, runs the Qt event loop and
 * returns its status. The three services live on RunDesktop's stack, so they are unset once
 * RunCorvina returns, before they go out of scope.
 */
#include "DesktopStart.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QIcon>
#include <QTimer>
#include <QtGlobal>

#include "app/AppSettings.h"
#include "app/ClassRegistration.h"
#include "app/Corvina.h"
#include "app/DBConvertApp.h"
#include "app/SessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "base/Log.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "platform/Paths.h"
#include "ui/update/AboutBox.h"
#include "ui/tasks/BatchFileCreateDlg.h"
#include "ui/update/ErrorReport.h"
#include "ui/update/NotifyUpdateDlg.h"
#include "ui/workspace/DesktopApplication.h"
#include "ui/workspace/MainForm.h"
#include "ui/workspace/QtServices.h"
#include "ui/workspace/UiClasses.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

// Without a display Qt ends the process from inside QApplication's constructor: say why, exit 1.
void ExitOnFatal(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Every message is printed; only a fatal one ends the process, and _Exit skips exit handlers and
  // static destructors.
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  if (type == QtFatalMsg) std::_Exit(1);
}

// CORVINA_LOGON_FILE names a session file whose [TargetDB] section logs the window on before it
// shows (the demo uses it); on failure the logon dialog comes up as usual.
void LogonFromEnvironment(TDBObjectFactory& factory) {
  const char* file = std::getenv("CORVINA_LOGON_FILE");
  // An unset or empty variable leaves the window logged off.
  if (file == nullptr || *file == '\0') return;
  try {
    // A failed logon is only logged, so the window still starts.
    factory.Logon()->LogonFromIni(file, "TargetDB");
  } catch (const std::exception& e) {
    TLog::GetGlobal().Error(e.what());
  }
}

}  // namespace

int RunDesktop(int argc, char** argv) {
  // The handler is in place only while the application is constructed and is removed right after,
  // so later Qt messages go to the default handler.
  qInstallMessageHandler(ExitOnFatal);
  TDesktopApplication qtApp(argc, argv);
  qInstallMessageHandler(nullptr);
  QApplication::setApplicationName(TPellora::kWindowTitle);
  QApplication::setWindowIcon(QIcon(ProgramIcon(256)));

  TQtEventPump pump;
  TQtUserPrompt prompt;
  TQtFileChooser chooser;
  SetCurrentEventPump(&pump);
  SetCurrentUserPrompt(&prompt);
  SetCurrentFileChooser(&chooser);

  RegisterStartupClasses();
  RegisterUiClasses();
  InstallBatchFileDialogs();
  // Before the application object exists, errors go straight to the global log and the report
  // dialog.
  SetUnhandledErrorHandler([](const std::string& message, bool fromDatabase) {
    if (TApp::HasInstance()) {
      TApp::Instance().OnUnhandledException(message, fromDatabase);
    } else {
      TLog::GetGlobal().Error(message);
      ShowErrorReport(message, fromDatabase);
    }
  });
  TApp::SetErrorReporter([](const std::string& text, bool fromDatabase) { ShowErrorReport(text, fromDatabase); });
  // The update check is queued once the main window shows, so it never delays it.
  static bool updateCheckWanted = false;
  TApp::SetUpdateCheckStarter([] { updateCheckWanted = true; });
  TPellora::SetWindowedRunner([](TPellora& app) {
    // The report may come after the application object is gone (an error while closing).
    SetErrorReportContext({TAppSettings::Current().Services,
                           [] { return TApp::HasInstance() ? TApp::Instance().GetSystemInfo() : std::string(); }});
    LogonFromEnvironment(*app.DestDBFactory());
    TMainFormContext context;
    context.DestFactory = app.DestDBFactory();
    context.ShowStartOnLaunch = !TAppSettings::Current().NotShowLaunch;
    context.SaveNotShowLaunch = [](bool notShow) { TAppSettings::Current().SaveNotShowLaunch(notShow); };
    context.DefaultFieldType = [] { return TAppSettings::Current().DefaultFieldType; };
    context.SaveDefaultFieldType = [](const std::string& type) { TAppSettings::Current().SaveDefaultFieldType(type); };
    context.Services = TAppSettings::Current().Services;
    context.DestDBInfo = [&app] { return app.GetDestDBInfo(); };
    std::unique_ptr<TSessionWizardFactory> wizardFactory;
    // The wizard factory is made only when the session factory is the convert kind; otherwise the
    // context gets a null wizard factory.
    if (auto* sessions = dynamic_cast<TConvertSessionObjectFactory*>(app.SessionObjectFactory())) {
      wizardFactory = std::make_unique<TSessionWizardFactory>(*sessions);
    }
    // The form keeps a raw pointer, and wizardFactory is declared before the form, so it is
    // destroyed after it.
    context.WizardFactory = wizardFactory.get();
    context.SessionManager = app.SessionManager();
    TMainForm form(context);
    form.show();
    if (updateCheckWanted) {
      // A zero-delay timer fires on the event loop's first pass, after the form has shown.
      QTimer::singleShot(0, &form, [] { TNotifyUpdateDlg::NotifyUpdate(TAppSettings::Current().Services); });
    }
    const int status = QApplication::exec();
    // Update checks still running are closed after the loop ends and before the form is destroyed.
    TNotifyUpdateDlg::CloseUpdateChecks();
    return status;
  });
  const int status = RunCorvina(argc, argv);
  SetCurrentFileChooser(nullptr);
  SetCurrentUserPrompt(nullptr);
  SetCurrentEventPump(nullptr);
  return status;
}

}  // namespace corvina
