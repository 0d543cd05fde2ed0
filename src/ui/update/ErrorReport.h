#pragma once

#include <functional>
#include <string>

#include "ui/update/logic/ServiceAddresses.h"

class QWidget;

namespace corvina {

class TExceptionReportDlg;

// What the report dialog needs of the application, given by the desktop program's start.
struct TErrorReportContext {
  TServiceAddresses Services;
  std::function<std::string()> SystemInfo;  // the application's system information text
};
void SetErrorReportContext(TErrorReportContext context);

// The error report: a screenshot of the active window, then the "Error Message" dialog. Raises
// "Cannot create \"<folder>\"" before any dialog when the per-user data folder cannot be made.
// Asked for while an import runs, it is held and shown when the run ends (a failure then is logged).
void ShowErrorReport(const std::string& message, bool fromDatabase);

// The picture of the active window as "screenshot.jpg" in the per-user data folder (created when
// missing, or the error above); its path, empty when no window of the program is active.
std::string SaveActiveWindowScreenshot();

// The report dialog with its fields filled from the context, unshown and not modal.
TExceptionReportDlg* NewExceptionReportDlg(const std::string& message, bool fromDatabase,
                                           const std::string& screenshotFile, QWidget* parent = nullptr);

// The operating system as the report names it: product, version and kernel.
std::string OsVersionText();

// The about box ("About") over the parent, modal.
void ShowAboutBox(QWidget* parent, const TServiceAddresses& services);

}  // namespace corvina
