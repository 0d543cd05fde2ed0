#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Outputer.h"
#include "ui/wizard/logic/DataConvertController.h"

namespace corvina {

class TBatchOutputer;
class TConvertSessionExecutor;
class TDBObjectFactory;
class TOutputMemo;
class TProgressBatchOutputer;
class TProgressConvertOutputer;
class TSessionExecutor;

// Which buttons of the convert page are enabled.
struct TRunButtons {
  bool Back = true;
  bool Stop = false;
  bool Close = true;
  bool SaveSession = true;
  bool View = false;
  bool operator==(const TRunButtons&) const = default;
};

enum class TRunPhase : std::uint8_t { Idle, Running, Stopping };
// Idle: "Stop" off, the rest on ("View" only once a run has ended). Running: only "Stop".
// Stopping: "Stop" off at once and "Close" on, while the run winds down.
TRunButtons RunButtonsFor(TRunPhase phase, bool runEnded);

constexpr const char* kConvertingText = "Converting...";
constexpr const char* kStopTitle = "CorvinaConvert Stop";
constexpr const char* kFilesUnitWord = "files";
// The status of a page that refuses to close during a run.
constexpr const char* kPressStopFirstText = "An import is running: press \"Stop\" first.";

// What "View" shows after a run: the SQL file written instead of loading, or the table's rows.
struct TRunResultView {
  std::string SqlFile;  // set: the file viewer
  std::string Statement;
  TDBObjectFactory* Factory = nullptr;  // borrowed; the SQL window runs Statement on it
};

// The convert page as its controller drives it; the desktop program's page implements it.
class TConvertPage {
 public:
  virtual ~TConvertPage() = default;
  virtual std::unique_ptr<TProgressMonitor> NewMonitor() = 0;
  virtual TOutputMemo* Memo() = 0;
  // The folder page's item bar; nullptr on the one-file page.
  virtual std::unique_ptr<TProgressMonitor> NewBatchMonitor() { return nullptr; }
  virtual void SetRunButtons(const TRunButtons& buttons) = 0;
  // An empty title restores the application's own.
  virtual void SetAppTitle(const std::string& title) = 0;
  virtual void ShowResult(const TRunResultView& view) = 0;

  std::function<void()> OnStop;
  std::function<void()> OnView;
  std::function<void()> OnSaveSession;
  std::function<bool()> OnCloseQuery;
};

// The progress bar, the three labels and the memo (found through the page).
class TOutputUIPackage : public TUIPackage {
 public:
  std::string ClassName() const override { return "TOutputUIPackage"; }
  void Attach(TObject* page) override;
  TConvertPage* Page() const { return FPage; }

 private:
  TConvertPage* FPage = nullptr;  // borrowed
};

// The folder page's item bar and its labels.
class TProgressBatchOutputUIPackage final : public TOutputUIPackage {
 public:
  std::string ClassName() const override { return "TProgressBatchOutputUIPackage"; }
};

class TConvertExecuteUIPackage : public TPartUIPackage {
 public:
  std::string ClassName() const override { return "TConvertExecuteUIPackage"; }
  void Attach(TObject* page) override;
  TOutputUIPackage& Output() { return FOutput; }
  // Raises the package's error when the page is not a convert page.
  TConvertPage& Page() const;
  virtual TProgressBatchOutputUIPackage* BatchOutput() { return nullptr; }

 private:
  TOutputUIPackage FOutput;
  std::string FPageName;
};

class TNItemConvertExecuteUIPackage final : public TConvertExecuteUIPackage {
 public:
  std::string ClassName() const override { return "TNItemConvertExecuteUIPackage"; }
  void Attach(TObject* page) override;
  TProgressBatchOutputUIPackage* BatchOutput() override { return &FBatchOutput; }

 private:
  TProgressBatchOutputUIPackage FBatchOutput;
};

// Runs the session from the convert page: button states, the outputer, Stop and View. The
// executor and outputers live as long as the controller, so a second run reuses them.
class TConvertSessionExecuteController : public TDataConvertController {
 public:
  TConvertSessionExecuteController();
  ~TConvertSessionExecuteController() override;
  std::string ClassName() const override { return "TConvertSessionExecuteController"; }

  void CreateParts(TWizardObjectFactory& factory) override;
  void SetSession(TConvertSession* session) override { FSession = session; }

  void BeginRun();
  // False when the connection check failed: the page stays idle with the error shown.
  bool Execute();
  void EndRun();
  void Stop();
  void View();

  TConvertSessionExecutor& Executor() const;
  TProgressConvertOutputer* Outputer() const { return FOutputer.get(); }
  bool HasRun() const { return FRunEnded; }

 protected:
  void InitUI() override;
  virtual void InitBatchOutput(TConvertExecuteUIPackage& package) { (void)package; }
  TConvertPage& Page() const;

 private:
  bool EnsureConnected();
  void ShowButtons(TRunPhase phase);

  TConvertSession* FSession = nullptr;  // borrowed
  std::unique_ptr<TSessionExecutor> FExecutor;
  std::unique_ptr<TProgressConvertOutputer> FOutputer;
  bool FRunEnded = false;
};

class TNItemConvertSessionExecuteController final : public TConvertSessionExecuteController {
 public:
  TNItemConvertSessionExecuteController();
  ~TNItemConvertSessionExecuteController() override;
  std::string ClassName() const override { return "TNItemConvertSessionExecuteController"; }
  TProgressBatchOutputer* BatchOutputer() const { return FBatchOutputer.get(); }

 protected:
  void InitBatchOutput(TConvertExecuteUIPackage& package) override;

 private:
  std::unique_ptr<TProgressBatchOutputer> FBatchOutputer;
};

// Registers the classes above by the names the session object factory uses.
void RegisterConvertExecuteClasses();

}  // namespace corvina
