/*
 * Keeps each task as user systemd units in FUnitFolder: a service holding the command and, as
 * X-Corvina- lines, the task record, plus a timer for calendar triggers, while startup and logon
 * triggers get only a service wanted by default.target. SaveTask writes the files and runs
 * "systemctl --user" to reload and enable them; Tasks reads the services back from the folder and
 * gets each unit's state and times from a single "show" call. Every operation derives the unit
 * name from the task name through UnitName.
 */
#include "ui/tasks/logic/SystemdTaskScheduler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "base/Errors.h"
#include "ui/tasks/logic/TaskCalendar.h"
#include "ui/tasks/logic/TaskRecord.h"

namespace corvina {

namespace {

constexpr const char* kPrefix = "corvina-task-";
constexpr const char* kKeyPrefix = "X-Corvina-";
// Longest unit name accepted, the ".service" suffix included.
constexpr std::size_t kMaxUnitName = 255;

// Specifiers and variables are written so that systemd leaves them as text.
std::string Literal(const std::string& text) {
  // "50%" becomes "50%%" and "$HOME" becomes "$$HOME".
  std::string out;
  for (const char c : text) {
    if (c == '%') {
      out += "%%";
    } else if (c == '$') {
      out += "$$";
    } else {
      out += c;
    }
  }
  return out;
}

// One ExecStart= word: double quotes, C escapes inside.
std::string ExecWord(const std::string& word) {
  // Literal runs first, then quotes and backslashes get a backslash and ';' becomes \x3b: a;b%
  // gives "a\x3bb%%".
  std::string out = "\"";
  for (const char c : Literal(word)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == ';') {
      out += "\\x3b";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool TimerKind(const TTrigger& trigger) {
  // Every kind except AtStartup and AtLogon gets a timer.
  return trigger.Kind != TTriggerKind::AtStartup && trigger.Kind != TTriggerKind::AtLogon;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // Checked after close, so a failed open, write or close all raise.
  if (!out) throw Error("Cannot write \"" + path.string() + "\".");
}

// `systemctl show` output: blocks of key=value separated by blank lines, by Id.
std::map<std::string, std::map<std::string, std::string>> ShowBlocks(const std::string& output) {
  std::map<std::string, std::map<std::string, std::string>> blocks;
  std::map<std::string, std::string> block;
  // The two extra newlines flush the last block even when the output lacks a trailing blank line.
  std::istringstream lines(output + "\n\n");
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      // Blocks without Id are dropped; a repeated Id keeps the later block.
      if (block.count("Id") != 0) blocks[block["Id"]] = block;
      block.clear();
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) block[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return blocks;
}

// "\x20" back to a blank, "-" back to "/".
std::string UnescapedUnitName(const std::string& text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned value = 0;
    // Inverts UnitName's escaping: "ab\x20c-d" becomes "ab c/d"; i += 3 plus the loop step skips
    // all four characters of an escape.
    if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() &&
        std::sscanf(text.c_str() + i + 2, "%2x", &value) == 1) {
      name += static_cast<char>(value);
      i += 3;
    } else {
      name += text[i] == '-' ? '/' : text[i];
    }
  }
  return name;
}

// systemd reports "n/a" or "0" for an unset time; both become empty.
std::string TimeValue(const std::string& text) { return text == "n/a" || text == "0" ? std::string() : text; }

TTaskStatus StatusOf(const TTaskItem& task, std::map<std::string, std::string>& service,
                     std::map<std::string, std::string>& timer) {
  // Order matters: a record without valid triggers wins, then a running service, then the load and
  // enable state of the timer, or of the service for startup and logon tasks.
  if (task.Status == TTaskStatus::NoValidTriggers) return task.Status;
  if (service["ActiveState"] == "activating" || service["ActiveState"] == "active") return TTaskStatus::Running;
  auto& main = TimerKind(task.Trigger) ? timer : service;
  // A unit absent from the show output has an empty block, so its LoadState is empty and the task
  // counts as not scheduled.
  if (main["LoadState"] != "loaded") return TTaskStatus::NotScheduled;
  if (main["UnitFileState"] == "disabled") return TTaskStatus::Disabled;
  if (service["Result"] == "signal" || service["Result"] == "core-dump") return TTaskStatus::Terminated;
  if (!TimerKind(task.Trigger)) return TTaskStatus::Ready;
  // A timer with no next run is NotScheduled if it never ran and NoMoreRuns if it did.
  if (task.NextRunTime.empty()) return task.LastRunTime.empty() ? TTaskStatus::NotScheduled : TTaskStatus::NoMoreRuns;
  return task.LastRunTime.empty() ? TTaskStatus::HasNotRun : TTaskStatus::Ready;
}

}  // namespace

std::string TSystemdTaskScheduler::DefaultUnitFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // HOME=/home/u with no XDG_CONFIG_HOME gives /home/u/.config/systemd/user.
  const std::string base = config != nullptr && *config != '\0' ? config : std::string(home ? home : "") + "/.config";
  return base + "/systemd/user";
}

