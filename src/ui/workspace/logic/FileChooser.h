#pragma once

#include <optional>
#include <string>

namespace corvina {

// Every file dialog of the windows goes through this, so that tests can answer it. Filters are
// written as the dialogs of the program name them: "Sql File (*.sql)|*.sql", pairs separated by "|".
class TFileChooser {
 public:
  virtual ~TFileChooser() = default;
  // The chosen file, or nothing when the user cancelled.
  virtual std::optional<std::string> OpenFile(const std::string& title, const std::string& filter,
                                              const std::string& defaultExt) = 0;
  virtual std::optional<std::string> SaveFile(const std::string& title, const std::string& filter,
                                              const std::string& defaultExt, const std::string& fileName) = 0;

  // "Name (*.a)|*.a|Other|*.b" as a Qt filter: "Name (*.a);;Other (*.b)"; a name that already
  // shows its patterns keeps them.
  static std::string QtFilter(const std::string& filter);
};

TFileChooser* CurrentFileChooser();               // null until the desktop program installs one
void SetCurrentFileChooser(TFileChooser* chooser);  // borrowed

}  // namespace corvina
