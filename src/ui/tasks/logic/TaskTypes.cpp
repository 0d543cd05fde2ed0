/*
 * Produces the user-facing text for task statuses and triggers, the argument list a run passes,
 * and the check that decides whether a task may be saved. Weekday and month masks are named bit by
 * bit from the lowest bit, the numbering the calendar code uses.
 */
#include "ui/tasks/logic/TaskTypes.h"

#include <cstdio>

#include "base/CommandLineWords.h"

namespace corvina {

namespace {

constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kWhichWeek[] = {"first", "second", "third", "fourth", "last"};

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

std::string TimeText(const TTrigger& t) { return "At " + TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute); }

std::string DateText(const TTrigger& t) {
  return std::to_string(t.Year) + "-" + TwoDigits(t.Month) + "-" + TwoDigits(t.Day);
}

// Adds "s" only above 1: Plural(1, "day") is "1 day", Plural(3, "day") is "3 days".
std::string Plural(int n, const std::string& word) { return std::to_string(n) + " " + word + (n > 1 ? "s" : ""); }

template <std::size_t N>
std::string MaskText(unsigned mask, const char* const (&names)[N]) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) {
    // Bit i is named names[i], joined by ", "; bits at N and above are ignored and an empty mask
    // gives an empty string.
    if ((mask & (1u << i)) == 0) continue;
    text += (text.empty() ? "" : ", ") + std::string(names[i]);
  }
  return text;
}

// Building the set with length 3 keeps the NUL in it; a plain literal would stop there and search
// only for CR and LF.
bool HasLineBreakOrNul(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

std::string TaskStatusText(TTaskStatus status) {
  switch (status) {
    case TTaskStatus::Ready: return "Ready";
    case TTaskStatus::Running: return "Running";
    case TTaskStatus::Disabled: return "Disabled";
    case TTaskStatus::HasNotRun: return "Has not run";
    case TTaskStatus::NoMoreRuns: return "No more runs";
    case TTaskStatus::NotScheduled: return "Not scheduled";
    case TTaskStatus::Terminated: return "Terminated";
    case TTaskStatus::NoValidTriggers: return "No valid triggers";
  }
  return {};
}

std::string ScheduleText(const TTrigger& t) {
  switch (t.Kind) {
    case TTriggerKind::Once:
      return TimeText(t) + " on " + DateText(t);
    case TTriggerKind::Daily: {
      // Example: 09:00 every 2 days from 2026-01-01 repeating every 90 minutes reads "At 09:00
      // every 2 days, starting 2026-01-01 every 90 minutes".
      std::string text = TimeText(t) + (t.DaysInterval > 1 ? " every " + Plural(t.DaysInterval, "day") : " every day") +
                         ", starting " + DateText(t);
      if (t.RepeatMinutes > 0) {
        // Whole hours read as hours: 120 minutes gives "every 2 hours".
        text += t.RepeatMinutes % 60 != 0 ? " every " + Plural(t.RepeatMinutes, "minute")
                                          : " every " + Plural(t.RepeatMinutes / 60, "hour");
      }
      return text;
    }
    case TTriggerKind::Weekly:
      return TimeText(t) + " every " + (t.WeeksInterval > 1 ? Plural(t.WeeksInterval, "week") : "week") + " on " +
             MaskText(t.WeekdayMask, kWeekdays);
    case TTriggerKind::MonthlyDate:
      return TimeText(t) + " on day " + std::to_string(t.MonthDay) + " of " + MaskText(t.MonthMask, kMonths);
    case TTriggerKind::MonthlyDow: {
      // A WhichWeek outside 1..5 is shown as the first; 5 names the last week.
      const int which = t.WhichWeek >= 1 && t.WhichWeek <= 5 ? t.WhichWeek : 1;
      return TimeText(t) + " on the " + kWhichWeek[which - 1] + " " + MaskText(t.WeekdayMask, kWeekdays) + " of " +
             MaskText(t.MonthMask, kMonths);
    }
    case TTriggerKind::AtStartup:
      return "At system startup";
    case TTriggerKind::AtLogon:
      return "At logon";
  }
  return {};
}

std::vector<std::string> TaskArguments(const TTaskItem& task) {
  std::vector<std::string> words = SplitCommandLineWords(task.Parameters);
  // The name becomes the last argument, after the split parameters.
  if (task.AppendName) words.push_back(task.Name);
  return words;
}

std::string TaskProblem(const TTaskItem& task) {
  // Rules run in order, empty name, then CR, LF or NUL in any of six text fields, then empty
  // application, so the first failing rule gives the message.
  if (task.Name.empty()) return "Please enter a name for the task.";
  for (const std::string* text : {&task.Name, &task.Application, &task.Parameters, &task.WorkingDirectory,
                                  &task.Comment, &task.Creator}) {
    if (HasLineBreakOrNul(*text)) return "Line breaks are not allowed in a task's name, program, parameters, "
                                         "folder, creator or comment.";
  }
  if (task.Application.empty()) return "Please enter the application.";
  return {};
}

}  // namespace corvina
