#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QsciScintilla;

namespace corvina {

// "Text": a long field value, read-only, both scroll bars, modal.
class TTextViewerForm final : public QDialog {
  Q_OBJECT

 public:
  explicit TTextViewerForm(QWidget* parent = nullptr);
  void SetText(const QString& text);
  QPlainTextEdit* Memo() const { return FMemo; }

 private:
  QPlainTextEdit* FMemo;
};

// The file viewer: the whole file, fixed pitch, colouring by extension; the caption is the path.
class TFileViewerForm final : public QDialog {
  Q_OBJECT

 public:
  explicit TFileViewerForm(QWidget* parent = nullptr);
  // Loads the file (read as a SQL file is: marks, UTF-8, else the code page). Raises when it
  // cannot be read.
  void LoadFile(const std::string& path);
  QsciScintilla* Editor() const { return FEditor; }

 private:
  QsciScintilla* FEditor;
};

}  // namespace corvina