std::string TSystemdTaskScheduler::UnitName(const std::string& taskName) {
  if (taskName.empty()) throw Error("Please enter a name for the task.");
  std::string name = kPrefix;
  for (const char c : taskName) {
    // A dot is kept only when part of the task name precedes it; '-' is hex-escaped, leaving '-'
    // free to stand for '/'.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
                       c == '_' || (c == '.' && name.size() > std::string(kPrefix).size());
    if (c == '/') {
      name += '-';
    } else if (plain) {
      name += c;
    } else {
      char hex[8];
      // A blank becomes \x20: "a b" gives "corvina-task-a\x20b".
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      name += hex;
    }
  }
  // Prefix (13) plus ".service" (8) leave 234 plain characters for the task name; 235 raises, and
  // each escaped character costs four.
  if (name.size() + std::string(".service").size() > kMaxUnitName) {
    throw Error("The task name \"" + taskName + "\" is too long for a systemd unit.");
  }
  return name;
}

std::string TSystemdTaskScheduler::ServiceText(const TTaskItem& task) {
  std::string text = "[Unit]\nDescription=" + Literal("Corvina task " + task.Name) + "\n\n[Service]\nType=oneshot\n";
  // Only an absolute working directory is written.
  if (!task.WorkingDirectory.empty() && task.WorkingDirectory.front() == '/') {
    text += "WorkingDirectory=" + Literal(task.WorkingDirectory) + "\n";
  }
  // A timer cannot count days or weeks from a start date: the service skips the other days.
  const std::string test = DateTest(task.Trigger, false);
  if (!test.empty()) text += "ExecCondition=/bin/sh -c " + ExecWord(test) + "\n";
  text += "ExecStart=" + ExecWord(task.Application);
  for (const std::string& word : TaskArguments(task)) text += " " + ExecWord(word);
  text += "\n";
  for (const auto& [key, value] : TaskRecordFields(task)) {
    // '=' may stay unescaped because TaskFromService splits each line at its first '='.
    text += kKeyPrefix + key + "=" + TildeEscaped(value, " /._-:,=@+") + "\n";
  }
  if (!TimerKind(task.Trigger)) text += "\n[Install]\nWantedBy=default.target\n";
  return text;
}

std::string TSystemdTaskScheduler::TimerText(const TTaskItem& task) {
  if (!TimerKind(task.Trigger)) return {};
  std::string text = "[Unit]\nDescription=" + Literal("Corvina task " + task.Name) + "\n\n[Timer]\n";
  for (const std::string& line : OnCalendarLines(task.Trigger)) text += "OnCalendar=" + line + "\n";
  // Persistent=true makes systemd catch up a calendar run missed while the timer was inactive.
  text += "Persistent=true\n\n[Install]\nWantedBy=timers.target\n";
  return text;
}

TTaskItem TSystemdTaskScheduler::TaskFromService(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::istringstream lines(text);
  const std::string prefix = kKeyPrefix;
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    fields.emplace_back(line.substr(prefix.size(), eq - prefix.size()), TildeUnescaped(line.substr(eq + 1)));
  }
  return TaskFromRecord(fields);
}

TCommandResult TSystemdTaskScheduler::Systemctl(std::vector<std::string> args, bool mustSucceed) {
  // Each call goes to the user's manager; with mustSucceed a non-zero exit raises with the full
  // command line.
  args.insert(args.begin(), {"systemctl", "--user"});
  TCommandResult result = FRunner.Run(args);
  if (mustSucceed && result.Status != 0) {
    std::string command;
    for (const std::string& a : args) command += (command.empty() ? "" : " ") + a;
    throw Error(command +
                " failed: " + (result.Error.empty() ? "exit " + std::to_string(result.Status) : result.Error));
  }
  return result;
}

