#pragma once

#include <cstdint>
#include <string>

#include "platform/EventPump.h"
#include "platform/UserPrompt.h"
#include "ui/workspace/logic/FileChooser.h"

class QWidget;

namespace corvina {

// The core's event pump in the desktop program: the base class decides when (at most every
// ~30 ms); a pump processes what is pending for at most kMaxPumpMs.
class TQtEventPump final : public TThrottledEventPump {
 public:
  static constexpr int kMaxPumpMs = 10;

 protected:
  void Pump() override;
};

// Message boxes and questions over the active window.
class TQtUserPrompt final : public TUserPrompt {
 public:
  using TUserPrompt::Confirm;
  using TUserPrompt::ShowError;
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text, const std::string& title) override;
  bool Confirm(const std::string& text, bool safeAnswer, TConfirmKind kind) override;
  std::string AskText(const std::string& title, const std::string& prompt, const std::string& defaultText,
                      bool& ok) override;
  bool AcceptUnknownHostKey(const std::string& host, int port, const std::string& fingerprint, int bits) override;

  // The question about an unknown SSH server key.
  static std::string UnknownHostKeyText(const std::string& fingerprint, int bits);
};

class TQtFileChooser final : public TFileChooser {
 public:
  std::optional<std::string> OpenFile(const std::string& title, const std::string& filter,
                                      const std::string& defaultExt) override;
  std::optional<std::string> SaveFile(const std::string& title, const std::string& filter,
                                      const std::string& defaultExt, const std::string& fileName) override;
};

// The window a dialog of the core belongs to: the active window, else the main window.
QWidget* DialogParent();

}  // namespace corvina
