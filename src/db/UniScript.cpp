/*
 * Splits a script into statements and runs them one by one on a borrowed connection.
 * TScriptSplitter scans the text once. It skips strings and comments whole, as SqlTokenLengthAt
 * measures them, and follows DELIMITER lines. Each statement keeps the line of its first
 * significant character. Execute substitutes macros when OnMacro is set, splits the text, and
 * passes each statement to RunStatement. OnError chooses per failure whether to raise, stop or go
 * on, and with KeepDataSet the last statement may stay open as a stream.
 */
#include "db/UniScript.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/TextUtil.h"
#include "db/SqlLexer.h"
#include "db/SqlMacros.h"
#include "db/UniConnection.h"
#include "db/UniResultStream.h"

namespace corvina {

namespace {

// "/*!" and MariaDB's "/*M!" are run by the server; other comments are not.
bool IsExecutableComment(std::string_view comment) { return comment.starts_with("/*!") || comment.starts_with("/*M!"); }

class TScriptSplitter {
 public:
  explicit TScriptSplitter(std::string_view script) : FScript(script) {}

  std::vector<TSqlStatement> Split() {
    while (FPos < FScript.size()) {
      // A DELIMITER line counts only before any significant text of the current statement and at
      // the start of a line.
      if (!FSignificant && AtLineStart() && TryDelimiterLine()) continue;
      if (const std::size_t token = SqlTokenLengthAt(FScript, FPos); token > 0) {
        const std::string_view text = FScript.substr(FPos, token);
        // Tokens opening with a quote, double quote or back quote are strings or names; any other
        // token is treated as a comment and counts only when executable.
        const bool comment = text[0] != '\'' && text[0] != '"' && text[0] != '`';
        if (!comment || IsExecutableComment(text)) MarkSignificant();
        Advance(token);
        continue;
      }
      // The delimiter is looked for only outside tokens, so a ";" inside a string never splits.
      if (FScript.substr(FPos).starts_with(FDelimiter)) {
        Finish(FPos);
        Advance(FDelimiter.size());
        FStart = FPos;
        continue;
      }
      if (!IsBlank(FScript[FPos])) MarkSignificant();
      Advance(1);
    }
    // Text after the last delimiter still becomes a statement.
    Finish(FScript.size());
    return std::move(FStatements);
  }

 private:
  bool AtLineStart() const {
    // True when only blanks lie between the previous newline and FPos, and FPos itself is not
    // blank.
    const std::size_t lineStart = FScript.rfind('\n', FPos == 0 ? 0 : FPos - 1);
    const std::size_t from = (lineStart == std::string_view::npos || FPos == 0) ? 0 : lineStart + 1;
    const std::string_view before = FScript.substr(from, FPos - from);
    return std::all_of(before.begin(), before.end(), IsBlank) && !IsBlank(FScript[FPos]);
  }

  // "DELIMITER x" on a line of its own sets the delimiter to the first word after it.
  bool TryDelimiterLine() {
    const std::string_view rest = FScript.substr(FPos);
    // "delimiter" has nine letters, so rest[9] must be blank; "DELIMITERS" or a bare "DELIMITER"
    // at the end of the text is not a delimiter line.
    if (!StartsWithTextAscii(rest, "delimiter") || rest.size() < 10 || !IsBlank(rest[9])) return false;
    const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
    const std::string_view argument = TrimView(rest.substr(9, lineEnd - 9));
    const std::size_t wordEnd = std::find_if(argument.begin(), argument.end(), IsBlank) - argument.begin();
    // "DELIMITER $$ x" sets "$$"; with no word the old delimiter stays, but the line is still
    // consumed.
    if (wordEnd > 0) FDelimiter = std::string(argument.substr(0, wordEnd));
    Advance(lineEnd);
    FStart = FPos;
    return true;
  }

  void MarkSignificant() {
    // The line number is taken at the first significant character, although Text still begins with
    // any leading comments from FStart.
    if (!FSignificant) FFirstLine = FLine;
    FSignificant = true;
  }

  void Advance(std::size_t n) {
    // Newlines are counted over exactly the skipped range, which keeps FLine in step.
    FLine += static_cast<int>(std::count(FScript.begin() + static_cast<std::ptrdiff_t>(FPos),
                                         FScript.begin() + static_cast<std::ptrdiff_t>(FPos + n), '\n'));
    FPos += n;
  }

  void Finish(std::size_t end) {
    if (FSignificant) FStatements.push_back({std::string(TrimView(FScript.substr(FStart, end - FStart))), FFirstLine});
    FSignificant = false;
  }

  std::string_view FScript;
  std::string FDelimiter = ";";
  std::size_t FPos = 0;
  std::size_t FStart = 0;
  int FLine = 1;
  int FFirstLine = 1;
  bool FSignificant = false;
  std::vector<TSqlStatement> FStatements;
};

}  // namespace

std::vector<TSqlStatement> SplitSqlScript(std::string_view script) { return TScriptSplitter(script).Split(); }

TUniScript::TUniScript(TUniConnection* connection) : FConnection(connection) {}

TUniScript::~TUniScript() = default;

std::unique_ptr<TUniResultStream> TUniScript::TakeDataSet() { return std::move(FDataSet); }

// False when the script has to stop quietly.
bool TUniScript::RunStatement(const TSqlStatement& statement, bool last) {
  std::uint64_t rows = 0;
  try {
    // Only the last statement under KeepDataSet goes through a stream; when it yields rows, it is
    // kept and AfterExecute is skipped.
    if (last && KeepDataSet) {
      auto stream = std::make_unique<TUniResultStream>();
      stream->Open(*FConnection, statement.Text);
      rows = stream->RowsAffected();
      if (stream->Active()) {
        FDataSet = std::move(stream);
        return true;
      }
    } else {
      rows = FConnection->ExecStatement(statement.Text, {});
    }
  } catch (const TDBError& e) {
    // Without a handler the error is raised. Abort returns false, so Execute stops; Continue
    // returns true. A failed statement never reaches AfterExecute.
    const TScriptErrorAction action = OnError ? OnError(e, statement) : TScriptErrorAction::Fail;
    if (action == TScriptErrorAction::Fail) throw;
    return action == TScriptErrorAction::Continue;
  }
  if (AfterExecute) AfterExecute(statement, rows);
  return true;
}

void TUniScript::Execute() {
  if (FConnection == nullptr) throw Error("The script has no connection");
  // An earlier data set would block the connection, so it is released before anything runs.
  FDataSet.reset();
  const std::string text = OnMacro ? SubstituteSqlMacros(FSQL, OnMacro) : FSQL;
  const std::vector<TSqlStatement> statements = SplitSqlScript(text);
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (!RunStatement(statements[i], i + 1 == statements.size())) return;
  }
}

}  // namespace corvina
