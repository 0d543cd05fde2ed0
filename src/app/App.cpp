/*
 * Implements the one application object of a process and the process-wide error state around it.
 * SetCommandLine has to run before construction, because the constructor takes the app name from
 * ExePath. Run chooses the command-line job when IsCommandLineRun says so, and turns any exception
 * that escapes it into exit status 1. Otherwise it starts the update-check hook, opens the error
 * memory log and the exception log file, runs the windowed program and closes the logs on every
 * way out. The memory log is mirrored in a file-level pointer, so HasErrors, ClearErrors and
 * ShowPendingErrors work without the instance.
 */
#include "app/App.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>

#include "base/Errors.h"
#include "base/Log.h"
#include "platform/LocaleSettings.h"
#include "platform/Paths.h"
#include "platform/RunActivity.h"
#include "platform/UserPrompt.h"

namespace corvina {

namespace {

struct TProcessArgs {
  std::string ExePath;
  std::vector<std::string> Args;
};

// These function-local statics are built on first use, so the arguments and hooks can be set
// before any application object exists.
TProcessArgs& ProcessArgs() {
  static TProcessArgs args;
  return args;
}

TApp::TErrorReporter& ErrorReporter() {
  static TApp::TErrorReporter reporter;
  return reporter;
}

std::function<void()>& UpdateCheckStarter() {
  static std::function<void()> starter;
  return starter;
}

// The error memory log of the windowed run; null outside it.
TMemoryLogAppender* GErrorMemoryLog = nullptr;

// Starts at TDataApp's default; TDataApp::InitSettings writes that default back at each Run.
std::int32_t GProgressStepCap = TDataApp::kProgressStepCap;

// Keeps the last PRETTY_NAME line, with one pair of surrounding double quotes removed, and adds
// the uname text in parentheses. For example, PRETTY_NAME="Distro 12" with Linux 6.1.0 x86_64
// gives "Distro 12 (Linux 6.1.0 x86_64)". A missing or unreadable os-release file leaves only the
// kernel text.
std::string OperatingSystemText() {
  std::string name;
  std::ifstream osRelease("/etc/os-release");
  for (std::string line; std::getline(osRelease, line);) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=".
    name = line.substr(12);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  }
  utsname system{};
  if (uname(&system) == 0) {
    const std::string kernel = std::string(system.sysname) + " " + system.release + " " + system.machine;
    name = name.empty() ? kernel : name + " (" + kernel + ")";
  }
  return name.empty() ? "Unknown operating system" : name;
}

}  // namespace

TApp* TApp::FInstance = nullptr;

TApp::TApp() : FAppName(AppNameOf(ExePath())) {}

TApp::~TApp() { CloseWindowedLogs(); }

std::unique_ptr<TApp>& TApp::OwnedInstance() {
  static std::unique_ptr<TApp> owned;
  return owned;
}

// Ownership is given up only when the pointer is the owned object; FInstance is not touched here.
void TApp::DestroyInstance(TApp* app) {
  auto& owned = OwnedInstance();
  if (owned.get() == app) owned.reset();
}

TApp& TApp::Instance() {
  if (FInstance == nullptr) throw Error("TApp not create.");
  return *FInstance;
}

void TApp::SetCommandLine(int argc, const char* const* argv) {
  auto& args = ProcessArgs();
  // An absent or null argv[0] gives an empty path, and so an empty app name.
  args.ExePath = (argc > 0 && argv[0] != nullptr) ? argv[0] : "";
  args.Args.clear();
  for (int i = 1; i < argc; ++i) args.Args.emplace_back(argv[i]);
}

const std::string& TApp::ExePath() { return ProcessArgs().ExePath; }

const std::vector<std::string>& TApp::CommandLineArgs() { return ProcessArgs().Args; }

std::string TApp::AppNameOf(const std::string& exePath) {
  const auto slash = exePath.find_last_of('/');
  std::string name = slash == std::string::npos ? exePath : exePath.substr(slash + 1);
  // Only the first lowercase ".exe" is removed: "tool.exe" gives "tool", and "a.exe.exe" gives
  // "a.exe".
  const auto exe = name.find(".exe");
  if (exe != std::string::npos) name.erase(exe, 4);
  return name;
}

void TApp::SetErrorReporter(TErrorReporter reporter) { ErrorReporter() = std::move(reporter); }

void TApp::SetUpdateCheckStarter(std::function<void()> starter) { UpdateCheckStarter() = std::move(starter); }

