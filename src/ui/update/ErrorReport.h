#pragma once

#include <functional>
#include <string>

#include "ui/update/logic/ServiceAddresses.h"

class QWidget;

namespace corvina {

// What the report dialog needs of the application, given by the desktop program's start.
struct TErrorReportContext {
  TServiceAddresses Services;
  std::function<std::string()> SystemInfo;  // the application's system information text
};
void SetErrorReportContext(TErrorReportContext context);

// The error report: a screenshot of the active window, then the "Error Message" dialog. Raises
// "Cannot create \"<folder>\"" before any dialog when the per-user data folder cannot be made.
void ShowErrorReport(const std::string& message, bool fromDatabase);

// The about box ("About") over the parent.
void ShowAboutBox(QWidget* parent, const TServiceAddresses& services);

}  // namespace corvina
