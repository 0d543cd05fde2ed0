#pragma once

#include <string>

#include "ui/tasks/logic/TaskTypes.h"

namespace corvina {

// The pages of the new-task wizard, in order.
enum class TTaskWizardPage { CustomData, TaskName, TriggerDetails, AccountInfo, Finish };

struct TTaskWizardRules {
  // The trigger list of "Task Name", in order; index -1 is no choice.
  static constexpr const char* kTriggerNames[] = {"One time only",          "Daily",        "Weekly", "Monthly",
                                                  "Wen my computer starts", "When I log on"};
  // "Monthly" is by date or, with "T&he" chosen, by weekday.
  static TTriggerKind KindOf(int triggerIndex, bool monthlyByWeekday);
  // "&Next >": a trigger and a name on "Task Name", a weekday (weekly) or a month (monthly) on
  // "Trigger Details".
  static bool CanGoNext(TTaskWizardPage page, const std::string& name, int triggerIndex, const TTrigger& trigger);
  // Event triggers skip "Trigger Details" both ways.
  static TTaskWizardPage Next(TTaskWizardPage page, TTriggerKind kind);
  static TTaskWizardPage Back(TTaskWizardPage page, TTriggerKind kind);
  // "A task with the name %s already exists.  Do you want to replace it?"
  static std::string ReplaceQuestion(const std::string& name);
};

}  // namespace corvina
