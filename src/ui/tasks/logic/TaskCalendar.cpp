/*
 * Turns a TTrigger into schedule text for the two back ends: OnCalendar= values for systemd
 * timers, five-field crontab times, and sh date tests for what neither calendar syntax can
 * express. Shared helpers render bit masks and sorted number sets, with bit 0 as Sunday for
 * weekdays and as January for months. DayTimes expands a repeating daily trigger into groups of
 * hours that share the same minutes, so each group becomes one line. TriggerFields and
 * TriggerFromFields store a trigger as a line of thirteen numbers and read it back by position.
 */
#include "ui/tasks/logic/TaskCalendar.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <set>

namespace corvina {

namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr int kMinutesPerDay = 1440;

// Zero-pads as both calendar formats print hours, minutes and dates: 7 gives "07".
std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// "1,3..5,9" from a sorted set, runs of three or more as ranges.
std::string ListText(const std::set<int>& values, bool twoDigits) {
  const auto number = [twoDigits](int n) { return twoDigits ? TwoDigits(n) : std::to_string(n); };
  std::string text;
  // Each pass gathers one run of consecutive values, so {1,2,3,5,6,9} gives "1..3,5,6,9", and a
  // run of two such as 5,6 stays two items.
  for (auto it = values.begin(); it != values.end();) {
    int last = *it;
    auto next = std::next(it);
    while (next != values.end() && *next == last + 1) last = *next++;
    if (!text.empty()) text += ",";
    if (last - *it >= 2) {
      text += number(*it) + ".." + number(last);
    } else {
      text += number(*it);
      if (last != *it) text += "," + number(last);
    }
    it = next;
  }
  return text;
}

// Positions of the set bits among the low count bits, numbered from first: Bits(0b101, 7, 0) is
// {0,2}, which is Sunday and Tuesday in cron weekday numbers.
std::set<int> Bits(unsigned mask, int count, int first) {
  std::set<int> values;
  for (int i = 0; i < count; ++i) {
    if ((mask & (1u << i)) != 0) values.insert(first + i);
  }
  return values;
}

std::string WeekdayNames(unsigned mask) {
  std::string text;
  for (int i = 0; i < 7; ++i) {
    if ((mask & (1u << i)) != 0) text += (text.empty() ? "" : ",") + std::string(kDayNames[i]);
  }
  return text;
}

std::string MonthsText(unsigned mask, bool twoDigits) {
  const std::set<int> months = Bits(mask, 12, 1);
  // No month chosen and all twelve chosen both mean every month, written "*".
  return months.empty() || months.size() == 12 ? "*" : ListText(months, twoDigits);
}

// Hours grouped by the minutes at which the trigger runs in them.
std::map<std::set<int>, std::set<int>> DayTimes(const TTrigger& t) {
  // Walks one whole day from the start time in RepeatMinutes steps, wrapping past midnight;
  // without a repeat the step is a full day, so only the start time is kept. Example: 09:00 every
  // 90 minutes fires at :00 in hours 0,3,…,21 and at :30 in hours 1,4,…,22, giving two groups.
  const int start = t.Hour * 60 + t.Minute;
  std::map<int, std::set<int>> minutesOfHour;
  const int step = t.RepeatMinutes > 0 ? t.RepeatMinutes : kMinutesPerDay;
  for (int offset = 0; offset < kMinutesPerDay; offset += step) {
    const int at = (start + offset) % kMinutesPerDay;
    minutesOfHour[at / 60].insert(at % 60);
  }
  std::map<std::set<int>, std::set<int>> hoursByMinutes;
  for (const auto& [hour, minutes] : minutesOfHour) hoursByMinutes[minutes].insert(hour);
  return hoursByMinutes;
}

// Days since 1970-01-01 of a civil date.
long long DayNumber(int year, int month, int day) {
  // January and February are counted at the end of the previous year, then whole eras, years in
  // the era and days in the year are added; subtracting 399 makes the division round down for
  // negative years. Check: DayNumber(1970, 1, 1) is 0.
  const int y = year - (month <= 2 ? 1 : 0);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string WeekRange(int whichWeek) {
  // Days of the nth seven-day block of the month: week 2 gives "08..14".
  const int first = (whichWeek - 1) * 7 + 1;
  return TwoDigits(first) + ".." + TwoDigits(first + 6);
}

}  // namespace

std::vector<std::string> OnCalendarLines(const TTrigger& t) {
  const std::string time = TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute) + ":00";
  switch (t.Kind) {
    case TTriggerKind::Once:
      return {std::to_string(t.Year) + "-" + TwoDigits(t.Month) + "-" + TwoDigits(t.Day) + " " + time};
    case TTriggerKind::Daily: {
      std::vector<std::string> lines;
      // One OnCalendar value pairs every listed hour with every listed minute, so each group of
      // hours with equal minutes needs its own line.
      for (const auto& [minutes, hours] : DayTimes(t)) {
        lines.push_back("*-*-* " + ListText(hours, true) + ":" + ListText(minutes, true) + ":00");
      }
      return lines;
    }
    case TTriggerKind::Weekly:
      return {WeekdayNames(t.WeekdayMask) + " *-*-* " + time};
    case TTriggerKind::MonthlyDate:
      return {"*-" + MonthsText(t.MonthMask, true) + "-" + TwoDigits(t.MonthDay) + " " + time};
    case TTriggerKind::MonthlyDow: {
      // Week 5 means last: "~07/1" takes the last seven days counted from the month's end; a week
      // below 1 is read as the first. The weekday names narrow the seven days to one.
      const std::string days = t.WhichWeek >= 5 ? "~07/1" : "-" + WeekRange(t.WhichWeek < 1 ? 1 : t.WhichWeek);
      return {WeekdayNames(t.WeekdayMask) + " *-" + MonthsText(t.MonthMask, true) + days + " " + time};
    }
    case TTriggerKind::AtStartup:
    case TTriggerKind::AtLogon:
      return {};
  }
  return {};
}

