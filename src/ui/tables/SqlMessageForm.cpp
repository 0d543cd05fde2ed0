/*
 * Builds the modal window that reports a table create: a bold message line, an error line hidden
 * until there is an error, a read-only SQL viewer and a Close button. SetResult fills these from a
 * success flag, the statements and an error text. ShowResult does the same and then blocks in exec
 * until Close.
 */
#include "ui/tables/SqlMessageForm.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/tables/logic/CreateTableRules.h"

namespace corvina {

QsciScintilla* NewSqlViewer(QWidget* parent) {
  auto* editor = new QsciScintilla(parent);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The lexer is parented to the editor, so it is deleted along with it. The fixed font is set on
  // the lexer's default, on its styles and on the editor, so coloured text keeps fixed pitch.
  auto* lexer = new QsciLexerSQL(editor);
  lexer->setHashComments(true);
  lexer->setQuotedIdentifiers(true);
  lexer->setBackslashEscapes(true);
  lexer->setDefaultFont(fixed);
  lexer->setFont(fixed);
  editor->setLexer(lexer);
  editor->setFont(fixed);
  editor->setReadOnly(true);
  // Long statements scroll sideways instead of wrapping.
  editor->setWrapMode(QsciScintilla::WrapNone);
  return editor;
}

TSqlMessageForm::TSqlMessageForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SqlMessageForm");
  setWindowTitle("Sql Message");
  setModal(true);
  FMessage = new QLabel(this);
  FMessage->setObjectName("lblMessage");
  FMessage->setStyleSheet("color: black;");
  QFont bold = FMessage->font();
  bold.setBold(true);
  FMessage->setFont(bold);
  FError = new QLabel(this);
  FError->setObjectName("lblError");
  FError->setWordWrap(true);
  FError->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FError->setVisible(false);
  FEditor = NewSqlViewer(this);
  FEditor->setObjectName("edtSql");
  FClose = new QPushButton("Close", this);
  FClose->setObjectName("btnClose");
  FClose->setDefault(true);
  connect(FClose, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FMessage);
  layout->addWidget(FError);
  layout->addWidget(FEditor, 1);
  layout->addLayout(buttons);
  resize(640, 360);
}

void TSqlMessageForm::SetResult(bool created, const std::string& statements, const std::string& error) {
  FMessage->setText(created ? TCreateTableRules::kTableCreated : TCreateTableRules::kTableCreateFailed);
  FError->setText(QString::fromStdString(error));
  FError->setVisible(!error.empty());
  QString text = QString::fromStdString(statements);
  // For example, "A;\r\nB;" becomes "A;\nB;".
  text.replace("\r\n", "\n");
  // Scintilla refuses text changes while read-only, so the flag is lifted only around setText.
  FEditor->setReadOnly(false);
  FEditor->setText(text);
  FEditor->setReadOnly(true);
}

void TSqlMessageForm::ShowResult(bool created, const std::string& statements, const std::string& error) {
  SetResult(created, statements, error);
  exec();
}

}  // namespace corvina
