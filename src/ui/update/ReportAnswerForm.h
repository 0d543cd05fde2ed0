#pragma once

#include <string>

#include <QDialog>

class QTextBrowser;

namespace corvina {

// "Web Browser": the report service's answer as a page. Nothing is fetched for it (no images,
// no style sheets, no scripts); a link opens in the user's browser when clicked.
class TReportAnswerForm final : public QDialog {
  Q_OBJECT

 public:
  explicit TReportAnswerForm(const std::string& answer, QWidget* parent = nullptr);

  QTextBrowser* Browser() const { return FBrowser; }

 private:
  QTextBrowser* FBrowser = nullptr;
};

}  // namespace corvina
