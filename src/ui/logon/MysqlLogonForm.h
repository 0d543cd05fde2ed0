#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/logon/DBLogonForm.h"
#include "ui/logon/logic/LogonControls.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace corvina {

class TMysqlDBLogonOption;

// The MySQL logon: a list of the saved connections, a "MySQL" tab with the server's settings and
// an "SSH" tab with the tunnel's. Reads and writes the logon's TMysqlDBLogonOption.
class TMysqlLogonForm final : public TDBLogonForm {
  Q_OBJECT

 public:
  explicit TMysqlLogonForm(TObject* owner = nullptr);
  std::string ClassName() const override { return "TMysqlLogonForm"; }

  // Lists the server's schemas when the database text changed since the last listing.
  void cbbDatabaseDropDown();
  void chkUseSSHClick();
  // Loads the saved connection picked in the recent list.
  void cbbRecentDatabasesSelect(int index);

  TMysqlLogonControls ReadControls() const;
  void ShowControls(const TMysqlLogonControls& controls);

 protected:
  void InitControls() override;
  bool ValidateControls() override;
  void ControlsToOption() override;
  void AfterConnected() override;

 private:
  QWidget* BuildMySQLTab();
  QWidget* BuildSSHTab();
  TMysqlDBLogonOption& Option() const;
  std::vector<std::string> ListSchemas() const;
  void ShowSchemas(const std::vector<std::string>& schemas, const std::string& text);

  QComboBox* FRecentDatabases = nullptr;
  QTabWidget* FPages = nullptr;
  QWidget* FMySQLTab = nullptr;
  QWidget* FSSHTab = nullptr;
  QLineEdit* FServer = nullptr;
  QLineEdit* FPort = nullptr;
  QLineEdit* FUsername = nullptr;
  QLineEdit* FPassword = nullptr;
  QCheckBox* FSavePassword = nullptr;
  QComboBox* FDatabase = nullptr;
  QCheckBox* FUseUnicode = nullptr;
  QCheckBox* FUseSSH = nullptr;
  QLineEdit* FSSHHost = nullptr;
  QSpinBox* FSSHPort = nullptr;
  QLineEdit* FSSHUserName = nullptr;
  QLineEdit* FSSHPassword = nullptr;
  QCheckBox* FSSHSavePassword = nullptr;
  // The database text the schema list belongs to; unset until listed.
  std::optional<std::string> FListedText;
};

}  // namespace corvina