void TApp::ShowErrorReport(const std::string& text, bool fromDatabase) {
  if (ErrorReporter()) {
    ErrorReporter()(text, fromDatabase);
  } else {
    CurrentUserPrompt().ShowError(text);
  }
}

int TApp::Run() {
  TLog::GetGlobal().Debug("Start " + FAppName);
  InitSettings();
  // By default true when any argument follows the program path.
  if (IsCommandLineRun()) {
    try {
      return RunCommandLine();
    } catch (const Abort&) {
      return kExitFailed;
    } catch (const std::exception& e) {
      TLog::GetGlobal().Debug(e.what());
      // The job's own errors are in its log; one that escapes it must not vanish either.
      std::fprintf(stderr, "%s\n", e.what());
      return kExitFailed;
    }
  }
  if (UpdateCheckStarter()) UpdateCheckStarter()();
  // Set before the logs open, so that reporting a log failure below shows the report window.
  FIsWindowed = true;
  const std::string logFailure = OpenWindowedLogs();
  // The guard closes the logs however RunWindowed ends, exceptions included. The destructor's
  // second call does nothing, because each appender is reset once it is removed.
  struct TLogCloser {
    TApp& App;
    ~TLogCloser() { App.CloseWindowedLogs(); }
  } closer{*this};
  // Without its data folder the program still starts: the failure is reported like any error.
  if (!logFailure.empty()) OnUnhandledException(logFailure);
  return RunWindowed();
}

std::string TApp::OpenWindowedLogs() {
  // The memory log is registered before the file appender is tried, so errors are still collected
  // when exception.log cannot be opened; FExceptionLogAppender then stays null.
  FErrorMemoryLog = std::make_unique<TMemoryLogAppender>();
  FErrorMemoryLog->SetThresholdError();
  FErrorMemoryLog->SetCapacity(kErrorLogCapacity);
  TLog::GetGlobal().AddAppender(FErrorMemoryLog.get());
  GErrorMemoryLog = FErrorMemoryLog.get();
  try {
    FExceptionLogAppender = std::make_unique<TFileLogAppender>(TPaths::ExceptionLogFile());
  } catch (const std::exception& e) {
    return e.what();
  }
  FExceptionLogAppender->SetThresholdError();
  TLog::GetGlobal().AddAppender(FExceptionLogAppender.get());
  return {};
}

void TApp::CloseWindowedLogs() {
  // Each appender is removed from the global log before it is destroyed, so the log never keeps a
  // pointer to a freed appender.
  if (FExceptionLogAppender) {
    TLog::GetGlobal().RemoveAppender(FExceptionLogAppender.get());
    FExceptionLogAppender.reset();
  }
  if (FErrorMemoryLog) {
    TLog::GetGlobal().RemoveAppender(FErrorMemoryLog.get());
    // The global is cleared only when it still points at this instance's log.
    if (GErrorMemoryLog == FErrorMemoryLog.get()) GErrorMemoryLog = nullptr;
    FErrorMemoryLog.reset();
  }
}

std::string TApp::GetSystemInfo() const {
  const LocaleSettings& locale = LocaleSettings::Current();
  return OperatingSystemText() + "\r\n" + "System Language: " + locale.LanguageName + "\r\n" +
         "System Decimal Separator: " + std::string(1, locale.DecimalSeparator);
}

// The memory log is cleared after the report, so ShowPendingErrors does not show the same errors
// again.
void TApp::OnUnhandledException(const std::string& message, bool fromDatabase) {
  TLog::GetGlobal().Error(message);
  if (FIsWindowed) ShowErrorReport(message, fromDatabase);
  ClearErrors();
}

bool TApp::IsRunActive() { return TRunActivity::IsRunActive(); }

void TDataApp::InitSettings() { SetProgressStepCap(kProgressStepCap); }

std::int32_t ProgressStepCap() { return GProgressStepCap; }

void SetProgressStepCap(std::int32_t cap) { GProgressStepCap = cap; }

bool IsWindowedRun() { return TApp::HasInstance() && TApp::Instance().IsWindowed(); }

bool HasErrors() { return GErrorMemoryLog != nullptr && !GErrorMemoryLog->GetText().empty(); }

void ClearErrors() {
  if (GErrorMemoryLog != nullptr) GErrorMemoryLog->Clear();
}

// Shows the caller's text rather than the logged lines; the check only decides whether any error
// text was collected.
void ShowPendingErrors(const std::string& text) {
  if (!HasErrors()) return;
  TApp::ShowErrorReport(text);
  ClearErrors();
}

}  // namespace corvina
