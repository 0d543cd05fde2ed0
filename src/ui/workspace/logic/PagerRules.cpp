/*
 * Keeps the tab strip's choice after a close, the rename check and the start-dialog decision apart
 * from the widgets.
 */
#include "ui/workspace/logic/PagerRules.h"

#include "base/TextUtil.h"

namespace corvina {

std::optional<std::int32_t> TPagerRules::TabAfterClose(std::int32_t removedIndex, std::int32_t remainingCount) {
  if (remainingCount <= 0) return std::nullopt;
  // Removing tab 0 with 3 left activates 2; removing tab 2 with 2 left gives 1; removing tab 5
  // with 2 left is clamped to 1.
  if (removedIndex <= 0) return remainingCount - 1;
  return removedIndex - 1 < remainingCount ? removedIndex - 1 : remainingCount - 1;
}

std::optional<std::string> TPagerRules::RenamedCaption(const std::string& typed) {
  // Only the check trims; a non-blank name keeps its blanks.
  if (TrimView(typed).empty()) return std::nullopt;
  return typed;
}

bool ShouldShowStartDialog(bool connected, bool showOnStart, bool alreadyShown) {
  return connected && showOnStart && !alreadyShown;
}

}  // namespace corvina
