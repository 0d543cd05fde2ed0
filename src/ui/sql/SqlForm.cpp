/*
 * Builds the SQL window (editor, vertical toolbar, a stacked memo and result grid, status label)
 * and drives runs through a TSqlRunner that it creates on demand on a second connection of the
 * bound logon. Run fills in defined values and macro prompts, decides whether to count rows, and
 * starts the runner. The runner's events are queued back onto the window's thread: OnOpened resets
 * the model with an edit target, OnRows appends chunks, OnAffected and OnFailed write to the memo,
 * and OnFinished chooses the panel. FRunActive spans from Run to OnFinished, and grid edits go
 * back to the database through PostEdit on the factory's connection.
 */
#include "ui/sql/SqlForm.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "base/CmdLineParams.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqlMacros.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "platform/ScriptFile.h"
#include "platform/UserPrompt.h"
#include "ui/sql/PanDBGrid.h"
#include "ui/sql/ResultModel.h"
#include "ui/sql/TextViewerForm.h"
#include "ui/sql/logic/SqlRunRules.h"
#include "ui/workspace/logic/FileChooser.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

QFont FixedFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// MySQL's dialect: hash comments, back-quoted names, backslash escapes.
QsciLexerSQL* MySqlLexer(QObject* parent) {
  // The lexer's parent is the object passed in, so it is deleted together with the editor.
  auto* lexer = new QsciLexerSQL(parent);
  lexer->setHashComments(true);
  lexer->setQuotedIdentifiers(true);
  lexer->setBackslashEscapes(true);
  // Both the default font and the style font are set, so every lexer style draws fixed-pitch.
  lexer->setDefaultFont(FixedFont());
  lexer->setFont(FixedFont());
  return lexer;
}

}  // namespace

// Panels are built before the toolbar because BuildToolBar inserts into the layout that
// BuildPanels installs. WA_DeleteOnClose deletes the form on close, which ends ShowAsModal's loop.
TSqlForm::TSqlForm(QWidget* parent) : QWidget(parent) {
  setObjectName("SqlForm");
  setAttribute(Qt::WA_DeleteOnClose);
  FSqlMruList.SetListName(kSqlFileList);
  BuildPanels();
  BuildToolBar();
  FTextViewer = new TTextViewerForm(this);
}

// Cancels any run still going before the runner and the widgets are destroyed.
TSqlForm::~TSqlForm() { StopRunner(); }

void TSqlForm::BuildToolBar() {
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar");
  bar->setOrientation(Qt::Vertical);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  const auto add = [&](const char* name, const QString& caption, const QString& hint, QStyle::StandardPixmap icon) {
    QAction* action = bar->addAction(style()->standardIcon(icon), caption);
    action->setObjectName(name);
    action->setToolTip(hint);
    return action;
  };
  QAction* load = add("tbLoad", "", "Open Sql File", QStyle::SP_DialogOpenButton);
  QAction* save = add("tbSave", "", "Save Sql", QStyle::SP_DialogSaveButton);
  QAction* clear = add("tbClear", "Clear", "Clear Text", QStyle::SP_DialogResetButton);
  FRunAction = add("tbRun", "Run", "Execute", QStyle::SP_MediaPlay);
  // F8 and F5 both run. The action is also added to the window, so the shortcuts work while any
  // child, such as the editor or the grid, has focus.
  FRunAction->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  FRunAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(FRunAction);
  FWrap = new QToolButton(bar);
  FWrap->setObjectName("btnWrap");
  FWrap->setCheckable(true);
  FWrap->setToolTip("Word Wrap");
  FWrap->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  bar->addWidget(FWrap);
  connect(load, &QAction::triggered, this, [this] { Guarded([this] { LoadClicked(); }); });
  connect(save, &QAction::triggered, this, [this] { Guarded([this] { SaveClicked(); }); });
  connect(clear, &QAction::triggered, this, [this] { FEditor->clear(); });
  connect(FRunAction, &QAction::triggered, this, [this] { Guarded([this] { Run(); }); });
  connect(FWrap, &QToolButton::toggled, this,
          [this](bool on) { FEditor->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone); });
  // The toolbar goes first, on the left of the horizontal layout made in BuildPanels; the cast
  // depends on that layout being a QHBoxLayout.
  static_cast<QHBoxLayout*>(layout())->insertWidget(0, bar);
}

