#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "FakeSchedulerTools.h"
#include "base/Errors.h"
#include "support/TempDir.h"
#include "ui/tasks/logic/BatchScript.h"
#include "ui/tasks/logic/CrontabTaskScheduler.h"
#include "ui/tasks/logic/SystemdTaskScheduler.h"
#include "ui/tasks/logic/TaskCalendar.h"
#include "ui/tasks/logic/TaskScheduler.h"

namespace corvina {
namespace {

using testing::HasSubstr;

// Tools is declared first, so PATH points at the fake tools before the other members are built,
// and Dir, Crontab and Units are references into it that live as long as the fixture.
class TaskSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The space and % in the program name test quoting in both back ends; printf '%s\0' ends each
    // argument with a NUL.
    Program = Dir.Write("stand in 100%", "#!/bin/sh\nprintf '%s\\0' \"$@\"\n");
    chmod(Program.c_str(), 0700);
    // The quote and $ in the name test unit-name escaping; $(touch pwned) and the backticks must
    // reach the program as text and never run.
    Task.Name = "nightly 'load' $x";
    Task.Application = Program;
    Task.Parameters = "session=\"/d/a b.ldr\" 50%off $(touch pwned) `id`";
    Task.WorkingDirectory = Dir.Path();
    Task.Creator = "ann";
    Task.Comment = "Type your comments here... ; # \\ end";
    Task.Trigger.Kind = TTriggerKind::Daily;
    Task.Trigger.RepeatMinutes = 90;
  }
  std::string CallLog() const { return Tools.CallLog(); }

  test::TFakeSchedulerTools Tools;
  const test::TempDir& Dir = Tools.Dir;
  const std::string& Crontab = Tools.Crontab;
  const std::string& Units = Tools.Units;
  std::string Program;
  TTaskItem Task;
  TProcessCommandRunner Runner;
};

TEST_F(TaskSchedulerTest, SystemdWritesUnitsThatVerifyEnablesTheTimerAndListsTheNextRun) {
  TSystemdTaskScheduler scheduler(Runner, Units);
  scheduler.SaveTask(Task);
  const std::string unit = TSystemdTaskScheduler::UnitName(Task.Name);
  // Characters outside the allowed set become \x escapes: the space \x20, the quote \x27 and $
  // \x24.
  EXPECT_EQ(unit, "corvina-task-nightly\\x20\\x27load\\x27\\x20\\x24x");
  // daemon-reload comes before enable so systemd sees the new unit files.
  EXPECT_THAT(CallLog(), HasSubstr("--user daemon-reload\n--user enable --now " + unit + ".timer\n"));
  const std::string service = test::TempDir::Read(Units + "/" + unit + ".service");
  // In ExecStart % is doubled to %% and $ to $$ so systemd expands neither, and each argument is
  // quoted on its own.
  EXPECT_THAT(service, HasSubstr("\nExecStart=\"" + Dir.Path() +
                                 "/stand in 100%%\" \"session=/d/a b.ldr\" "
                                 "\"50%%off\" \"$$(touch\" \"pwned)\" \"`id`\"\n"));
  EXPECT_THAT(
      test::TempDir::Read(Units + "/" + unit + ".timer"),
      HasSubstr("OnCalendar=*-*-* 00,03,06,09,12,15,18,21:00:00\nOnCalendar=*-*-* 01,04,07,10,13,16,19,22:30:00\n"
                "Persistent=true\n"));
  std::string report;
  // Verify returns true where systemd-analyze is absent, so this check passes there without
  // running.
  EXPECT_TRUE(Tools.Verify(
      ShellQuoted(Units + "/" + unit + ".service") + " " + ShellQuoted(Units + "/" + unit + ".timer"), report))
      << report;

  // The fake systemctl answers `show` with this file: one block per unit, separated by a blank
  // line.
  Dir.Write("show",
            "Id=" + unit +
                ".service\nLoadState=loaded\nActiveState=inactive\nResult=success\n"
                "UnitFileState=static\n\nId=" +
                unit +
                ".timer\nLoadState=loaded\nActiveState=active\n"
                "UnitFileState=enabled\nNextElapseUSecRealtime=Mon 2026-12-14 09:00:00 UTC\nLastTriggerUSec=n/a\n");
  // Tasks() rebuilds the task from the unit files, so parameters and comment must come back
  // exactly, while times and status come from the show output; LastTriggerUSec "n/a" gives an
  // empty last run.
  const std::vector<TTaskItem> tasks = scheduler.Tasks();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].Name, Task.Name);
  EXPECT_EQ(tasks[0].Parameters, Task.Parameters);
  EXPECT_EQ(tasks[0].Comment, Task.Comment);
  EXPECT_EQ(tasks[0].Trigger.RepeatMinutes, 90);
  EXPECT_EQ(tasks[0].NextRunTime, "Mon 2026-12-14 09:00:00 UTC");
  EXPECT_EQ(tasks[0].LastRunTime, "");
  EXPECT_EQ(tasks[0].Status, TTaskStatus::HasNotRun);
  EXPECT_THAT(CallLog(), HasSubstr("--user show --property=Id,LoadState,ActiveState,Result,UnitFileState,"
                                   "NextElapseUSecRealtime,LastTriggerUSec -- " +
                                   unit + ".service " + unit + ".timer\n"));

  scheduler.RunTask(Task.Name);
  scheduler.DeleteTask(Task.Name);
  // Start uses --no-block so RunTask does not wait for the program; delete stops and disables the
  // timer before the reload that follows removing the files.
  EXPECT_THAT(CallLog(), HasSubstr("--user start --no-block " + unit + ".service\n--user disable --now " + unit +
                                   ".timer\n--user daemon-reload\n"));
  EXPECT_TRUE(std::filesystem::is_empty(Units));
  // No file named pwned means the parameters never reached a shell as code.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("pwned")));
}

