#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/tasks/logic/TaskTypes.h"

namespace corvina {

struct TCommandResult {
  int Status = -1;  // exit status; -1 when it did not exit normally or could not start
  std::string Output;
  std::string Error;
};

// Runs systemctl and crontab: by name through PATH, so tests can put stand-ins first.
class TCommandRunner {
 public:
  virtual ~TCommandRunner() = default;
  virtual TCommandResult Run(const std::vector<std::string>& args, const std::string& input = {}) = 0;
};

class TProcessCommandRunner final : public TCommandRunner {
 public:
  TCommandResult Run(const std::vector<std::string>& args, const std::string& input = {}) override;
};

// The user's scheduled tasks of this program. Failures raise with a message for the user.
class TTaskScheduler {
 public:
  TTaskScheduler() = default;
  virtual ~TTaskScheduler() = default;
  TTaskScheduler(const TTaskScheduler&) = delete;
  TTaskScheduler& operator=(const TTaskScheduler&) = delete;

  virtual std::string TargetComputerName() const;
  // Read afresh, in name order.
  virtual std::vector<TTaskItem> Tasks() = 0;
  bool Exists(const std::string& name);
  // Creates or replaces the task of that name.
  virtual void SaveTask(const TTaskItem& task) = 0;
  virtual void DeleteTask(const std::string& name) = 0;
  virtual void RunTask(const std::string& name) = 0;
  // "systemd user units", "crontab" or "memory", for messages and notes.
  virtual std::string Kind() const = 0;
};

// For tests: tasks in memory, runs counted.
class TMemoryTaskScheduler final : public TTaskScheduler {
 public:
  std::vector<TTaskItem> Tasks() override;
  void SaveTask(const TTaskItem& task) override;
  void DeleteTask(const std::string& name) override;
  void RunTask(const std::string& name) override;
  std::string Kind() const override { return "memory"; }

  std::map<std::string, TTaskItem> Items;
  std::vector<std::string> Runs;
  std::vector<std::string> FailOn;  // names whose save or delete raises
};

// systemd user units where a user systemd answers, else the user's crontab.
std::unique_ptr<TTaskScheduler> MakeTaskScheduler(TCommandRunner& runner);

}  // namespace corvina