void TSqlForm::BuildPanels() {
  FEditor = new QsciScintilla(this);
  FEditor->setObjectName("edtSql");
  FEditor->setUtf8(true);
  FEditor->setLexer(MySqlLexer(FEditor));
  FEditor->setFont(FixedFont());
  FEditor->setMarginLineNumbers(0, true);
  // Margin 0 shows line numbers and is as wide as four digits.
  FEditor->setMarginWidth(0, "0000");
  FEditor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction("Cut", FEditor, &QsciScintilla::cut);
    menu.addAction("Copy", FEditor, &QsciScintilla::copy);
    menu.addAction("Paste", FEditor, &QsciScintilla::paste);
    menu.addAction("Undo", FEditor, &QsciScintilla::undo);
    menu.addAction("Select All", FEditor, [this] { FEditor->selectAll(); });
    menu.exec(FEditor->mapToGlobal(at));
  });

  FModel = new TResultModel(this);
  // When there is no runner, or the runner does not take the request, the model's pending flag is
  // cleared at once so the view can ask again later.
  FModel->OnFetchMore = [this] {
    if (!FRunner || !FRunner->FetchMore()) FModel->SetFetching(false);
  };
  FModel->OnEdit = [this](std::int64_t row, int column, const std::optional<std::string>& value) {
    return PostEdit(row, column, value);
  };
  FGrid = new TPanDBGrid(this);
  FGrid->SetResultModel(FModel);
  FGrid->OnShowText = [this](const QModelIndex& index) { ShowLongValue(index); };
  FMemo = new QPlainTextEdit(this);
  FMemo->setObjectName("memMessage");
  FMemo->setReadOnly(true);
  // The memo is added first and the grid second; the panels are switched with setCurrentWidget.
  FPanels = new QStackedWidget(this);
  FPanels->addWidget(FMemo);
  FPanels->addWidget(FGrid);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(FEditor);
  splitter->addWidget(FPanels);
  // The result panel takes the extra height when the splitter grows.
  splitter->setStretchFactor(1, 1);
  FStatus = new QLabel(this);
  FStatus->setObjectName("StatusBar");
  FStatus->setFrameShape(QFrame::StyledPanel);
  auto* right = new QVBoxLayout;
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(splitter, 1);
  right->addWidget(FStatus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(right, 1);
}

void TSqlForm::Bind(TDBObjectFactory& factory) { FFactory = &factory; }

// The text passes through StripSelectBrackets before it reaches the editor.
void TSqlForm::SetSqlText(const std::string& text) {
  FEditor->setText(QString::fromStdString(TSqlRunRules::StripSelectBrackets(text)));
}

void TSqlForm::LoadSqlFile(const std::string& path) { FEditor->setText(QString::fromStdString(ReadScriptFile(path))); }

// Nothing happens without a file chooser or when the dialog is cancelled; only a loaded path goes
// into the recent-file list.
void TSqlForm::LoadClicked() {
  TFileChooser* chooser = CurrentFileChooser();
  if (chooser == nullptr) return;
  const auto path = chooser->OpenFile("Open Sql File", kSqlFilter, "sql");
  if (!path) return;
  LoadSqlFile(*path);
  FSqlMruList.Add(*path);
}

// An empty editor is not saved. The text is written as UTF-8 in binary mode. A failed open, short
// write or failed close throws Error, and then the path is not added to the recent list.
void TSqlForm::SaveClicked() {
  TFileChooser* chooser = CurrentFileChooser();
  if (chooser == nullptr || FEditor->text().isEmpty()) return;
  const auto path = chooser->SaveFile("Save Sql", kSqlFilter, "sql", "");
  if (!path) return;
  const QByteArray bytes = FEditor->text().toUtf8();
  FILE* file = std::fopen(path->c_str(), "wb");
  if (file == nullptr) throw Error("Cannot write SQL file \"" + *path + "\"");
  const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file) ==
                       static_cast<std::size_t>(bytes.size());
  if (std::fclose(file) != 0 || !written) throw Error("Cannot write SQL file \"" + *path + "\"");
  FSqlMruList.Add(*path);
  CurrentUserPrompt().ShowMessage("Sql File " + *path + "\" Saved");
}

