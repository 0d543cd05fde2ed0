#pragma once

#include <string>
#include <vector>

#include "ui/wizard/logic/ConvertWizard.h"

namespace corvina {

// Said by "Next" when the page that follows is not built into this program yet.
inline constexpr const char* kPageNotAvailableYet = "Not available yet.";
inline constexpr const char* kUrlPageClass = "TOpenUrlDlg";

// A session chosen from a recent list whose file is gone since.
std::string SessionFileGoneText(const std::string& fileName);

// The step lists of the two wizards.
std::vector<TWizardStep> OneToOneSteps(bool withUrl);
std::vector<TWizardStep> NToOneSteps(bool withFirstSource);
// The source page of a one-file import has "Back" only behind a URL page; the URL page and the
// folder page never have one.
inline bool SourcePageHasBack(bool withUrlPage) { return withUrlPage; }

}  // namespace corvina