// A timer fires daily; the service's condition lets only every third day from the start date run.
TEST_F(TaskSchedulerTest, SystemdRunsAnEveryNDaysTaskOnlyOnItsDays) {
  // Today is taken in local time, the same clock the shell's date uses.
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  Task.Trigger.RepeatMinutes = 0;
  Task.Trigger.DaysInterval = 3;
  Task.Trigger.Year = today.tm_year + 1900;
  Task.Trigger.Month = today.tm_mon + 1;
  Task.Trigger.Day = today.tm_mday;
  TSystemdTaskScheduler scheduler(Runner, Units);
  scheduler.SaveTask(Task);
  const std::string unit = TSystemdTaskScheduler::UnitName(Task.Name);
  // The daily timer fires every day and ExecCondition runs the day-count test, so the service
  // starts only when it exits 0.
  EXPECT_THAT(test::TempDir::Read(Units + "/" + unit + ".service"), HasSubstr("\nExecCondition=/bin/sh -c \""));
  std::string report;
  EXPECT_TRUE(Tools.Verify(
      ShellQuoted(Units + "/" + unit + ".service") + " " + ShellQuoted(Units + "/" + unit + ".timer"), report))
      << report;
  // Started today: today runs; started yesterday or the day before: today does not.
  for (const int daysAgo : {0, 1, 2, 3}) {
    std::tm start = today;
    // mktime below normalizes the day, so 0 or negative days roll back into the previous month;
    // noon keeps a daylight saving change from moving the date.
    start.tm_mday -= daysAgo;
    start.tm_hour = 12;
    std::mktime(&start);
    Task.Trigger.Year = start.tm_year + 1900;
    Task.Trigger.Month = start.tm_mon + 1;
    Task.Trigger.Day = start.tm_mday;
    const int status = std::system(("sh -c " + ShellQuoted(DateTest(Task.Trigger, false))).c_str());
    // Of 0 to 3 days ago only 0 and 3 are multiples of 3, so only they pass.
    EXPECT_EQ(status == 0, daysAgo % 3 == 0) << daysAgo << " days ago";
  }
}

TEST_F(TaskSchedulerTest, SystemdLogonTaskIsAServiceWantedByTheDefaultTarget) {
  TSystemdTaskScheduler scheduler(Runner, Units);
  Task.Trigger.Kind = TTriggerKind::AtLogon;
  Task.Name = "at logon";
  scheduler.SaveTask(Task);
  const std::string unit = TSystemdTaskScheduler::UnitName(Task.Name);
  // A logon task has no timer and is enabled without --now, so saving does not start it.
  EXPECT_THAT(test::TempDir::Read(Units + "/" + unit + ".service"), HasSubstr("[Install]\nWantedBy=default.target\n"));
  EXPECT_FALSE(std::filesystem::exists(Units + "/" + unit + ".timer"));
  EXPECT_THAT(CallLog(), HasSubstr("--user enable " + unit + ".service\n"));
  // A unit file cut short by hand still lists, under its file name.
  Dir.Write("config/systemd/user/corvina-task-by\\x20hand.service", "[Service]\nExecStart=/bin/true\nX-Corvina-Comm");
  const std::vector<TTaskItem> tasks = scheduler.Tasks();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[1].Name, "by hand");
  // With no readable trigger it reports NoValidTriggers, and its name comes from the file name
  // with \x20 turned back into a space.
  EXPECT_EQ(tasks[1].Status, TTaskStatus::NoValidTriggers);
}

