#pragma once

#include <string>

#include "ui/tasks/logic/TaskScheduler.h"

namespace corvina {

// Tasks as lines of the user's crontab, each tagged "#corvina-task" with the wizard's fields;
// every other line is kept as it is.
class TCrontabTaskScheduler final : public TTaskScheduler {
 public:
  static constexpr const char* kTag = " #corvina-task ";

  explicit TCrontabTaskScheduler(TCommandRunner& runner) : FRunner(runner) {}

  // The sh command of a task (no cron escaping).
  static std::string Command(const TTaskItem& task);
  // The task's crontab lines; raises for "One time only", which crontab cannot do.
  static std::string CrontabLines(const TTaskItem& task);
  // The task a tagged line names; its name is empty for any other line.
  static TTaskItem TaskFromLine(const std::string& line);

  std::vector<TTaskItem> Tasks() override;
  void SaveTask(const TTaskItem& task) override;
  void DeleteTask(const std::string& name) override;
  void RunTask(const std::string& name) override;
  std::string Kind() const override { return "crontab"; }

 private:
  std::string ReadCrontab();
  void WriteCrontab(const std::string& text);
  // The crontab without the lines of the named task.
  std::string Without(const std::string& text, const std::string& name);

  TCommandRunner& FRunner;  // borrowed
};

}  // namespace corvina
