#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;
class QsciScintilla;

namespace corvina {

// A read-only SQL editor: MySQL colouring, fixed pitch.
QsciScintilla* NewSqlViewer(QWidget* parent);

// "Sql Message": the outcome of a create above the statements it ran, with "Close".
class TSqlMessageForm final : public QDialog {
  Q_OBJECT

 public:
  explicit TSqlMessageForm(QWidget* parent = nullptr);
  // Fills the window; error is the server's message of a failed create (empty on success).
  void SetResult(bool created, const std::string& statements, const std::string& error);
  // SetResult, then modal.
  void ShowResult(bool created, const std::string& statements, const std::string& error);

  QLabel* MessageLabel() const { return FMessage; }
  QLabel* ErrorLabel() const { return FError; }
  QsciScintilla* Editor() const { return FEditor; }
  QPushButton* CloseButton() const { return FClose; }

 private:
  QLabel* FMessage;
  QLabel* FError;
  QsciScintilla* FEditor;
  QPushButton* FClose;
};

}  // namespace corvina