namespace {

// Ranges use the same ".." text as the OnCalendar code; CronTimeFields turns them into dashes.
// Once has no cron form and yields nothing.
std::vector<std::string> CronFieldsWithDots(const TTrigger& t) {
  const std::string minuteHour = std::to_string(t.Minute) + " " + std::to_string(t.Hour);
  switch (t.Kind) {
    case TTriggerKind::Once:
      return {};
    case TTriggerKind::Daily: {
      std::vector<std::string> lines;
      for (const auto& [minutes, hours] : DayTimes(t)) {
        lines.push_back(ListText(minutes, false) + " " + ListText(hours, false) + " * * *");
      }
      return lines;
    }
    case TTriggerKind::Weekly:
      // Weekday bit positions are the cron weekday numbers, 0 being Sunday.
      return {minuteHour + " * * " + ListText(Bits(t.WeekdayMask, 7, 0), false)};
    case TTriggerKind::MonthlyDate:
      return {minuteHour + " " + std::to_string(t.MonthDay) + " " + MonthsText(t.MonthMask, false) + " *"};
    case TTriggerKind::MonthlyDow:
      // Day of month and weekday together mean either in cron: the week is tested in the command.
      return {minuteHour + " * " + MonthsText(t.MonthMask, false) + " " + ListText(Bits(t.WeekdayMask, 7, 0), false)};
    case TTriggerKind::AtStartup:
    case TTriggerKind::AtLogon:
      return {"@reboot"};
  }
  return {};
}

}  // namespace

std::vector<std::string> CronTimeFields(const TTrigger& t) {
  std::vector<std::string> lines = CronFieldsWithDots(t);
  // crontab writes a range "a-b".
  for (std::string& line : lines) {
    // Replaces every "..": "0 9 * * 1..5" becomes "0 9 * * 1-5".
    for (std::size_t at = line.find(".."); at != std::string::npos; at = line.find("..")) line.replace(at, 2, "-");
  }
  return lines;
}

