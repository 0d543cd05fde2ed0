/*
 * Runs a conversion from the wizard's last page and keeps the page's buttons in step with the run.
 * InitUI needs the execute package attached. It makes sure an executor exists, wires a progress
 * outputer to the page's monitor and memo, hooks the page's Stop and View and shows the idle
 * buttons. A run goes through BeginRun, Execute and EndRun. BeginRun clears old errors and marks a
 * run active, which stops wizard pages from closing. EndRun restores the idle buttons and the
 * title and ends the activity. The multi-item controller adds a batch outputer when the page
 * offers batch output.
 */
#include "ui/wizard/logic/ConvertExecute.h"

#include "base/Errors.h"
#include "base/Log.h"
#include "base/RttiUtil.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "model/ConvertOptions.h"
#include "model/ConvertSession.h"
#include "model/TableDestOptions.h"
#include "platform/RunActivity.h"
#include "run/SessionExecutor.h"
#include "ui/wizard/logic/ProgressOutputers.h"
#include "ui/wizard/logic/WizardFactory.h"

namespace corvina {

// Idle turns on every flag but the second, and the fifth only once a run has ended. Running turns
// on only the second, and Stopping only the third. A phase outside these three gives a
// value-initialised set.
TRunButtons RunButtonsFor(TRunPhase phase, bool runEnded) {
  switch (phase) {
    case TRunPhase::Idle:
      return {true, false, true, true, runEnded};
    case TRunPhase::Running:
      return {false, true, false, false, false};
    case TRunPhase::Stopping:
      return {false, false, true, false, false};
  }
  return {};
}

// ---- packages ----

void TOutputUIPackage::Attach(TObject* page) { FPage = dynamic_cast<TConvertPage*>(page); }

// The page's class name is kept for the error that Page raises.
void TConvertExecuteUIPackage::Attach(TObject* page) {
  FOutput.Attach(page);
  FPageName = page != nullptr ? page->ClassName() : std::string();
}

// Throws when the attached page is not a TConvertPage.
TConvertPage& TConvertExecuteUIPackage::Page() const {
  if (FOutput.Page() == nullptr) throw Error(ControlNotFoundText("memOutput", FPageName));
  return *FOutput.Page();
}

// The base attach comes first, then the batch output.
void TNItemConvertExecuteUIPackage::Attach(TObject* page) {
  TConvertExecuteUIPackage::Attach(page);
  FBatchOutput.Attach(page);
}

// ---- TConvertSessionExecuteController ----

TConvertSessionExecuteController::TConvertSessionExecuteController() = default;
TConvertSessionExecuteController::~TConvertSessionExecuteController() = default;

// The factory may give an executor of another type, and InitUI replaces it.
void TConvertSessionExecuteController::CreateParts(TWizardObjectFactory& factory) { FExecutor = factory.CreateExecutor(); }

// Valid only after InitUI has made FExecutor a TConvertSessionExecutor.
TConvertSessionExecutor& TConvertSessionExecuteController::Executor() const {
  return *dynamic_cast<TConvertSessionExecutor*>(FExecutor.get());
}

TConvertPage& TConvertSessionExecuteController::Page() const {
  return PackageAs<TConvertExecuteUIPackage>(Package(), "TPartUIPackage", "TConvertExecuteUIPackage").Page();
}

void TConvertSessionExecuteController::InitUI() {
  if (dynamic_cast<TConvertSessionExecutor*>(FExecutor.get()) == nullptr) {
    FExecutor = std::make_unique<TConvertSessionExecutor>();
  }
  auto& package = PackageAs<TConvertExecuteUIPackage>(Package(), "TPartUIPackage", "TConvertExecuteUIPackage");
  TConvertPage& page = package.Page();
  // The executor keeps a raw pointer to this outputer, which the controller owns.
  FOutputer = std::make_unique<TProgressConvertOutputer>(page.NewMonitor(), page.Memo());
  FExecutor->SetOutputer(FOutputer.get());
  InitBatchOutput(package);
  // The callbacks capture this, so the controller must outlive the page's callbacks.
  page.OnStop = [this] { Stop(); };
  page.OnView = [this] { View(); };
  ShowButtons(TRunPhase::Idle);
}

// FRunEnded stays false until the first EndRun.
void TConvertSessionExecuteController::ShowButtons(TRunPhase phase) { Page().SetRunButtons(RunButtonsFor(phase, FRunEnded)); }

void TConvertSessionExecuteController::BeginRun() {
  // Errors of earlier actions (a failed statement in a SQL window) are not this run's.
  ClearErrors();
  // While the run is active, TWizardDlg::closeEvent ignores every close.
  TRunActivity::BeginRun();
  ShowButtons(TRunPhase::Running);
}

void TConvertSessionExecuteController::EndRun() {
  FRunEnded = true;
  ShowButtons(TRunPhase::Idle);
  Page().SetAppTitle({});  // back from the stop's title
  // Ends the activity last, once the buttons and the title are restored.
  TRunActivity::EndRun();
}

// Only a table destination with a factory needs a logon. Any other destination counts as
// connected.
bool TConvertSessionExecuteController::EnsureConnected() {
  const TDestSetOptions& dest = FSession->DestSetOptions();
  const auto* table = dest.HasDestOptions() ? dynamic_cast<const TTableDestOptions*>(&dest.DestOptions()) : nullptr;
  if (table == nullptr || table->DestFactory() == nullptr) return true;
  return table->DestFactory()->Logon()->EnsureConnected();
}

// Needs a session and a prior InitUI. When the connection fails it returns false and nothing
// starts. The log file name is set before Reset.
bool TConvertSessionExecuteController::Execute() {
  if (FSession == nullptr) throw Error("TConvertSessionExecuteController: no session");
  if (!EnsureConnected()) return false;
  FOutputer->SetLogFileName(FSession->MiscOptions().LogFile);
  FOutputer->Reset();
  FOutputer->Monitor().SetProgressText(kConvertingText);
  FExecutor->SetSession(FSession);
  FExecutor->Execute();
  return true;
}

// The stopping buttons and title stay until EndRun restores them.
void TConvertSessionExecuteController::Stop() {
  ShowButtons(TRunPhase::Stopping);
  Page().SetAppTitle(kStopTitle);
  FExecutor->Stop();
}

// Only table destinations have a result to view. A SQL-file save shows the file. Otherwise the
// view selects everything from the schema-qualified table, and it does nothing without a factory
// or a dictionary.
void TConvertSessionExecuteController::View() {
  const TDestSetOptions& dest = FSession->DestSetOptions();
  const auto* table = dest.HasDestOptions() ? dynamic_cast<const TTableDestOptions*>(&dest.DestOptions()) : nullptr;
  if (table == nullptr) return;
  TRunResultView view;
  if (table->TableOptions().SaveToSql) {
    view.SqlFile = table->TableOptions().SaveToSqlFile;
  } else {
    view.Factory = table->DestFactory();
    if (view.Factory == nullptr || view.Factory->Dictionary() == nullptr) return;
    view.Statement = "select * from " + view.Factory->Dictionary()->Helper().QualifiedName(
                                            table->SchemaOptions().DestSchema, table->TableOptions().DestTable);
  }
  Page().ShowResult(view);
}

// ---- TNItemConvertSessionExecuteController ----

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController() = default;
TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController() = default;

// A batch outputer is created only when the package has batch output and the page supplies a
// monitor.
void TNItemConvertSessionExecuteController::InitBatchOutput(TConvertExecuteUIPackage& package) {
  TProgressBatchOutputUIPackage* batch = package.BatchOutput();
  std::unique_ptr<TProgressMonitor> monitor = batch != nullptr ? package.Page().NewBatchMonitor() : nullptr;
  if (monitor == nullptr) return;
  FBatchOutputer = std::make_unique<TProgressBatchOutputer>(std::move(monitor));
  Executor().SetBatchOutputer(FBatchOutputer.get());
}

// ---- registration ----

namespace {

// Registers T under the qualified form of the given class name.
template <class T>
void Register(const char* className) {
  TRttiUtil::RegisterClass<T>(TRttiUtil::QualifiedNameOfClass(className));
}

}  // namespace

// Makes the two controllers and the two UI packages known by name.
void RegisterConvertExecuteClasses() {
  Register<TConvertSessionExecuteController>("TConvertSessionExecuteController");
  Register<TNItemConvertSessionExecuteController>("TNItemConvertSessionExecuteController");
  Register<TConvertExecuteUIPackage>("TConvertExecuteUIPackage");
  Register<TNItemConvertExecuteUIPackage>("TNItemConvertExecuteUIPackage");
}

}  // namespace corvina
