#pragma once

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/DefinedValuesParser.h"
#include "model/ConvertSession.h"
#include "ui/sql/logic/SqlRunner.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QsciScintilla;

namespace corvina {

class TDBObjectFactory;
class TPanDBGrid;
class TResultModel;
class TTextViewerForm;

// The query tool: an SQL editor above a result grid or a message memo. It runs on a connection of
// its own (the logon's settings, the same tunnel), on a worker thread, so the window paints while
// a statement runs and a half-read result can be ended at once.
class TSqlForm final : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kSqlFilter = "Sql file (*.sql)|*.sql";
  static constexpr const char* kSqlFileList = "SqlFileList";

  explicit TSqlForm(QWidget* parent = nullptr);
  ~TSqlForm() override;

  // Binds the window to a connected database (no rows are fetched all at once).
  void Bind(TDBObjectFactory& factory);
  void SetSqlText(const std::string& text);
  void LoadSqlFile(const std::string& path);
  // The "Run" action. A run while another is under way is refused.
  void Run();
  // Outside the main window: a plain window centred on the screen, runs, then shown modally.
  void ShowAsModal();

  // State for the window's users and tests.
  bool Running() const;
  bool HasResult() const;
  QsciScintilla* Editor() const { return FEditor; }
  TPanDBGrid* Grid() const { return FGrid; }
  TResultModel* Model() const { return FModel; }
  QPlainTextEdit* Memo() const { return FMemo; }
  QString StatusText() const;
  bool MemoIsRed() const { return FMemoRed; }
  bool GridShown() const;
  TTextViewerForm* TextViewer() const { return FTextViewer; }
  QAction* RunAction() const { return FRunAction; }
  // The server's id of the window's own connection; 0 before the first run.
  std::uint64_t ConnectionId() const;

 signals:
  // A run (or a fetch of more rows) has ended.
  void RunFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildToolBar();
  void BuildPanels();
  void LoadClicked();
  void SaveClicked();
  void EnsureRunner();
  void StopRunner();
  std::string TextToRun() const;
  void AddMessage(const std::string& text, bool red);
  void ShowMessagePanel();
  void ShowGridPanel();
  void ShowLongValue(const QModelIndex& index);
  std::optional<std::string> PostEdit(std::int64_t row, int column, const std::optional<std::string>& value);
  double ElapsedSeconds() const;
  // Worker events, on the window's thread.
  void OnOpened(std::vector<TUniColumn> columns, std::int64_t recordCount);
  void OnRows(std::shared_ptr<const TRowChunk> chunk, bool eof);
  void OnAffected(std::uint64_t rows);
  void OnFailed(const std::string& message);
  void OnFinished();

  TDBObjectFactory* FFactory = nullptr;  // borrowed
  std::unique_ptr<TSqlRunner> FRunner;
  TDefinedValuesParser FDefinedValues;
  TRecentFileList FSqlMruList;
  bool FCounting = false;
  bool FRunActive = false;  // between Run and the end of its first step
  bool FFailed = false;
  std::int64_t FRecordCount = -1;
  std::uint64_t FTotal = 0;
  std::chrono::steady_clock::time_point FStart;

  QsciScintilla* FEditor = nullptr;
  QStackedWidget* FPanels = nullptr;
  TPanDBGrid* FGrid = nullptr;
  TResultModel* FModel = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  QLabel* FStatus = nullptr;
  QToolButton* FWrap = nullptr;
  QAction* FRunAction = nullptr;
  TTextViewerForm* FTextViewer = nullptr;
  bool FMemoRed = false;
};

}  // namespace corvina
