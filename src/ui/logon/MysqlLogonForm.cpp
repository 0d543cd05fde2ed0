/*
 * MySQL logon dialog, built in code and implementing the base form's hooks. Each widget gets an
 * object name, so the base can find lblConnect, btnConnect and btnHelp. Widgets are read into a
 * plain TMysqlLogonControls value and shown from one, so validation and option conversion stay in
 * the logic functions, working on the logon's TMysqlDBLogonOption. Dropping down the database box
 * lists schemas through a short-lived connection, and AfterConnected picks a user schema when none
 * was typed. FListedText records which database text the current list belongs to, so a repeated
 * drop-down does not reconnect.
 */
#include "ui/logon/MysqlLogonForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "base/TextUtil.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/LogonOption.h"
#include "db/UniConnection.h"
#include "platform/UserPrompt.h"
#include "ui/logon/WaitCursor.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

// Fixed pixel width shared by both port editors.
constexpr int kPortDigitsWidth = 70;
constexpr int kFormMinimumWidth = 500;
// Upper bound for both the MySQL port text and the SSH port spin box.
constexpr int kMaxPort = 65535;

// Short converters between std::string and QString, used throughout to move values between widgets
// and option fields.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// An editable drop-down that fills its list just before it opens.
class TDropDownComboBox final : public QComboBox {
 public:
  TDropDownComboBox(std::function<void()> onDropDown, QWidget* parent)
      : QComboBox(parent), FOnDropDown(std::move(onDropDown)) {}
  // The callback runs inside Guarded so that an error is reported there rather than escaping into
  // Qt. The list still opens afterwards, even when the callback failed.
  void showPopup() override {
    Guarded(FOnDropDown);
    QComboBox::showPopup();
  }

 private:
  std::function<void()> FOnDropDown;
};

// Sets the object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression.
template <class T>
T* Named(T* control, const char* name) {
  control->setObjectName(name);
  return control;
}

QLineEdit* PasswordEdit(QWidget* parent, const char* name) {
  auto* edit = Named(new QLineEdit(parent), name);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// A caption in the given column of the grid, pointing at its control in the next column.
void AddRow(QGridLayout& grid, int row, const QString& caption, QWidget* control, int column = 0) {
  // The caption is created on the control's own parent, so it lives on the same tab page; setBuddy
  // ties the caption to that control.
  auto* label = new QLabel(caption, control->parentWidget());
  label->setBuddy(control);
  grid.addWidget(label, row, column);
  grid.addWidget(control, row, column + 1);
}

}  // namespace

// Order matters here: the tabs must be built before the connects below, since FUseSSH only exists
// after BuildSSHTab.
TMysqlLogonForm::TMysqlLogonForm(TObject* owner) : TDBLogonForm(owner) {
  setObjectName("MysqlLogonForm");
  auto* layout = new QVBoxLayout(this);

  auto* recentRow = new QHBoxLayout;
  FRecentDatabases = Named(new QComboBox(this), "cbbRecentDatabases");
  // This size policy keeps long saved-connection names from widening the row; the stretch factor
  // below gives the box the rest of the row.
  FRecentDatabases->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  auto* recentLabel = new QLabel("Recent Databases:", this);
  recentLabel->setBuddy(FRecentDatabases);
  recentRow->addWidget(recentLabel);
  recentRow->addWidget(FRecentDatabases, 1);
  layout->addLayout(recentRow);

  FPages = Named(new QTabWidget(this), "pgcLogon");
  FMySQLTab = BuildMySQLTab();
  FSSHTab = BuildSSHTab();
  FPages->addTab(FMySQLTab, "MySQL");
  FPages->addTab(FSSHTab, "SSH");
  layout->addWidget(FPages);

  auto* bottom = new QHBoxLayout;
  // These three object names must match what the base's FindControls looks for, or Prepare raises.
  bottom->addWidget(Named(new QLabel(this), "lblConnect"), 1);
  bottom->addWidget(Named(new QPushButton("Connect", this), "btnConnect"));
  bottom->addWidget(Named(new QPushButton("Help", this), "btnHelp"));
  layout->addLayout(bottom);
  setMinimumWidth(kFormMinimumWidth);

  // activated fires only on a user choice, not on setCurrentIndex, which is why InitControls calls
  // cbbRecentDatabasesSelect itself.
  connect(FRecentDatabases, &QComboBox::activated, this,
          [this](int index) { Guarded([this, index] { cbbRecentDatabasesSelect(index); }); });
  connect(FUseSSH, &QCheckBox::toggled, this, [this] { chkUseSSHClick(); });
  // Sets the SSH fields' enabled state to match the initially unchecked box.
  chkUseSSHClick();
}

