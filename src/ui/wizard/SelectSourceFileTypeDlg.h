#pragma once

#include <string>

#include <QDialog>

class QGroupBox;
class QRadioButton;

namespace corvina {

// "Select Convert Type": where the one file comes from. Only "OK" sets the flag.
class TSelectSourceFileTypeDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit TSelectSourceFileTypeDlg(QWidget* parent = nullptr);
  // Hides "Format", clears the flag and shows the dialog modally; true when "OK" was pressed.
  bool Choose();
  bool Accepted() const { return FAccepted; }
  // The chosen "From" item's text: "File" or "Url".
  std::string FromText() const;

 private:
  QGroupBox* FFormat = nullptr;
  QRadioButton* FFile = nullptr;
  QRadioButton* FUrl = nullptr;
  bool FAccepted = false;
};

}  // namespace corvina
