/*
 * Builds the step lists of the one-to-one and N-to-one wizards, which end with the same three
 * steps, and the message for a session file that is gone.
 */
#include "ui/wizard/logic/WizardRules.h"

namespace corvina {

namespace {

void AddLaterSteps(std::vector<TWizardStep>& steps) {
  steps.push_back({"Target", "Set Target"});
  steps.push_back({"Summary", "Summary"});
  steps.push_back({"Convert", "Convert Data"});
}

}  // namespace

// With a URL page the list is Url, Source, Target, Summary, Convert (five steps); without it there
// are four, starting at Source.
std::vector<TWizardStep> OneToOneSteps(bool withUrl) {
  std::vector<TWizardStep> steps;
  if (withUrl) {
    steps.push_back({"Url", "Open Url"});
    steps.push_back({"Source", "Config Source"});
  } else {
    steps.push_back({"Source", "Open Source"});
  }
  AddLaterSteps(steps);
  return steps;
}

std::vector<TWizardStep> NToOneSteps(bool withFirstSource) {
  std::vector<TWizardStep> steps{{"Open Source", "Open Source Set"}};
  // Without the first-source step the list has four steps: Open Source, Target, Summary, Convert.
  if (withFirstSource) steps.push_back({"Source Config", "Config Source"});
  AddLaterSteps(steps);
  return steps;
}

std::string SessionFileGoneText(const std::string& fileName) {
  return "The session file \"" + fileName + "\" does not exist any more.";
}

}  // namespace corvina
