/*
 * Provides two read-only viewer dialogs: a plain text box for a single value, and a file viewer
 * that shows a file with line numbers and syntax colouring chosen by the file's extension.
 * LexerFor maps the extension to a lexer. LoadFile reads the file, sets the caption to the path,
 * attaches any lexer it finds and then shows the text.
 */
#include "ui/sql/TextViewerForm.h"

#include <Qsci/qscilexerbash.h>
#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <filesystem>

#include "base/TextUtil.h"
#include "platform/ScriptFile.h"

namespace corvina {

namespace {

// The extension is lower-cased before matching, so "A.XML" gets the XML lexer. JSON uses the
// JavaScript lexer. Any other extension, or none, returns nullptr and the text stays uncoloured.
// The lexer is parented to the editor, which then owns it.
QsciLexer* LexerFor(const std::string& path, QObject* parent) {
  const std::string ext = LowerAscii(std::filesystem::path(path).extension().string());
  if (ext == ".xml") return new QsciLexerXML(parent);
  if (ext == ".json") return new QsciLexerJavaScript(parent);
  if (ext == ".sql") return new QsciLexerSQL(parent);
  if (ext == ".ini") return new QsciLexerProperties(parent);
  if (ext == ".bat") return new QsciLexerBatch(parent);
  if (ext == ".sh") return new QsciLexerBash(parent);
  return nullptr;
}

}  // namespace

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TextViewerForm");
  setWindowTitle("Text");
  FMemo = new QPlainTextEdit(this);
  FMemo->setObjectName("memText");
  FMemo->setReadOnly(true);
  // Lines are never wrapped, so long values scroll sideways instead.
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FMemo);
  resize(560, 380);
}

void TTextViewerForm::SetText(const QString& text) { FMemo->setPlainText(text); }

TFileViewerForm::TFileViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("FileViewerForm");
  setWindowTitle("File");
  setModal(true);
  FEditor = new QsciScintilla(this);
  FEditor->setObjectName("edtFile");
  FEditor->setReadOnly(true);
  FEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FEditor->setMarginLineNumbers(0, true);
  // The sample text "00000" sizes the line-number margin for five digits.
  FEditor->setMarginWidth(0, "00000");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FEditor);
  resize(760, 520);
}

void TFileViewerForm::LoadFile(const std::string& path) {
  // The file is read before anything on the window changes, so a read that raises leaves the
  // caption and text as they were.
  const std::string text = ReadScriptFile(path);
  setWindowTitle(QString::fromStdString(path));
  if (QsciLexer* lexer = LexerFor(path, FEditor)) {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Once a lexer is set, its fonts replace the editor's own, so both its default font and its
    // style font are set to the system fixed-pitch font.
    lexer->setDefaultFont(fixed);
    lexer->setFont(fixed);
    FEditor->setLexer(lexer);
  }
  FEditor->setText(QString::fromStdString(text));
}

}  // namespace corvina
