#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/DBConvertApp.h"

namespace corvina {

// The text import: no source database, the text import's session classes, the windowed run.
class TPellora : public TDBConvertApp {
 public:
  static constexpr const char* kWindowTitle = "Corvina";
  static constexpr const char* kNoDesktopMessage =
      "The desktop program is not available in this build; give command-line arguments to run a job.";

  // The source is a text file: no source database.
  void InitSourceDBKind() override { SetSourceDBKind({}); }
  std::unique_ptr<TSessionObjectFactory> CreateSessionObjectFactory() override;
  // Through the desktop program's runner; without one, says that there is no desktop program.
  int RunWindowed() override;

  // Installed by the desktop program: sets up the window system with the title kWindowTitle, shows
  // the main window and runs the message loop until it closes; returns the exit status.
  using TWindowedRunner = std::function<int(TPellora& app)>;
  static void SetWindowedRunner(TWindowedRunner runner);

 protected:
  std::string ProductCode() const override { return "TXMY"; }
};

}  // namespace corvina
