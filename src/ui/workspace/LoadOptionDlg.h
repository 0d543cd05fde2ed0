#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace corvina {

// "Options": the default column type of new tables. "OK" stores the choice at once through the
// saver; "Cancel" changes nothing.
class TLoadOptionDlg final : public QDialog {
  Q_OBJECT

 public:
  // candidates: the type object's field type modes; current: the setting as it stands.
  TLoadOptionDlg(const std::vector<std::string>& candidates, const std::string& current,
                 std::function<void(const std::string&)> saveDefaultFieldType, QWidget* parent = nullptr);

  void Ok();
  QComboBox* DefaultFieldTypeBox() const { return FDefaultFieldType; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* CancelButton() const { return FCancel; }

 private:
  std::function<void(const std::string&)> FSave;
  QComboBox* FDefaultFieldType;
  QPushButton* FOk;
  QPushButton* FCancel;
};

}  // namespace corvina