std::vector<TTaskItem> TSystemdTaskScheduler::Tasks() {
  std::vector<TTaskItem> tasks;
  std::error_code ec;
  // The error_code overload makes a missing folder yield no tasks instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(FUnitFolder, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(kPrefix, 0) != 0 || entry.path().extension() != ".service") continue;
    TTaskItem task = TaskFromService(ReadFile(entry.path()));
    // A file edited by hand keeps its place in the list under its file name.
    if (task.Name.empty())
      task.Name = UnescapedUnitName(entry.path().stem().string().substr(std::string(kPrefix).size()));
    tasks.push_back(task);
  }
  std::sort(tasks.begin(), tasks.end(), [](const TTaskItem& a, const TTaskItem& b) { return a.Name < b.Name; });
  if (tasks.empty()) return tasks;
  // One call for every unit.
  std::vector<std::string> args = {"show",
                                   "--property=Id,LoadState,ActiveState,Result,UnitFileState,"
                                   "NextElapseUSecRealtime,LastTriggerUSec",
                                   "--"};
  std::vector<std::string> units;
  for (const TTaskItem& task : tasks) {
    const std::string unit = UnitName(task.Name);
    args.push_back(unit + ".service");
    if (TimerKind(task.Trigger)) args.push_back(unit + ".timer");
  }
  // A failed show does not raise; units it misses end up not scheduled.
  auto blocks = ShowBlocks(Systemctl(args, false).Output);
  for (TTaskItem& task : tasks) {
    const std::string unit = UnitName(task.Name);
    // operator[] gives an empty block for a missing unit, such as a startup task's timer, so its
    // times come out empty.
    auto& service = blocks[unit + ".service"];
    auto& timer = blocks[unit + ".timer"];
    task.NextRunTime = TimeValue(timer["NextElapseUSecRealtime"]);
    task.LastRunTime = TimeValue(timer["LastTriggerUSec"]);
    task.Status = StatusOf(task, service, timer);
  }
  return tasks;
}

void TSystemdTaskScheduler::SaveTask(const TTaskItem& task) {
  const std::string problem = TaskProblem(task);
  if (!problem.empty()) throw Error(problem);
  const std::string unit = UnitName(task.Name);
  const std::filesystem::path folder = FUnitFolder;
  std::filesystem::create_directories(folder);
  const std::filesystem::path timer = folder / (unit + ".timer");
  std::error_code ec;
  // Removing an existing task of that name first ensures a switch from a timer kind to startup
  // leaves no stale timer.
  if (std::filesystem::exists(folder / (unit + ".service"), ec)) DeleteTask(task.Name);
  WriteFile(folder / (unit + ".service"), ServiceText(task));
  if (TimerKind(task.Trigger)) WriteFile(timer, TimerText(task));
  // Reload comes before enable so systemd sees the new files.
  Systemctl({"daemon-reload"});
  if (TimerKind(task.Trigger)) {
    // --now starts the timer at once; a startup or logon service is only enabled, not run.
    Systemctl({"enable", "--now", unit + ".timer"});
  } else {
    Systemctl({"enable", unit + ".service"});
  }
}

void TSystemdTaskScheduler::DeleteTask(const std::string& name) {
  const std::string unit = UnitName(name);
  const std::filesystem::path folder = FUnitFolder;
  std::error_code ec;
  const bool hasTimer = std::filesystem::exists(folder / (unit + ".timer"), ec);
  // Failure is ignored here so the files are still removed, but the final reload must succeed.
  Systemctl({"disable", "--now", hasTimer ? unit + ".timer" : unit + ".service"}, false);
  std::filesystem::remove(folder / (unit + ".timer"), ec);
  std::filesystem::remove(folder / (unit + ".service"), ec);
  Systemctl({"daemon-reload"});
}

void TSystemdTaskScheduler::RunTask(const std::string& name) {
  // --no-block returns as soon as the start is queued.
  Systemctl({"start", "--no-block", UnitName(name) + ".service"});
}

}  // namespace corvina
