#pragma once

#include <string>
#include <utility>

#include <QDialog>

#include "ui/update/logic/ReportLabel.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvina {

class THyperLink;

// "Error Message": the failure, the screenshot of the window that was active and the debug log,
// each of the two shown exactly while its box is checked. It keeps the report's fields for the
// sender; the screenshot is a JPEG file (empty: none, and its box starts unchecked).
class TExceptionReportDlg final : public QDialog {
  Q_OBJECT

 public:
  TExceptionReportDlg(const std::string& message, bool fromDatabase, const std::string& screenshotFile,
                      TReportFields fields, QWidget* parent = nullptr);

  const std::string& Message() const { return FMessage; }
  const std::string& ScreenshotFile() const { return FScreenshotFile; }
  const TReportFields& Fields() const { return FFields; }
  // Where "Send Report" posts to; empty: it says that no service is configured.
  void SetReportService(std::string reportService) { FReportService = std::move(reportService); }
  // What the service answered to "Send Report"; empty when nothing was sent or it failed.
  const std::string& Answer() const { return FAnswer; }

  QLabel* MessageLabel() const { return FMessageLabel; }
  THyperLink* ReportLink() const { return FReportLink; }
  QCheckBox* ScreenshotBox() const { return FScreenshotBox; }
  QLabel* Image() const { return FImage; }
  QCheckBox* LogBox() const { return FLogBox; }
  QPlainTextEdit* LogMemo() const { return FLogMemo; }
  QPushButton* SendButton() const { return FSendButton; }

 private:
  QWidget* MessageFrame(bool fromDatabase);
  void SendReport();

  std::string FMessage;
  std::string FScreenshotFile;
  TReportFields FFields;
  std::string FReportService;
  std::string FAnswer;
  QLabel* FMessageLabel = nullptr;
  THyperLink* FReportLink = nullptr;
  QCheckBox* FScreenshotBox = nullptr;
  QLabel* FImage = nullptr;
  QCheckBox* FLogBox = nullptr;
  QPlainTextEdit* FLogMemo = nullptr;
  QPushButton* FSendButton = nullptr;
};

}  // namespace corvina
