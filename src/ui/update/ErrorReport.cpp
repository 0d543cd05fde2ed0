#include "ui/update/ErrorReport.h"

#include <utility>

#include <QMessageBox>

namespace corvina {

namespace {

TErrorReportContext& Context() {
  static TErrorReportContext context;
  return context;
}

}  // namespace

void SetErrorReportContext(TErrorReportContext context) { Context() = std::move(context); }

void ShowErrorReport(const std::string& message, bool fromDatabase) {
  (void)fromDatabase;
  QMessageBox::critical(nullptr, QString::fromUtf8("Error Message"), QString::fromStdString(message));
}

void ShowAboutBox(QWidget* parent, const TServiceAddresses& services) {
  (void)services;
  QMessageBox::about(parent, QString::fromUtf8("About"), QString::fromUtf8("Corvina"));
}

}  // namespace corvina
