#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvina {

class TFileLogAppender;
class TMemoryLogAppender;

// Exit statuses of the process.
constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;

// The application object: run-mode decision, the logs of the windowed run, the handler of
// unhandled errors and the system-information text. One per process (see TConvertApp).
class TApp {
 public:
  static constexpr std::int32_t kErrorLogCapacity = 1024;

  virtual ~TApp();
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  // Building the parts that need the finished object (virtual calls); run by CreateInstance.
  virtual void AfterConstruction() {}
  virtual bool IsCommandLineRun() const { return !CommandLineArgs().empty(); }
  virtual void InitSettings() {}
  // The singleton; raises "TApp not create." when there is none.
  static TApp& Instance();
  // Returns the exit status of the process.
  virtual int Run();
  // The command-line job; returns its exit status.
  virtual int RunCommandLine() { return kExitFailed; }
  // The windowed program; returns its exit status.
  virtual int RunWindowed() = 0;
  virtual std::string GetSystemInfo() const;

  // Logs the message at error level; in the windowed run shows the error report; then clears the
  // error memory log. The desktop program installs this as its application-wide handler;
  // fromDatabase tells an error of the database layer (the report names it "Database Error").
  void OnUnhandledException(const std::string& message, bool fromDatabase = false);

  bool IsWindowed() const { return FIsWindowed; }
  // An import runs on the main thread (TRunActivity): a modal window asked for meanwhile by a
  // queued or timer event is held until the run ends.
  static bool IsRunActive();
  const std::string& AppName() const { return FAppName; }

  static bool HasInstance() { return FInstance != nullptr; }

  // The process's arguments, set by the program's main before the application object is built.
  static void SetCommandLine(int argc, const char* const* argv);
  static const std::string& ExePath();
  static const std::vector<std::string>& CommandLineArgs();
  // The executable's file name without folder, the first ".exe" removed ("X.EXE" stays).
  static std::string AppNameOf(const std::string& exePath);

  // Hooks of the desktop program: the error report dialog and the background update check.
  // Without them an error report goes to the user prompt and no update check runs.
  using TErrorReporter = std::function<void(const std::string& text, bool fromDatabase)>;
  static void SetErrorReporter(TErrorReporter reporter);
  static void SetUpdateCheckStarter(std::function<void()> starter);
  static void ShowErrorReport(const std::string& text, bool fromDatabase = false);

 protected:
  TApp();
  static void SetInstance(TApp* app) { FInstance = app; }

  // The singleton owned by the process: built by an Instance accessor, destroyed after its run.
  template <class T>
  static T& CreateInstance() {
    auto app = std::make_unique<T>();
    app->AfterConstruction();
    T& ref = *app;
    OwnedInstance() = std::move(app);
    return ref;
  }
  static void DestroyInstance(TApp* app);

 private:
  static std::unique_ptr<TApp>& OwnedInstance();
  // Returns why "exception.log" cannot be written, empty when it can.
  std::string OpenWindowedLogs();
  void CloseWindowedLogs();

  static TApp* FInstance;

  bool FIsWindowed = false;
  std::unique_ptr<TFileLogAppender> FExceptionLogAppender;
  std::unique_ptr<TMemoryLogAppender> FErrorMemoryLog;
  std::string FAppName;
};

// Adds the process-wide default of the progress step cap.
class TDataApp : public TApp {
 public:
  static constexpr std::int32_t kProgressStepCap = 1000;
  void InitSettings() override;
};

// The cap of the progress display's step (set by the application).
std::int32_t ProgressStepCap();
void SetProgressStepCap(std::int32_t cap);

// True when the application object exists and runs the windowed program.
bool IsWindowedRun();
// When errors were logged during the windowed run, shows the error report with the text once
// and clears the error memory log.
void ShowPendingErrors(const std::string& text);

}  // namespace corvina
