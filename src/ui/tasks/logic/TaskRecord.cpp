/*
 * Converts a task to and from the key/value record kept beside its schedule, with the trigger
 * carried as the number line of TriggerFields. The tilde escaping turns any text into letters,
 * digits and chosen characters, and back.
 */
#include "ui/tasks/logic/TaskRecord.h"

#include <cstdio>

#include "ui/tasks/logic/TaskCalendar.h"

namespace corvina {

namespace {

// -1 marks a non-hex character so TildeUnescaped can leave a broken escape alone.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> TaskRecordFields(const TTaskItem& task) {
  return {{"Name", task.Name},         {"Application", task.Application}, {"Parameters", task.Parameters},
          {"WorkDir", task.WorkingDirectory}, {"Creator", task.Creator},  {"Comment", task.Comment},
          {"AppendName", task.AppendName ? "1" : "0"}, {"Trigger", TriggerFields(task.Trigger)}};
}

TTaskItem TaskFromRecord(const std::vector<std::pair<std::string, std::string>>& fields) {
  TTaskItem task;
  // Without a Trigger key the task shows no valid triggers; reading one switches it to HasNotRun.
  // A key given twice keeps its last value.
  task.Status = TTaskStatus::NoValidTriggers;
  for (const auto& [key, value] : fields) {
    if (key == "Name") task.Name = value;
    if (key == "Application") task.Application = value;
    if (key == "Parameters") task.Parameters = value;
    if (key == "WorkDir") task.WorkingDirectory = value;
    if (key == "Creator") task.Creator = value;
    if (key == "Comment") task.Comment = value;
    if (key == "AppendName") task.AppendName = value == "1";
    if (key == "Trigger") {
      task.Trigger = TriggerFromFields(value);
      task.Status = TTaskStatus::HasNotRun;
    }
  }
  return task;
}

std::string TildeEscaped(const std::string& text, const std::string& keep) {
  std::string escaped;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       keep.find(c) != std::string::npos;
    if (plain) {
      escaped += c;
    } else {
      char hex[4];
      // The byte goes through unsigned char so bytes above 127 still give two hex digits; "/" with
      // an empty keep becomes "~2F".
      std::snprintf(hex, sizeof hex, "~%02X", static_cast<unsigned char>(c));
      escaped += hex;
    }
  }
  return escaped;
}

std::string TildeUnescaped(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a tilde with two hex digits after it is decoded; "~4" at the end or "~zz" is copied as
    // it is.
    if (text[i] == '~' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      plain += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

}  // namespace corvina
