/*
 * Keeps scheduled tasks in the user's crontab, read with "crontab -l" and replaced with "crontab
 * -". A task becomes one line per cron time field, each ending in kTag and a record of the task's
 * fields that TaskFromLine parses back. Saving and deleting read the whole crontab, drop the
 * task's lines through Without and write the rest back, so untagged lines survive.
 */
#include "ui/tasks/logic/CrontabTaskScheduler.h"

#include <algorithm>
#include <sstream>

#include "base/Errors.h"
#include "ui/tasks/logic/BatchScript.h"
#include "ui/tasks/logic/TaskCalendar.h"
#include "ui/tasks/logic/TaskRecord.h"

namespace corvina {

namespace {

// ';' and '=' are absent because TaskFromLine splits the record on them.
constexpr const char* kKeep = " /._-:,@+";

// cron turns "%" into a line break.
std::string CronEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // "50%" becomes "50\%".
    if (c == '%') out += '\\';
    out += c;
  }
  return out;
}

std::string Record(const TTaskItem& task) {
  std::string record;
  for (const auto& [key, value] : TaskRecordFields(task)) {
    record += (record.empty() ? "" : ";") + key + "=" + TildeEscaped(value, kKeep);
  }
  return record;
}

}  // namespace

std::string TCrontabTaskScheduler::Command(const TTaskItem& task) {
  std::string command;
  // "&&" keeps the application from running when cd fails.
  if (!task.WorkingDirectory.empty()) command += "cd " + ShellQuoted(task.WorkingDirectory) + " && ";
  command += ShellQuoted(task.Application);
  for (const std::string& word : TaskArguments(task)) command += " " + ShellQuoted(word);
  return command;
}

std::string TCrontabTaskScheduler::CrontabLines(const TTaskItem& task) {
  const std::vector<std::string> fields = CronTimeFields(task.Trigger);
  if (fields.empty()) {
    throw Error("A crontab cannot run a task one time only. Please choose another schedule for \"" + task.Name +
                "\".");
  }
  // Day or week intervals cron cannot count are checked by a shell test that must pass before the
  // command runs.
  const std::string test = DateTest(task.Trigger, true);
  const std::string command = CronEscaped((test.empty() ? "" : test + " && ") + Command(task));
  std::string lines;
  // Each cron time field gets its own line with the full record; Tasks keeps only the first line
  // per name.
  for (const std::string& when : fields) lines += when + " " + command + kTag + Record(task) + "\n";
  return lines;
}

TTaskItem TCrontabTaskScheduler::TaskFromLine(const std::string& line) {
  // rfind takes the last tag, so tag-like text earlier in the command cannot cut the record short.
  const std::size_t tag = line.rfind(kTag);
  if (tag == std::string::npos) return {};
  std::vector<std::pair<std::string, std::string>> fields;
  std::istringstream parts(line.substr(tag + std::string(kTag).size()));
  for (std::string part; std::getline(parts, part, ';');) {
    const std::size_t eq = part.find('=');
    if (eq != std::string::npos) fields.emplace_back(part.substr(0, eq), TildeUnescaped(part.substr(eq + 1)));
  }
  TTaskItem task = TaskFromRecord(fields);
  // The crontab holds no run history, so a task never reported as run is shown as Ready.
  if (task.Status == TTaskStatus::HasNotRun) task.Status = TTaskStatus::Ready;
  return task;
}

std::string TCrontabTaskScheduler::ReadCrontab() {
  const TCommandResult result = FRunner.Run({"crontab", "-l"});
  if (result.Status == 0) return result.Output;
  // Exit 1 with "no crontab" means the user has none yet, which counts as empty.
  if (result.Status == 1 && result.Error.find("no crontab") != std::string::npos) return {};
  throw Error("crontab -l failed: " + (result.Error.empty() ? "exit " + std::to_string(result.Status) : result.Error));
}

void TCrontabTaskScheduler::WriteCrontab(const std::string& text) {
  const TCommandResult result = FRunner.Run({"crontab", "-"}, text);
  if (result.Status != 0) {
    throw Error("crontab - failed: " + (result.Error.empty() ? "exit " + std::to_string(result.Status) : result.Error));
  }
}

std::string TCrontabTaskScheduler::Without(const std::string& text, const std::string& name) {
  std::string kept;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Untagged lines have an empty name and are always kept; every tagged line of the name is
    // dropped.
    if (!TaskFromLine(line).Name.empty() && TaskFromLine(line).Name == name) continue;
    kept += line + "\n";
  }
  return kept;
}

std::vector<TTaskItem> TCrontabTaskScheduler::Tasks() {
  std::vector<TTaskItem> tasks;
  std::istringstream lines(ReadCrontab());
  for (std::string line; std::getline(lines, line);) {
    TTaskItem task = TaskFromLine(line);
    if (task.Name.empty()) continue;
    const bool seen =
        std::any_of(tasks.begin(), tasks.end(), [&](const TTaskItem& t) { return t.Name == task.Name; });
    if (!seen) tasks.push_back(task);
  }
  std::sort(tasks.begin(), tasks.end(), [](const TTaskItem& a, const TTaskItem& b) { return a.Name < b.Name; });
  return tasks;
}

void TCrontabTaskScheduler::SaveTask(const TTaskItem& task) {
  const std::string problem = TaskProblem(task);
  if (!problem.empty()) throw Error(problem);
  // Lines are built before the crontab is read, so a one-time task raises without touching it; the
  // task's old lines are replaced by new ones at the end.
  const std::string lines = CrontabLines(task);
  WriteCrontab(Without(ReadCrontab(), task.Name) + lines);
}

void TCrontabTaskScheduler::DeleteTask(const std::string& name) { WriteCrontab(Without(ReadCrontab(), name)); }

void TCrontabTaskScheduler::RunTask(const std::string& name) {
  for (const TTaskItem& task : Tasks()) {
    if (task.Name != name) continue;
    // Runs the command without the date test, detached with output discarded; the status only
    // shows that sh started it.
    const TCommandResult result = FRunner.Run({"sh", "-c", "(" + Command(task) + ") > /dev/null 2>&1 &"});
    if (result.Status != 0) throw Error("Cannot start the task \"" + name + "\".");
    return;
  }
  throw Error("There is no task \"" + name + "\".");
}

}  // namespace corvina