// One runner is kept across runs and replaced only when it is missing or its connection is lost;
// the old one is stopped first. Throws Error when no factory or logon is bound, and Run turns that
// into a red memo line.
void TSqlForm::EnsureRunner() {
  if (FRunner && !FRunner->ConnectionLost()) return;
  StopRunner();
  if (FFactory == nullptr || FFactory->Logon() == nullptr) throw Error("The SQL window is not bound to a database");
  TSqlRunEvents events;
  // Each event is carried to the window's thread; events queued for a closed window are dropped.
  events.Opened = [this](const std::vector<TUniColumn>& columns, std::int64_t count) {
    QMetaObject::invokeMethod(
        this, [this, columns, count] { OnOpened(columns, count); }, Qt::QueuedConnection);
  };
  events.Rows = [this](std::shared_ptr<const TRowChunk> chunk, bool eof) {
    QMetaObject::invokeMethod(
        this, [this, chunk, eof] { OnRows(chunk, eof); }, Qt::QueuedConnection);
  };
  events.Affected = [this](std::uint64_t rows) {
    QMetaObject::invokeMethod(
        this, [this, rows] { OnAffected(rows); }, Qt::QueuedConnection);
  };
  events.QueryExecuted = [this](std::uint64_t rows) {
    QMetaObject::invokeMethod(
        this,
        [this, rows] {
          // An empty line from QueryExecutedLine writes nothing.
          if (const std::string line = TSqlRunRules::QueryExecutedLine(rows); !line.empty()) AddMessage(line, false);
        },
        Qt::QueuedConnection);
  };
  events.Failed = [this](const std::string& message) {
    QMetaObject::invokeMethod(
        this, [this, message] { OnFailed(message); }, Qt::QueuedConnection);
  };
  // Only clears FCounting, which changes the status text that OnFinished builds.
  events.CountingOff = [this] {
    QMetaObject::invokeMethod(
        this, [this] { FCounting = false; }, Qt::QueuedConnection);
  };
  events.Finished = [this] {
    QMetaObject::invokeMethod(
        this, [this] { OnFinished(); }, Qt::QueuedConnection);
  };
  // The runner gets its own connection from the logon, not the factory's connection, which
  // PostEdit uses.
  FRunner = std::make_unique<TSqlRunner>(FFactory->Logon()->NewSecondConnection(), std::move(events));
}

// Cancel gets the factory's connection, or null when the window is unbound; the runner is
// destroyed after Cancel returns.
void TSqlForm::StopRunner() {
  if (!FRunner) return;
  FRunner->Cancel(FFactory != nullptr ? FFactory->Connection() : nullptr);
  FRunner.reset();
}

// True from Run until OnFinished, and also while the runner is busy on its own, as during a fetch
// of more rows.
bool TSqlForm::Running() const { return FRunActive || (FRunner && FRunner->Busy()); }

std::uint64_t TSqlForm::ConnectionId() const { return FRunner ? FRunner->ConnectionId() : 0; }

// A result exists as soon as the model has columns, even with zero rows.
bool TSqlForm::HasResult() const { return FModel->columnCount() > 0; }

bool TSqlForm::GridShown() const { return FPanels->currentWidget() == FGrid; }

QString TSqlForm::StatusText() const { return FStatus->text(); }

// Only the selection runs when there is one; otherwise the whole text runs.
std::string TSqlForm::TextToRun() const {
  const QString text = FEditor->hasSelectedText() ? FEditor->selectedText() : FEditor->text();
  return text.toStdString();
}

// One red line turns the whole memo red until the next Run sets it back to black.
void TSqlForm::AddMessage(const std::string& text, bool red) {
  FMemo->appendPlainText(QString::fromStdString(text));
  if (red) {
    FMemoRed = true;
    FMemo->setStyleSheet("color: red;");
  }
}

void TSqlForm::ShowMessagePanel() { FPanels->setCurrentWidget(FMemo); }

void TSqlForm::ShowGridPanel() { FPanels->setCurrentWidget(FGrid); }

double TSqlForm::ElapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
}

