#pragma once

#include <string>
#include <vector>

namespace corvina {

// The first six trigger kinds; a user timer or a crontab line has none of the others.
enum class TTriggerKind { Once, Daily, Weekly, MonthlyDate, MonthlyDow, AtStartup, AtLogon };

// Weekdays Sunday 1 .. Saturday 64; months January 1 .. December 2048; which week 1..4, 5 last.
struct TTrigger {
  TTriggerKind Kind = TTriggerKind::Daily;
  int Year = 2026;
  int Month = 1;
  int Day = 1;
  int Hour = 9;
  int Minute = 0;
  int DaysInterval = 1;   // daily; above 1 counted from the begin date
  int RepeatMinutes = 0;  // daily every day: repeat within the day, 0 none
  int WeeksInterval = 1;  // weekly, counted from the begin date's week
  unsigned WeekdayMask = 0;
  int MonthDay = 1;      // monthly by date
  int WhichWeek = 1;     // monthly by day of week
  unsigned MonthMask = 0;
};

enum class TTaskStatus { Ready, Running, Disabled, HasNotRun, NoMoreRuns, NotScheduled, Terminated, NoValidTriggers };

struct TTaskItem {
  std::string Name;
  std::string Application;
  std::string Parameters;  // as typed
  std::string WorkingDirectory;
  std::string Comment;
  std::string Creator;
  bool AppendName = false;  // the application is this program: the name is one more argument
  TTrigger Trigger;
  // Filled by the scheduler when listing.
  TTaskStatus Status = TTaskStatus::HasNotRun;
  std::string NextRunTime;  // empty: "Never"
  std::string LastRunTime;
};

std::string TaskStatusText(TTaskStatus status);
// Our own English description of the trigger, ending in the repetition of a daily trigger.
std::string ScheduleText(const TTrigger& trigger);
// The arguments a run hands the application: the parameters split by command-line rules, and
// the task name when the application is this program.
std::vector<std::string> TaskArguments(const TTaskItem& task);
// Empty when the task may be saved, else why not (CR, LF and NUL are refused everywhere).
std::string TaskProblem(const TTaskItem& task);

}  // namespace corvina