std::string DateTest(const TTrigger& t, bool forCrontab) {
  // The local date's day number: midnight of today's date read as UTC.
  const std::string today = "$(( $(date -u -d \"$(date +%F)\" +%s) / 86400 ))";
  // Every n days: passes when the whole days since the begin date divide by n; with begin
  // 2026-01-01 and n 3 it passes on the 1st, 4th, 7th and so on.
  if (t.Kind == TTriggerKind::Daily && t.DaysInterval > 1) {
    return "[ $(( (" + today + " - " + std::to_string(DayNumber(t.Year, t.Month, t.Day)) + ") % " +
           std::to_string(t.DaysInterval) + " )) -eq 0 ]";
  }
  if (t.Kind == TTriggerKind::Weekly && t.WeeksInterval > 1) {
    // Weeks start on Sunday; day 0 was a Thursday.
    const long long beginWeek = (DayNumber(t.Year, t.Month, t.Day) + 4) / 7;
    // Adding 4 makes the week number change on Sundays: day 3, a Sunday, is week 1 while days 0 to
    // 2 are week 0; the test passes when the weeks since the begin week divide by WeeksInterval.
    return "[ $(( ((" + today + " + 4) / 7 - " + std::to_string(beginWeek) + ") % " +
           std::to_string(t.WeeksInterval) + " )) -eq 0 ]";
  }
  if (forCrontab && t.Kind == TTriggerKind::MonthlyDow) {
    // Today is in the month's last seven days exactly when the date a week ahead falls on day 1 to
    // 7.
    if (t.WhichWeek >= 5) return "[ \"$(date -d '+7 days' +%d)\" -le 7 ]";
    // Only crontab needs this, as the OnCalendar line already holds the day range; week 3 tests
    // days 15 to 21.
    const int first = (t.WhichWeek < 1 ? 0 : t.WhichWeek - 1) * 7 + 1;
    return "[ \"$(date +%d)\" -ge " + std::to_string(first) + " ] && [ \"$(date +%d)\" -le " +
           std::to_string(first + 6) + " ]";
  }
  return {};
}

std::string TriggerFields(const TTrigger& t) {
  // Thirteen numbers in a fixed order that TriggerFromFields reads back by position; reordering or
  // inserting a field misreads lines already saved.
  const int values[] = {static_cast<int>(t.Kind), t.Year, t.Month, t.Day, t.Hour, t.Minute, t.DaysInterval,
                        t.RepeatMinutes, t.WeeksInterval, static_cast<int>(t.WeekdayMask), t.MonthDay,
                        t.WhichWeek, static_cast<int>(t.MonthMask)};
  std::string text;
  for (const int v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
  return text;
}

TTrigger TriggerFromFields(const std::string& text) {
  TTrigger t;
  int kind = static_cast<int>(t.Kind);
  int weekdays = 0;
  int months = 0;
  int* fields[] = {&kind, &t.Year, &t.Month, &t.Day, &t.Hour, &t.Minute, &t.DaysInterval, &t.RepeatMinutes,
                   &t.WeeksInterval, &weekdays, &t.MonthDay, &t.WhichWeek, &months};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int* field : fields) {
    while (at < end && *at == ' ') ++at;
    const auto [next, ec] = std::from_chars(at, end, *field);
    // Reading stops at the first field that does not parse; it and every later field keep their
    // TTrigger defaults, so a shorter line still yields a trigger.
    if (ec != std::errc()) break;
    at = next;
  }
  // An unknown kind number falls back to 0, the Once kind.
  if (kind < 0 || kind > static_cast<int>(TTriggerKind::AtLogon)) kind = 0;
  t.Kind = static_cast<TTriggerKind>(kind);
  t.WeekdayMask = static_cast<unsigned>(weekdays);
  t.MonthMask = static_cast<unsigned>(months);
  return t;
}

}  // namespace corvina
