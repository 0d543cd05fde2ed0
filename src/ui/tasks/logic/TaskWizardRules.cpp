/*
 * Pure rules for the new-task wizard, with no state of their own. KindOf turns the trigger list's
 * index into a trigger kind, CanGoNext decides whether Next is allowed on a page, and Next and
 * Back walk the five pages. The caller passes the current page and kind on every call, so Next and
 * Back must be given the same kind to mirror each other.
 */
#include "ui/tasks/logic/TaskWizardRules.h"

namespace corvina {

namespace {

bool IsEvent(TTriggerKind kind) { return kind == TTriggerKind::AtStartup || kind == TTriggerKind::AtLogon; }

}  // namespace

// Index 1 and any unlisted index, including -1 for no choice, fall to Daily; only index 3 reads
// monthlyByWeekday.
TTriggerKind TTaskWizardRules::KindOf(int triggerIndex, bool monthlyByWeekday) {
  switch (triggerIndex) {
    case 0: return TTriggerKind::Once;
    case 2: return TTriggerKind::Weekly;
    case 3: return monthlyByWeekday ? TTriggerKind::MonthlyDow : TTriggerKind::MonthlyDate;
    case 4: return TTriggerKind::AtStartup;
    case 5: return TTriggerKind::AtLogon;
    default: return TTriggerKind::Daily;
  }
}

bool TTaskWizardRules::CanGoNext(TTaskWizardPage page, const std::string& name, int triggerIndex,
                                 const TTrigger& trigger) {
  switch (page) {
    case TTaskWizardPage::TaskName:
      return !name.empty() && triggerIndex >= 0;
    case TTaskWizardPage::TriggerDetails:
      if (trigger.Kind == TTriggerKind::Weekly) return trigger.WeekdayMask != 0;
      if (trigger.Kind == TTriggerKind::MonthlyDate) return trigger.MonthMask != 0;
      if (trigger.Kind == TTriggerKind::MonthlyDow) return trigger.MonthMask != 0 && trigger.WeekdayMask != 0;
      return true;
    default:
      return true;
  }
}

TTaskWizardPage TTaskWizardRules::Next(TTaskWizardPage page, TTriggerKind kind) {
  switch (page) {
    case TTaskWizardPage::CustomData: return TTaskWizardPage::TaskName;
    // AtStartup and AtLogon have nothing to detail, so Next from Task Name jumps to Account Info,
    // and Back from Account Info returns straight to Task Name.
    case TTaskWizardPage::TaskName: return IsEvent(kind) ? TTaskWizardPage::AccountInfo : TTaskWizardPage::TriggerDetails;
    case TTaskWizardPage::TriggerDetails: return TTaskWizardPage::AccountInfo;
    default: return TTaskWizardPage::Finish;
  }
}

TTaskWizardPage TTaskWizardRules::Back(TTaskWizardPage page, TTriggerKind kind) {
  switch (page) {
    case TTaskWizardPage::Finish: return TTaskWizardPage::AccountInfo;
    case TTaskWizardPage::AccountInfo: return IsEvent(kind) ? TTaskWizardPage::TaskName : TTaskWizardPage::TriggerDetails;
    case TTaskWizardPage::TriggerDetails: return TTaskWizardPage::TaskName;
    default: return TTaskWizardPage::CustomData;
  }
}

std::string TTaskWizardRules::ReplaceQuestion(const std::string& name) {
  return "A task with the name " + name + " already exists.  Do you want to replace it?";
}

}  // namespace corvina