QWidget* TMysqlLogonForm::BuildMySQLTab() {
  auto* page = Named(new QWidget(this), "tsMySQL");
  auto* grid = new QGridLayout(page);
  FServer = Named(new QLineEdit(page), "edServer");
  FPort = Named(new QLineEdit(page), "edPort");
  // The validator keeps typed digits within 0..65535, but the field may still be empty; the port
  // is kept as text.
  FPort->setValidator(new QIntValidator(0, kMaxPort, FPort));
  FPort->setFixedWidth(kPortDigitsWidth);
  FUsername = Named(new QLineEdit(page), "edUsername");
  FPassword = PasswordEdit(page, "edPassword");
  FSavePassword = Named(new QCheckBox("Save Password", page), "chkSavePassword");
  // Editable, with NoInsert so a typed database name is never added to the list; the list is
  // filled only by cbbDatabaseDropDown and ShowSchemas.
  FDatabase = Named(new TDropDownComboBox([this] { cbbDatabaseDropDown(); }, page), "cbbDatabase");
  FDatabase->setEditable(true);
  FDatabase->setInsertPolicy(QComboBox::NoInsert);
  FUseUnicode = Named(new QCheckBox("Use Unicode", page), "chkUseUnicode");

  // Grid columns: caption 0, control 1, second caption 2, second control 3; the port sits in
  // columns 2 and 3 of the host's row.
  AddRow(*grid, 0, "MySQL Host Address:", FServer);
  AddRow(*grid, 0, "Port:", FPort, 2);
  AddRow(*grid, 1, "Username:", FUsername);
  AddRow(*grid, 2, "Password:", FPassword);
  grid->addWidget(FSavePassword, 2, 2, 1, 2);
  AddRow(*grid, 3, "Database:", FDatabase);
  grid->addWidget(FUseUnicode, 4, 1);
  // Column 1 takes the spare width, and the stretched empty row keeps the fields packed at the
  // top.
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(5, 1);
  return page;
}

QWidget* TMysqlLogonForm::BuildSSHTab() {
  auto* page = Named(new QWidget(this), "tsSSH");
  auto* grid = new QGridLayout(page);
  FUseSSH = Named(new QCheckBox("Use SSH Tunneling", page), "chkUseSSH");
  FSSHHost = Named(new QLineEdit(page), "edSSHHost");
  FSSHPort = Named(new QSpinBox(page), "seSSHPort");
  FSSHPort->setRange(0, kMaxPort);
  // Starts at the option's default SSH port until a saved connection is shown.
  FSSHPort->setValue(TSSHConnectionOption::kDefaultSSHPort);
  FSSHPort->setFixedWidth(kPortDigitsWidth);
  FSSHUserName = Named(new QLineEdit(page), "edSSHUserName");
  FSSHPassword = PasswordEdit(page, "edSSHPassword");
  FSSHSavePassword = Named(new QCheckBox("Save Password", page), "chkSSHSavePassword");

  // The tick box spans all four columns above the fields it enables.
  grid->addWidget(FUseSSH, 0, 0, 1, 4);
  AddRow(*grid, 1, "SSH Host Address:", FSSHHost);
  AddRow(*grid, 1, "SSH Port:", FSSHPort, 2);
  AddRow(*grid, 2, "SSH Username:", FSSHUserName);
  AddRow(*grid, 3, "SSH Password:", FSSHPassword);
  grid->addWidget(FSSHSavePassword, 3, 2, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);
  return page;
}

