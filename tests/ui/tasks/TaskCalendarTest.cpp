/*
 * Checks the calendar logic that turns a TTrigger into systemd OnCalendar lines, crontab time
 * fields, shell date tests, schedule texts and argument lists. Where systemd-analyze is installed,
 * each expected OnCalendar line is also fed to it and the elapses it computes are compared, so the
 * lines are checked against systemd's own parser and not only against fixed strings. Generated
 * date tests are run through sh against the real current date. TriggerFromFields is checked to
 * read back what TriggerFields writes, even when the text is cut short.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ui/tasks/logic/BatchScript.h"
#include "ui/tasks/logic/TaskCalendar.h"
#include "ui/tasks/logic/TaskTypes.h"

namespace corvina {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Builds a daily trigger at hour:minute; a repeat of 0 gives one run a day, as the "daily" case
// shows, otherwise the run repeats every `repeat` minutes.
TTrigger Daily(int hour, int minute, int repeat) {
  TTrigger t;
  t.Kind = TTriggerKind::Daily;
  t.Hour = hour;
  t.Minute = minute;
  t.RepeatMinutes = repeat;
  return t;
}

// Builds a monthly trigger: `weekdays` and `months` are bit masks, `day` is the day of the month
// for MonthlyDate, and a `which` of 5 is read as the last week, as the last Friday cases show.
TTrigger Monthly(TTriggerKind kind, int which, unsigned weekdays, int day, unsigned months) {
  TTrigger t;
  t.Kind = kind;
  t.WhichWeek = which;
  t.WeekdayMask = weekdays;
  t.MonthDay = day;
  t.MonthMask = months;
  return t;
}

// The elapses systemd itself computes for the lines, merged in time order, from a fixed base.
std::vector<std::string> Elapses(const std::vector<std::string>& lines, int count) {
  // The fixed base time and TZ=UTC make the output the same whenever and wherever the test runs.
  std::string command = "TZ=UTC systemd-analyze calendar --iterations=" + std::to_string(count) +
                        " --base-time='2026-12-13 00:00:00'";
  // Each line is shell-quoted because OnCalendar text holds spaces, commas and the ~ sign.
  for (const std::string& line : lines) command += " " + ShellQuoted(line);
  command += " 2>&1";
  // pclose as deleter closes the pipe on every exit; a failed popen leaves the pointer null, the
  // loop is skipped and the list comes back empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> times;
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
    const std::string text = buffer;
    // systemd-analyze prints the first elapse after "Next elapse: " and later ones after "Iter.
    // #N: "; the text after the first ": " following the key is kept, minus its trailing newline.
    for (const char* key : {"Next elapse: ", "Iter. #"}) {
      const std::size_t at = text.find(key);
      if (at == std::string::npos) continue;
      const std::size_t date = text.find(": ", at) + 2;
      times.push_back(text.substr(date, text.size() - date - 1));
    }
    // A failure line is kept whole so a mismatch shows systemd's message instead of silently
    // missing times.
    if (text.find("Failed") != std::string::npos) times.push_back(text);
  }
  // Dropping the first four characters skips the weekday name, such as "Sun ", so the rest sorts
  // as a date and time; this merges the elapses of several lines into one order.
  std::sort(times.begin(), times.end(), [](const std::string& a, const std::string& b) {
    return a.substr(4) < b.substr(4);
  });
  // Each line yields `count` elapses of its own, so only the earliest `count` are kept: two lines
  // asked for 3 give 6, cut to 3.
  if (times.size() > static_cast<std::size_t>(count)) times.resize(static_cast<std::size_t>(count));
  return times;
}

bool HaveSystemdAnalyze() { return std::system("systemd-analyze --version > /dev/null 2>&1") == 0; }

TEST(TaskCalendarTest, OnCalendarLinesAndTheirElapses) {
  struct Case {
    const char* Name;
    TTrigger Trigger;
    std::vector<std::string> Lines;
    std::vector<std::string> Next;  // from Sun 2026-12-13 00:00 UTC
  };
  TTrigger once;
  once.Kind = TTriggerKind::Once;
  once.Year = 2026, once.Month = 12, once.Day = 24, once.Hour = 18, once.Minute = 30;
  TTrigger weekly;
  weekly.Kind = TTriggerKind::Weekly;
  weekly.WeekdayMask = 2 | 32;  // Monday, Friday
  weekly.Hour = 7;
  // The 90-minute repeat from 09:00 covers the whole day in 16 runs, and since the minutes
  // alternate between 00 and 30 it takes two lines. The 7-hour repeat from 22:15 gives 05:15,
  // 12:15 and 19:15; the next step, 02:15, would fall more than a day after the start and is not
  // expected. Day 31 of January to March skips February, which has no 31st.
  const Case cases[] = {
      {"once", once, {"2026-12-24 18:30:00"}, {"Thu 2026-12-24 18:30:00 UTC"}},
      {"daily", Daily(9, 0, 0), {"*-*-* 09:00:00"}, {"Sun 2026-12-13 09:00:00 UTC", "Mon 2026-12-14 09:00:00 UTC"}},
      {"daily every 90 minutes",
       Daily(9, 0, 90),
       {"*-*-* 00,03,06,09,12,15,18,21:00:00", "*-*-* 01,04,07,10,13,16,19,22:30:00"},
       {"Sun 2026-12-13 01:30:00 UTC", "Sun 2026-12-13 03:00:00 UTC", "Sun 2026-12-13 04:30:00 UTC"}},
      {"daily every 7 hours from 22:15",
       Daily(22, 15, 420),
       {"*-*-* 05,12,19,22:15:00"},
       {"Sun 2026-12-13 05:15:00 UTC", "Sun 2026-12-13 12:15:00 UTC", "Sun 2026-12-13 19:15:00 UTC",
        "Sun 2026-12-13 22:15:00 UTC"}},
      {"weekly", weekly, {"Mon,Fri *-*-* 07:00:00"}, {"Mon 2026-12-14 07:00:00 UTC", "Fri 2026-12-18 07:00:00 UTC"}},
      {"monthly day 31 of Jan, Feb, Mar",
       Monthly(TTriggerKind::MonthlyDate, 1, 0, 31, 1 | 2 | 4),
       {"*-01..03-31 09:00:00"},
       {"Sun 2027-01-31 09:00:00 UTC", "Wed 2027-03-31 09:00:00 UTC"}},
      {"monthly last Friday",
       Monthly(TTriggerKind::MonthlyDow, 5, 32, 1, 0xFFF),
       {"Fri *-*~07/1 09:00:00"},
       {"Fri 2026-12-25 09:00:00 UTC", "Fri 2027-01-29 09:00:00 UTC", "Fri 2027-02-26 09:00:00 UTC"}},
      {"monthly second Tuesday of June",
       Monthly(TTriggerKind::MonthlyDow, 2, 4, 1, 32),
       {"Tue *-06-08..14 09:00:00"},
       {"Tue 2027-06-08 09:00:00 UTC", "Tue 2028-06-13 09:00:00 UTC"}},
  };
  // Without systemd-analyze only the lines are compared, and the final check still fails so a
  // missing tool is not taken for a pass.
  const bool analyze = HaveSystemdAnalyze();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THAT(OnCalendarLines(c.Trigger), ElementsAreArray(c.Lines));
    if (analyze) {
      EXPECT_THAT(Elapses(c.Lines, static_cast<int>(c.Next.size())), ElementsAreArray(c.Next));
    }
  }
  EXPECT_TRUE(analyze) << "systemd-analyze is needed to check the lines against systemd";
}

TEST(TaskCalendarTest, CrontabFieldsAndDateTests) {
  struct Case {
    const char* Name;
    TTrigger Trigger;
    std::vector<std::string> Fields;
    const char* Test;  // part of the date test, or "" for none
  };
  // The start is the eleventh day counted from the epoch, day number 10, so the expected date test
  // subtracts 10 from the current day number and needs a multiple of 3.
  TTrigger everyThreeDays = Daily(6, 5, 0);
  everyThreeDays.DaysInterval = 3;
  everyThreeDays.Year = 1970, everyThreeDays.Month = 1, everyThreeDays.Day = 11;
  TTrigger fortnightly;
  fortnightly.Kind = TTriggerKind::Weekly;
  fortnightly.WeeksInterval = 2;
  // Mask bits 0 to 3 come out as cron weekdays 0-3, so bit 0 stands for cron's Sunday.
  fortnightly.WeekdayMask = 1 | 2 | 4 | 8;
  TTrigger once;
  once.Kind = TTriggerKind::Once;
  TTrigger logon;
  logon.Kind = TTriggerKind::AtLogon;
  // Cron cannot state every 3 days, every 2 weeks or a week of the month, so those cases run on a
  // wider set of days and leave the rest to a date test; for the last Friday it looks a week
  // ahead. A one-time trigger has no cron fields at all, and a day-31 rule needs no date test.
  const Case cases[] = {
      {"every 90 minutes", Daily(9, 0, 90), {"0 0,3,6,9,12,15,18,21 * * *", "30 1,4,7,10,13,16,19,22 * * *"}, ""},
      {"every 3 days", everyThreeDays, {"5 6 * * *"}, "- 10) % 3 )) -eq 0 ]"},
      {"every 2 weeks", fortnightly, {"0 9 * * 0-3"}, "% 2 )) -eq 0 ]"},
      {"last Friday", Monthly(TTriggerKind::MonthlyDow, 5, 32, 1, 0xFFF), {"0 9 * * 5"}, "date -d '+7 days' +%d"},
      {"third Monday", Monthly(TTriggerKind::MonthlyDow, 3, 2, 1, 4), {"0 9 * 3 1"}, "-ge 15 ] && ["},
      {"day 31", Monthly(TTriggerKind::MonthlyDate, 1, 0, 31, 1 | 4 | 16), {"0 9 31 1,3,5 *"}, ""},
      {"at logon", logon, {"@reboot"}, ""},
      {"once", once, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THAT(CronTimeFields(c.Trigger), ElementsAreArray(c.Fields));
    // Only the substring in the case is checked, not the whole date test.
    const std::string test = DateTest(c.Trigger, true);
    if (std::string(c.Test).empty()) {
      EXPECT_EQ(test, "");
    } else {
      EXPECT_THAT(test, testing::HasSubstr(c.Test));
    }
  }
}

TEST(TaskCalendarTest, DayCountTestPassesOnTheBeginDateAndEveryNthDayAfter) {
  // Begun today it runs today; begun yesterday, every second day, it does not.
  TTrigger t = Daily(9, 0, 0);
  t.DaysInterval = 2;
  // Today's date comes from the same `date` command the generated test calls, so both agree on the
  // local day.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("date +%Y-%m-%d", "r"), pclose);
  char today[32] = {};
  ASSERT_NE(fgets(today, sizeof today, pipe.get()), nullptr);
  // sscanf fills Year, Month and Day straight from the "YYYY-MM-DD" output.
  std::sscanf(today, "%d-%d-%d", &t.Year, &t.Month, &t.Day);
  // Exit status 0 means the date test passed; on failure the generated test is printed.
  EXPECT_EQ(std::system(("sh -c " + ShellQuoted(DateTest(t, false))).c_str()), 0) << DateTest(t, false);
  t.Day -= 1;  // yesterday (day 0 of a month still counts back correctly)
  // One day after the start is not a multiple of 2, so the test must fail.
  EXPECT_NE(std::system(("sh -c " + ShellQuoted(DateTest(t, false))).c_str()), 0) << DateTest(t, false);
}

TEST(TaskCalendarTest, ScheduleTextsAndTriggerFieldsRoundTrip) {
  // Repeats are shown in hours only when they divide evenly: 90 stays in minutes, 120 becomes 2
  // hours, and a count of 1 takes the singular.
  EXPECT_THAT(ScheduleText(Daily(9, 0, 90)), testing::EndsWith(" every 90 minutes"));
  EXPECT_THAT(ScheduleText(Daily(9, 0, 120)), testing::EndsWith(" every 2 hours"));
  EXPECT_THAT(ScheduleText(Daily(9, 0, 60)), testing::EndsWith(" every 1 hour"));
  EXPECT_THAT(ScheduleText(Daily(9, 0, 1)), testing::EndsWith(" every 1 minute"));
  EXPECT_EQ(ScheduleText(Daily(9, 5, 0)), "At 09:05 every day, starting 2026-01-01");
  // A month mask of 1 | 2048 sets the first and twelfth bits, named Jan and Dec in the text.
  EXPECT_EQ(ScheduleText(Monthly(TTriggerKind::MonthlyDow, 5, 32, 1, 1 | 2048)), "At 09:00 on the last Friday of Jan, Dec");

  const TTrigger last = Monthly(TTriggerKind::MonthlyDow, 5, 32, 1, 0xFFF);
  // Writing, reading and writing again must give the same fields text.
  EXPECT_EQ(TriggerFields(TriggerFromFields(TriggerFields(last))), TriggerFields(last));
  const TTrigger cut = TriggerFromFields("3 2027 x");  // edited by hand: read as far as it goes
  // The first field gives the kind and the second the year; the unreadable third leaves Month at
  // its default.
  EXPECT_EQ(cut.Kind, TTriggerKind::MonthlyDate);
  EXPECT_EQ(cut.Year, 2027);
  EXPECT_EQ(cut.Month, TTrigger().Month);
}

TEST(TaskCalendarTest, ArgumentsAndRefusedTexts) {
  TTaskItem task;
  task.Name = "t";
  task.Application = "/opt/corvina/corvina";
  task.Parameters = "x";
  task.AppendName = true;
  // With AppendName the task name becomes the last argument, after the parameters.
  EXPECT_THAT(TaskArguments(task), ElementsAre("x", "t"));
  task.Parameters = "session=\"/d/a b.ldr\" logfile=/d/$(x).log";
  task.AppendName = false;
  // Quotes group words and are removed, while $(x) stays literal text and is not expanded.
  EXPECT_THAT(TaskArguments(task), ElementsAre("session=/d/a b.ldr", "logfile=/d/$(x).log"));
  EXPECT_EQ(TaskProblem(task), "");
  // Member pointers run the same checks over Name, Comment and Parameters; each must refuse both
  // an embedded newline and an embedded NUL.
  for (std::string TTaskItem::*field : {&TTaskItem::Name, &TTaskItem::Comment, &TTaskItem::Parameters}) {
    TTaskItem bad = task;
    bad.*field += std::string("a\nb");
    EXPECT_NE(TaskProblem(bad), "");
    // The length 3 keeps the NUL, which the C string constructor would stop at.
    bad.*field = task.*field + std::string("a\0b", 3);
    EXPECT_NE(TaskProblem(bad), "");
  }
  task.Name.clear();
  // An empty name is refused with its own message.
  EXPECT_EQ(TaskProblem(task), "Please enter a name for the task.");
}

}  // namespace
}  // namespace corvina
