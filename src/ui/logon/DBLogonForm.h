#pragma once

#include <QDialog>
#include <string>

#include "db/DBLogon.h"

class QLabel;
class QPushButton;

namespace corvina {

// The logon dialog of any database kind. A derived form builds the controls of its kind and names
// them; this base finds lblConnect, btnConnect and btnHelp by name, runs the connect step and
// saves the connection once it is open. The dialog works on the logon's own connection, tunnel
// and option, and leaves both closed after a failure.
class TDBLogonForm : public QDialog, public TDBLogonDialog {
  Q_OBJECT

 public:
  static constexpr const char* kNotConnected = "Not Connected.";
  static constexpr const char* kConnecting = "Connecting ...";
  static constexpr const char* kConnected = "Connected.";
  static constexpr const char* kCannotConnect = "Cannot Connect.";

  // The owner is not a widget: the logon driver owns the form, so it has no Qt parent.
  explicit TDBLogonForm(TObject* owner = nullptr);
  ~TDBLogonForm() override;
  std::string ClassName() const override { return "TDBLogonForm"; }

  bool Execute(TDBLogon& logon, TFormUseMode mode) override;
  // Everything Execute does before the dialog shows: the named controls, the texts of the mode,
  // InitControls. Raises "Can not find '<name>' in '<form name>'" for a missing control.
  void Prepare(TDBLogon& logon, TFormUseMode mode);

  // The Connect button. A failure shows "Cannot Connect." and raises the error again.
  void btnConnectClick();
  void btnHelpClick();
  // "logon/" + provider name in lower case + "_logon.html", inside the help folder.
  std::string HelpTopic() const;

 protected:
  virtual void InitControls() = 0;
  // False (with the user told and sent to the field) when the controls cannot be used.
  virtual bool ValidateControls() = 0;
  virtual void ControlsToOption() = 0;
  // Runs on the open connection before it is saved, e.g. to settle on a database.
  virtual void AfterConnected() {}

  TDBLogon& Logon() const;
  void SetStatus(const std::string& text, bool failed = false);

 private:
  void FindControls();
  void SaveConnection();

  TDBLogon* FLogon = nullptr;  // borrowed, set by Prepare
  TFormUseMode FMode = TFormUseMode::fumSingleLogon;
  QLabel* FLblConnect = nullptr;
  QPushButton* FBtnConnect = nullptr;
  QPushButton* FBtnHelp = nullptr;
};

}  // namespace corvina
