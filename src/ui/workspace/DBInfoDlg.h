#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QPlainTextEdit;

namespace corvina {

// "Database Information": the target database's type and server version, with "Copy".
class TDBInfoDlg final : public QDialog {
  Q_OBJECT

 public:
  // destInfo: "DB Type: ... " + line break + "Version: ...", empty while not connected.
  explicit TDBInfoDlg(std::function<std::string()> destInfo, QWidget* parent = nullptr);
  // Fills the memo again (done on every show).
  void Fill();
  void Copy();
  QPlainTextEdit* Memo() const { return FMemo; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::function<std::string()> FDestInfo;
  QPlainTextEdit* FMemo;
};

}  // namespace corvina