void TSqlForm::Run() {
  // A fetch of more rows gives way (the half-read result is ended below); a run does not.
  if (FRunActive || (FRunner && FRunner->Running())) {
    FStatus->setText("A statement is still running.");
    return;
  }
  // Each run starts with an empty status, a memo that reads kExecuting, zero affected rows, no
  // failure and an unknown record count (-1).
  FStatus->clear();
  FMemo->clear();
  FMemo->setStyleSheet("color: black;");
  FMemoRed = false;
  FMemo->setPlainText(TSqlRunRules::kExecuting);
  FTotal = 0;
  FFailed = false;
  FRecordCount = -1;
  FStart = std::chrono::steady_clock::now();
  if (FFactory == nullptr) throw Error("The SQL window is not bound to a database");
  TDBDictionary* dictionary = FFactory->Dictionary();
  std::string text = TextToRun();
  // Counting is first decided on the text as typed. It is turned off below when the substituted
  // text is not a query or when KeepsCounting rejects it.
  FCounting = dictionary != nullptr && dictionary->IsSingleSelect(text);
  // The log gets the typed text with passwords masked, before defined values and macros are filled
  // in.
  TLog::GetGlobal().Info(MaskSqlPasswords(text));
  ShowMessagePanel();
  text = FDefinedValues.Apply(text);
  // Each macro asks the user for a value; a cancelled prompt puts in an empty string.
  text = SubstituteSqlMacros(text, [](const std::string& name) {
    bool ok = false;
    const std::string value = CurrentUserPrompt().AskText("Set Value", "Enter value for \"" + name + "\"", "", ok);
    return ok ? value : std::string();
  });
  const bool isQuery = TSqlRunRules::IsQuery(text);
  if (isQuery && !TSqlRunRules::KeepsCounting(text)) FCounting = false;
  if (!isQuery) FCounting = false;
  // A half-read result is ended first; it would block the connection.
  if (FRunner && FRunner->HasMoreRows()) FRunner->Cancel(FFactory->Connection());
  // The model is emptied before the runner is made, so a failed EnsureRunner leaves no stale rows
  // in the grid.
  FModel->Clear();
  try {
    // If the runner cannot be made, the run ends here with a red message. FRunActive stays false,
    // so no RunFinished follows.
    EnsureRunner();
  } catch (const Error& e) {
    AddMessage(e.what(), true);
    return;
  }
  std::string schema = dictionary != nullptr ? dictionary->CurrentSchema() : std::string();
  FEditor->viewport()->setCursor(Qt::WaitCursor);
  // Set just before the runner starts and cleared in OnFinished; this flag is what makes a second
  // Run refuse.
  FRunActive = true;
  FRunner->Run({std::move(text), isQuery, FCounting, std::move(schema), TSqlRunRules::kChunkRows});
}

// The result can be edited only when its first column names a source table. The primary-key fields
// of that table are read from the dictionary, and FindEditTarget matches them to the result
// columns. The model is reset even when no target is found.
void TSqlForm::OnOpened(std::vector<TUniColumn> columns, std::int64_t recordCount) {
  FRecordCount = recordCount;
  TGridEditTarget target;
  if (TDBDictionary* dictionary = FFactory->Dictionary();
      dictionary != nullptr && !columns.empty() && !columns.front().OrgTable.empty()) {
    std::vector<std::string> key;
    try {
      const TTableInfo info = dictionary->GetTableInfo(columns.front().Schema, columns.front().OrgTable);
      for (const std::string& field : info.Fields) {
        if (info.PrimaryKeyFlags.Value(field) == TTableInfo::kTrue) key.push_back(field);
      }
    } catch (const Error&) {
      key.clear();  // no catalogue rights: the result stays read-only
    }
    target = FindEditTarget(columns, key);
  }
  FModel->Reset(std::move(columns), std::move(target));
}

void TSqlForm::OnRows(std::shared_ptr<const TRowChunk> chunk, bool eof) {
  // Column widths are clipped only when a result's first rows arrive, so later chunks keep the
  // widths the user has set.
  const bool first = FModel->RowCount() == 0;
  FModel->AppendChunk(std::move(chunk), eof);
  if (first) FGrid->ClipColumnWidths();
}

void TSqlForm::OnAffected(std::uint64_t rows) {
  // A progress line is written when IsProgressPoint sees the running total pass a point between
  // the old and the new total.
  const std::uint64_t before = FTotal;
  FTotal += rows;
  if (TSqlRunRules::IsProgressPoint(before, FTotal)) AddMessage(TSqlRunRules::ProgressLine(FTotal), false);
}

// The pending fetch is cleared so the view can ask again. If rows are already shown, the grid
// stays and the message goes to the status label; otherwise the memo is shown.
void TSqlForm::OnFailed(const std::string& message) {
  FFailed = true;
  FModel->SetFetching(false);
  AddMessage(message, true);
  AddMessage("", true);
  if (!HasResult() || FModel->RowCount() == 0)
    ShowMessagePanel();
  else
    FStatus->setText(QString::fromStdString(message));
}

