/*
 * Shows the report service's answer as HTML in a dialog whose browser loads nothing and does not
 * navigate. A clicked link goes to ShellOpen only for http, https or mailto; any other scheme is
 * ignored.
 */
#include "ui/update/ReportAnswerForm.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/update/logic/ReportSender.h"
#include "ui/workspace/ShellOpen.h"

namespace corvina {

namespace {

// Loads no resource at all: an answer must not make the program read local files or the network.
class TOfflineBrowser final : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;

  // An empty QVariant for every type and URL leaves images and style sheets unloaded.
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace

TReportAnswerForm::TReportAnswerForm(const std::string& answer, QWidget* parent) : QDialog(parent) {
  setObjectName("WebBrowserForm");
  setWindowTitle("Web Browser");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FBrowser = new TOfflineBrowser(this);
  FBrowser->setObjectName("browser");
  // With open-links off, a click only emits anchorClicked, and the page stays as it is.
  FBrowser->setOpenLinks(false);
  connect(FBrowser, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https" || scheme == "mailto") ShellOpen(url.toString().toStdString());
  });
  FBrowser->setHtml(QString::fromStdString(AnswerHtml(answer)));
  layout->addWidget(FBrowser);
  resize(640, 480);
}

}  // namespace corvina