TMysqlDBLogonOption& TMysqlLogonForm::Option() const {
  // Raises when the logon carries an option of another kind, so every caller may use MySQL fields
  // without checking.
  auto* option = dynamic_cast<TMysqlDBLogonOption*>(&Logon().LogonOption());
  if (option == nullptr) throw Error("The MySQL logon dialog needs a MySQL logon option.");
  return *option;
}

TMysqlLogonControls TMysqlLogonForm::ReadControls() const {
  TMysqlLogonControls controls;
  controls.Server = S(FServer->text());
  controls.Port = S(FPort->text());
  controls.Username = S(FUsername->text());
  controls.Password = S(FPassword->text());
  controls.SavePassword = FSavePassword->isChecked();
  // currentText is used, so a database name typed but not in the list still counts; nothing is
  // trimmed here.
  controls.Database = S(FDatabase->currentText());
  controls.UseUnicode = FUseUnicode->isChecked();
  controls.UseSSH = FUseSSH->isChecked();
  controls.SSHHost = S(FSSHHost->text());
  controls.SSHPort = FSSHPort->value();
  controls.SSHUserName = S(FSSHUserName->text());
  controls.SSHPassword = S(FSSHPassword->text());
  controls.SSHSavePassword = FSSHSavePassword->isChecked();
  return controls;
}

// Writes every field from the value. Default-constructed controls give localhost, 3306, root and
// Use Unicode on.
void TMysqlLogonForm::ShowControls(const TMysqlLogonControls& controls) {
  FServer->setText(Q(controls.Server));
  FPort->setText(Q(controls.Port));
  FUsername->setText(Q(controls.Username));
  FPassword->setText(Q(controls.Password));
  FSavePassword->setChecked(controls.SavePassword);
  // A schema list belongs to the server it was read from.
  FDatabase->clear();
  // The typed database is set after the list is cleared, so the edit text is not lost with the old
  // list.
  FDatabase->setEditText(Q(controls.Database));
  // With the list gone, the next drop-down must list again whatever the text.
  FListedText.reset();
  FUseUnicode->setChecked(controls.UseUnicode);
  FUseSSH->setChecked(controls.UseSSH);
  FSSHHost->setText(Q(controls.SSHHost));
  FSSHPort->setValue(controls.SSHPort);
  FSSHUserName->setText(Q(controls.SSHUserName));
  FSSHPassword->setText(Q(controls.SSHPassword));
  FSSHSavePassword->setChecked(controls.SSHSavePassword);
  // setChecked emits toggled only on a change, so this call keeps the SSH fields' enabled state
  // right even when the box kept its state.
  chkUseSSHClick();
}

void TMysqlLogonForm::InitControls() {
  const TMysqlDBLogonOption& option = Option();
  // The recent list is rebuilt from the registry's saved names each time the dialog is prepared.
  const std::vector<std::string> names = option.SavedConnectionNames();
  FRecentDatabases->clear();
  for (const auto& name : names) FRecentDatabases->addItem(Q(name));
  const std::optional<std::string> initial = InitialConnection(names, option.LastConnectionName());
  if (!initial) {
    // With no saved connection, the defaults are shown.
    ShowControls(TMysqlLogonControls{});
    return;
  }
  // InitialConnection returns a name taken from the same list, so the exact match finds it.
  const int index = FRecentDatabases->findText(Q(*initial), Qt::MatchExactly);
  FRecentDatabases->setCurrentIndex(index);
  cbbRecentDatabasesSelect(index);
}

void TMysqlLogonForm::cbbRecentDatabasesSelect(int index) {
  // A negative index, as findText gives for no match, leaves the fields as they are.
  if (index < 0) return;
  // Read into a fresh option: the registry holds the SSH values only for tunnelled connections.
  TMysqlDBLogonOption saved;
  // The item's text is used as the saved connection's name.
  saved.LoadFromRegistry(S(FRecentDatabases->itemText(index)));
  ShowControls(OptionToControls(saved));
}

