/*
 * Converts filters to Qt's syntax and holds the single process-wide chooser.
 */
#include "ui/workspace/logic/FileChooser.h"

#include <vector>

#include "base/TextUtil.h"

namespace corvina {

namespace {
TFileChooser* gChooser = nullptr;
}  // namespace

std::string TFileChooser::QtFilter(const std::string& filter) {
  const std::vector<std::string> parts = SplitText(filter, '|');
  std::string out;
  // Walks the text as name/pattern pairs, and a trailing name without patterns is dropped: "Sql
  // File|*.sql;*.txt|Odd" gives "Sql File (*.sql *.txt)".
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string name = Trimmed(parts[i]);
    std::string patterns = Trimmed(parts[i + 1]);
    for (char& c : patterns) {
      if (c == ';') c = ' ';  // Qt separates the patterns of one filter by blanks
    }
    if (!Contains(name, "(")) name += " (" + patterns + ")";
    if (!out.empty()) out += ";;";
    out += name;
  }
  return out;
}

TFileChooser* CurrentFileChooser() { return gChooser; }

void SetCurrentFileChooser(TFileChooser* chooser) { gChooser = chooser; }

}  // namespace corvina
