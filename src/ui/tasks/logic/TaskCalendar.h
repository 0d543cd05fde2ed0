#pragma once

#include <string>
#include <vector>

#include "ui/tasks/logic/TaskTypes.h"

namespace corvina {

// The OnCalendar= values of a trigger; empty for the start-up and logon kinds.
std::vector<std::string> OnCalendarLines(const TTrigger& trigger);
// The five time fields of crontab lines for a trigger; "@reboot" for the start-up and logon kinds;
// empty for "One time only", which crontab cannot do.
std::vector<std::string> CronTimeFields(const TTrigger& trigger);
// A sh test that passes only on the days a trigger runs when the calendar alone cannot say so
// (every n days or weeks from the begin date; crontab: a weekday's week in the month); else empty.
std::string DateTest(const TTrigger& trigger, bool forCrontab);

// The trigger as one line of numbers and back; reading goes as far as the line does.
std::string TriggerFields(const TTrigger& trigger);
TTrigger TriggerFromFields(const std::string& text);

}  // namespace corvina
