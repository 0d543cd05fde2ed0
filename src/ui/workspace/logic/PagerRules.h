#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvina {

// The tab strip's rules, apart from the widgets.
struct TPagerRules {
  // The tab to activate after the tab at removedIndex was closed, counted among the tabs that
  // remain: the one before it, the last one when the first was removed; nullopt when none remain.
  static std::optional<std::int32_t> TabAfterClose(std::int32_t removedIndex, std::int32_t remainingCount);
  // The caption a rename gives: the name as typed, or nothing when it is blank once trimmed.
  static std::optional<std::string> RenamedCaption(const std::string& typed);
};

// Whether the start dialog comes up by itself when the main window first shows.
bool ShouldShowStartDialog(bool connected, bool showOnStart, bool alreadyShown);

}  // namespace corvina
