#pragma once

#include <string>

#include "ui/tasks/logic/TaskScheduler.h"

namespace corvina {

// Tasks as systemd user units: corvina-task-<escaped name>.service (and .timer) in the unit
// folder, driven by `systemctl --user`. Start-up and logon tasks are services wanted by
// default.target; without lingering they run only while the user has a session.
class TSystemdTaskScheduler final : public TTaskScheduler {
 public:
  TSystemdTaskScheduler(TCommandRunner& runner, std::string unitFolder)
      : FRunner(runner), FUnitFolder(std::move(unitFolder)) {}

  // $XDG_CONFIG_HOME/systemd/user, ~/.config/systemd/user without it.
  static std::string DefaultUnitFolder();
  // "corvina-task-" + the name escaped as systemd escapes names; raises when systemd cannot use it.
  static std::string UnitName(const std::string& taskName);
  static std::string ServiceText(const TTaskItem& task);
  // Empty for the start-up and logon kinds.
  static std::string TimerText(const TTaskItem& task);
  // The task from the X-Corvina-… keys of a service file, as far as they go.
  static TTaskItem TaskFromService(const std::string& text);

  std::vector<TTaskItem> Tasks() override;
  void SaveTask(const TTaskItem& task) override;
  void DeleteTask(const std::string& name) override;
  void RunTask(const std::string& name) override;
  std::string Kind() const override { return "systemd user units"; }

 private:
  TCommandResult Systemctl(std::vector<std::string> args, bool mustSucceed = true);

  TCommandRunner& FRunner;  // borrowed
  std::string FUnitFolder;
};

}  // namespace corvina
