#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/tasks/logic/TaskTypes.h"

namespace corvina {

// The wizard's fields of a task as (key, value) pairs, stored beside the schedule so the list
// can show them again: "Name", "Application", "Parameters", "WorkDir", "Creator", "Comment",
// "AppendName", "Trigger".
std::vector<std::pair<std::string, std::string>> TaskRecordFields(const TTaskItem& task);
// Unknown keys are skipped, missing ones keep their defaults.
TTaskItem TaskFromRecord(const std::vector<std::pair<std::string, std::string>>& fields);

// Every byte outside [A-Za-z0-9] and `keep` as "~XX"; and back (a broken escape stays as it is).
std::string TildeEscaped(const std::string& text, const std::string& keep);
std::string TildeUnescaped(const std::string& text);

}  // namespace corvina
