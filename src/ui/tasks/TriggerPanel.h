#pragma once

#include <QWidget>

#include "ui/tasks/logic/TaskTypes.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace corvina {

// "Trigger Details": one panel per kind, each headed "Select the time and day you want this
// task to start."; shared by the wizard and the property dialog.
class TTriggerPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit TTriggerPanel(QWidget* parent = nullptr);
  void SetTrigger(const TTrigger& trigger);
  // The controls read into a trigger of the shown kind ("T&he" makes a monthly one by weekday).
  TTrigger Trigger() const;

 signals:
  void Changed();

 private:
  QStackedWidget* FPages;
  TTriggerKind FKind = TTriggerKind::Daily;
  QDateEdit* FDate;
  QTimeEdit* FTime;
  QRadioButton* FEveryDay;
  QCheckBox* FRepeat;
  QSpinBox* FRepeatCount;
  QComboBox* FRepeatUnit;
  QRadioButton* FEveryNDays;
  QSpinBox* FDays;
  QSpinBox* FWeeks;
  QCheckBox* FWeekdays[7];
  QRadioButton* FByDate;
  QSpinBox* FMonthDay;
  QRadioButton* FByWeekday;
  QComboBox* FWhichWeek;
  QComboBox* FMonthWeekday;
  QCheckBox* FMonths[12];
};

}  // namespace corvina