// A Finished with no run active ends a fetch of more rows: only RunFinished is emitted, and the
// panels and status are left as they are.
void TSqlForm::OnFinished() {
  if (!FRunActive) {
    emit RunFinished();
    return;
  }
  FRunActive = false;
  FEditor->viewport()->unsetCursor();
  // The first line, "Executing...", goes.
  QString text = FMemo->toPlainText();
  const qsizetype end = text.indexOf('\n');
  // With no newline the memo held only that line, so it becomes empty.
  text = end < 0 ? QString() : text.mid(end + 1);
  FMemo->setPlainText(text);
  // A result without a failure shows the grid and the timing status. No result and no failure
  // shows the memo with the script summary. A failure shows the grid only if it has rows;
  // otherwise the memo chosen in OnFailed stays.
  if (HasResult() && !FFailed) {
    ShowGridPanel();
    FStatus->setText(QString::fromStdString(TSqlRunRules::QueryStatus(FCounting, FRecordCount, ElapsedSeconds())));
  } else if (!FFailed) {
    FMemo->appendPlainText(QString::fromStdString(TSqlRunRules::ScriptSummary(FTotal, ElapsedSeconds())));
    ShowMessagePanel();
  } else if (HasResult() && FModel->RowCount() > 0) {
    ShowGridPanel();
  }
  emit RunFinished();
}

// Runs the UPDATE built by GridUpdateSql on the factory's connection. Parameter 0 is the new
// value, and the key column values follow in order from parameter 1. Returns nullopt on success.
// On Error the message goes red into the memo, the memo is shown and the text is returned, and
// setData then refuses the edit.
std::optional<std::string> TSqlForm::PostEdit(std::int64_t row, int column, const std::optional<std::string>& value) {
  const TGridEditTarget& target = FModel->EditTarget();
  const std::vector<TUniColumn>& columns = FModel->Columns();
  try {
    TUniConnection* connection = FFactory != nullptr ? FFactory->Connection() : nullptr;
    if (connection == nullptr || FFactory->Dictionary() == nullptr) throw Error("Not connected to the database");
    TUniQuery query(connection);
    query.SetSQL(GridUpdateSql(FFactory->Dictionary()->Helper(), target, columns, column));
    // A NULL value leaves parameter 0 unset, and a NULL key value below leaves its parameter unset
    // too.
    if (value) query.Param(0).SetAsString(*value);
    for (std::size_t i = 0; i < target.KeyColumns.size(); ++i) {
      // Key values come from Raw, so a key column edited earlier is matched by its edited value.
      const auto key = FModel->Raw(row, target.KeyColumns[i]);
      TUniParam& param = query.Param(static_cast<int>(i) + 1);
      if (key) param.SetAsString(*key);
    }
    query.Execute();
    // An UPDATE that changes no row becomes an Error, so the grid keeps the old value.
    if (query.RowsAffected() == 0) throw Error("The row was not found: another session changed or deleted it.");
    return std::nullopt;
  } catch (const Error& e) {
    AddMessage(e.what(), true);
    AddMessage("", true);
    ShowMessagePanel();
    return std::string(e.what());
  }
}

// Shows the full value, not the cut cell text: binary columns as complete hex, others as UTF-8.
// NULL leaves the viewer empty, and the viewer runs modally.
void TSqlForm::ShowLongValue(const QModelIndex& index) {
  const auto raw = FModel->Raw(index.row(), index.column());
  const TUniColumn& column = FModel->Columns()[static_cast<std::size_t>(index.column())];
  QString text;
  if (raw && column.Binary) text = QString::fromLatin1(HexText(*raw));
  if (raw && !column.Binary) text = QString::fromUtf8(raw->data(), static_cast<qsizetype>(raw->size()));
  FTextViewer->SetText(text);
  FTextViewer->exec();
}

// Detaches the form into its own application-modal window centred on the primary screen and starts
// the run while hidden. It then shows the form and blocks in a local event loop until the form is
// destroyed, which WA_DeleteOnClose makes happen on close.
void TSqlForm::ShowAsModal() {
  setParent(nullptr);
  setWindowFlags(Qt::Window);
  setWindowModality(Qt::ApplicationModal);
  resize(900, 600);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  hide();
  Run();
  show();
  QEventLoop loop;
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec();
}

// Closing stops the runner and empties the model before the widget is deleted.
void TSqlForm::closeEvent(QCloseEvent* event) {
  StopRunner();
  FModel->Clear();
  QWidget::closeEvent(event);
}

}  // namespace corvina