TEST_F(TaskSchedulerTest, CrontabKeepsOtherLinesQuotesArgumentsAndRefusesOneTimeOnly) {
  // Lines the scheduler did not write must survive each save and delete in their place.
  Dir.Write("crontab", "MAILTO=\"\"\n5 4 * * * /usr/bin/backup\n");
  TCrontabTaskScheduler scheduler(Runner);
  Task.Trigger.RepeatMinutes = 0;
  Task.Trigger.Hour = 6;
  scheduler.SaveTask(Task);
  const std::string table = test::TempDir::Read(Crontab);
  EXPECT_THAT(table, testing::StartsWith("MAILTO=\"\"\n5 4 * * * /usr/bin/backup\n0 6 * * * cd '"));
  // Cron turns an unescaped % into a newline, so % is written as \%; the single quotes keep the
  // word whole for sh.
  EXPECT_THAT(table, HasSubstr("'50\\%off'"));
  // Only the scheduler's own line counts as a task; the backup line is ignored.
  EXPECT_EQ(scheduler.Tasks().size(), 1u);
  EXPECT_EQ(scheduler.Tasks()[0].Parameters, Task.Parameters);

  // The command of the line, as cron hands it to sh, gives the program its arguments unchanged.
  const std::string command = TCrontabTaskScheduler::Command(Task);
  // The command starts with cd into the working directory, so `out` lands in Dir.
  EXPECT_EQ(std::system(("sh -c " + ShellQuoted(command + " > out")).c_str()), 0);
  static constexpr char kExpected[] =
      "session=/d/a b.ldr\0"
      "50%off\0"
      "$(touch\0"
      "pwned)\0"
      "`id`\0";
  // sizeof minus 1 drops the literal's terminating NUL, leaving one NUL after each argument.
  EXPECT_EQ(test::TempDir::Read(Dir.File("out")), std::string(kExpected, sizeof kExpected - 1));

  TTaskItem once = Task;
  once.Name = "once";
  once.Trigger.Kind = TTriggerKind::Once;
  // Cron has no one-time form, so saving a Once trigger throws Error.
  EXPECT_THROW(scheduler.SaveTask(once), Error);
  TTaskItem lastFriday = Task;
  lastFriday.Name = "last friday";
  lastFriday.Trigger.Kind = TTriggerKind::MonthlyDow;
  lastFriday.Trigger.WhichWeek = 5;
  lastFriday.Trigger.WeekdayMask = 32;
  lastFriday.Trigger.MonthMask = 0xFFF;
  scheduler.SaveTask(lastFriday);
  // Cron runs it every Friday; the guard lets the command through only when the date a week ahead
  // is within the first 7 days of a month, that is on the last Friday.
  EXPECT_THAT(test::TempDir::Read(Crontab), HasSubstr("0 6 * * 5 [ \"$(date -d '+7 days' +\\%d)\" -le 7 ] && cd '"));
  scheduler.DeleteTask(Task.Name);
  // Deleting removes only the daily task's line; the last Friday line stays after the foreign
  // lines.
  EXPECT_THAT(test::TempDir::Read(Crontab), testing::StartsWith("MAILTO=\"\"\n5 4 * * * /usr/bin/backup\n0 6 * * 5 "));
  EXPECT_EQ(scheduler.Tasks().size(), 1u);
}

TEST_F(TaskSchedulerTest, BackEndIsSystemdWhereAUserInstanceAnswersElseCrontab) {
  for (const char* answer : {"0", "1"}) {
    // The fake systemctl exits with FAKE_SYSTEMD for show-environment, and 0 picks systemd; the
    // fixture's tools unset it again on destruction.
    setenv("FAKE_SYSTEMD", answer, 1);
    EXPECT_EQ(MakeTaskScheduler(Runner)->Kind(), std::string(answer) == "0" ? "systemd user units" : "crontab");
  }
}

}  // namespace
}  // namespace corvina