bool TMysqlLogonForm::ValidateControls() {
  // Only the SSH fields are checked, so any gap is on the SSH tab, which is brought to the front
  // below.
  const std::optional<TLogonControlsGap> gap = ValidateLogonControls(ReadControls());
  if (!gap) return true;
  CurrentUserPrompt().ShowMessage(gap->Message);
  FPages->setCurrentWidget(FSSHTab);
  switch (gap->Field) {
    case TLogonField::SSHHost:
      FSSHHost->setFocus();
      break;
    case TLogonField::SSHUserName:
      FSSHUserName->setFocus();
      break;
    case TLogonField::SSHPassword:
      FSSHPassword->setFocus();
      break;
  }
  return false;
}

// Qualified with corvina:: to reach the free function of the same name instead of recursing into
// this member.
void TMysqlLogonForm::ControlsToOption() { corvina::ControlsToOption(ReadControls(), Option()); }

// A dictionary of the provider's kind is created by class name for each call and bound to the
// logon's connection to read the schema names.
std::vector<std::string> TMysqlLogonForm::ListSchemas() const {
  TUniConnection& connection = Logon().Connection();
  const auto dictionary = TRttiUtil::CreateAs<TDBDictionary>(
      TDBKinds::ClassName(connection.ProviderName(), TDBKinds::kDBDictionary), "TDBDictionary");
  dictionary->SetConnection(&connection);
  return dictionary->GetSchemas();
}

// Selects the entry equal to text, else the first. E.g. schemas {"a","b"} with text "c" select
// "a", and FListedText becomes "a".
void TMysqlLogonForm::ShowSchemas(const std::vector<std::string>& schemas, const std::string& text) {
  FDatabase->clear();
  for (const auto& schema : schemas) FDatabase->addItem(Q(schema));
  const int index = ListedIndex(schemas, text);
  if (index >= 0) FDatabase->setCurrentIndex(index);
  FListedText = Trimmed(S(FDatabase->currentText()));
}

void TMysqlLogonForm::AfterConnected() {
  TMysqlDBLogonOption& option = Option();
  // The option's database was trimmed by ControlsToOption, so a blank-only entry also counts as
  // none.
  if (!option.Database.empty()) return;
  const std::vector<std::string> schemas = ListSchemas();
  const std::string schema = FirstUserSchema(schemas);
  // An empty schema list leaves the connection and option without a database.
  if (schema.empty()) return;
  // The connection and the option are both updated before SaveConnection runs, so the saved entry
  // carries the chosen schema.
  Logon().Connection().SetDatabase(schema);
  option.Database = schema;
  ShowSchemas(schemas, schema);
}

void TMysqlLogonForm::cbbDatabaseDropDown() {
  const std::string typed = Trimmed(S(FDatabase->currentText()));
  // The list already belongs to this text; re-listing would open another connection for the same
  // result.
  if (FListedText && *FListedText == typed) return;
  TDBLogon& logon = Logon();
  std::vector<std::string> schemas;
  try {
    const TWaitCursor wait;
    // This writes the form's current values into the logon's option before connecting.
    ControlsToOption();
    logon.LogonOption().WriteConnectionAndTunnel(logon.Connection(), logon.Tunnel());
    // Connects with no database, so the listing does not depend on the typed name.
    logon.Connection().SetDatabase({});
    logon.Connect();
    schemas = ListSchemas();
    // The connection is only for listing and is closed either way; errors are shown here, and the
    // list stays as it was.
    logon.Logoff();
  } catch (const std::exception& e) {
    logon.Logoff();
    CurrentUserPrompt().ShowError(e.what());
    return;
  }
  ShowSchemas(schemas, typed);
}

void TMysqlLogonForm::chkUseSSHClick() {
  const bool tunnel = FUseSSH->isChecked();
  // The tick box enables or disables the four SSH inputs together.
  for (QWidget* edit : std::initializer_list<QWidget*>{FSSHHost, FSSHPort, FSSHUserName, FSSHPassword})
    edit->setEnabled(tunnel);
}

}  // namespace corvina
