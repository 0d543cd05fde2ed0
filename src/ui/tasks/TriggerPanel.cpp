/*
 * Builds the "Trigger Details" editor and converts between its controls and a TTrigger. The
 * constructor stacks four pages (once, daily, weekly, monthly) under a shared start time and date.
 * SetTrigger fills every page from a trigger, stores its kind in FKind and shows the matching
 * page; Trigger reads back only the controls of that stored kind, so SetTrigger should run before
 * Trigger is relied on. Changed is emitted by SetTrigger and by the weekday, month and "T&he"
 * controls only.
 */
#include "ui/tasks/TriggerPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace corvina {

namespace {

// Index i is the weekday whose bit is 1 << i in a weekday mask, Sunday first; kWeekdayNames uses
// the same order, so a combo row maps straight to a bit.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Index i is the month whose bit is 1 << i in a month mask.
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kWeekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

QSpinBox* Spin(int low, int high, int value, const char* name, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(low, high);
  spin->setValue(value);
  spin->setObjectName(name);
  return spin;
}

template <typename T>
T* Named(T* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

// Bit i is set when boxes[i] is checked: with only Mon and Wed ticked (indexes 1 and 3) the mask
// is 2 + 8 = 10.
unsigned Mask(QCheckBox* const* boxes, int count) {
  unsigned mask = 0;
  for (int i = 0; i < count; ++i) {
    if (boxes[i]->isChecked()) mask |= 1u << i;
  }
  return mask;
}

// Index of the lowest of the seven weekday bits: a mask with bits 2 and 5 gives 2, and an empty
// mask also gives 0, which selects Sunday.
int LowestBit(unsigned mask) {
  for (int i = 0; i < 7; ++i) {
    if ((mask & (1u << i)) != 0) return i;
  }
  return 0;
}

}  // namespace

TTriggerPanel::TTriggerPanel(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Select the time and day you want this task to start.", this));
  auto* when = new QHBoxLayout;
  FTime = Named(new QTimeEdit(QTime(9, 0), this), "edtStartTime");
  FTime->setDisplayFormat("HH:mm");
  FDate = Named(new QDateEdit(QDate::currentDate(), this), "edtStartDate");
  FDate->setDisplayFormat("yyyy-MM-dd");
  FDate->setCalendarPopup(true);
  when->addWidget(new QLabel("Start time:", this));
  when->addWidget(FTime);
  when->addWidget(new QLabel("Start date:", this));
  when->addWidget(FDate);
  when->addStretch();
  layout->addLayout(when);
  FPages = new QStackedWidget(this);
  layout->addWidget(FPages, 1);

  // Page order 0 once, 1 daily, 2 weekly, 3 monthly must match the index SetTrigger computes.
  FPages->addWidget(new QWidget(FPages));  // once: time and date only

  auto* daily = new QWidget(FPages);
  auto* dailyGrid = new QGridLayout(daily);
  FEveryDay = Named(new QRadioButton("Every d&ay", daily), "rbEveryDay");
  // Both radio buttons of a page share one parent, so Qt keeps "Every d&ay" and "&Every"
  // exclusive, as it does "&Day" and "T&he".
  FEveryDay->setChecked(true);
  FRepeat = Named(new QCheckBox("Repeat task every ", daily), "chkRepeat");
  FRepeatCount = Spin(1, 60, 5, "speRepeat", daily);
  FRepeatUnit = Named(new QComboBox(daily), "cbbRepeatUnit");
  FRepeatUnit->addItems({"minute(s)", "hour(s)"});
  FEveryNDays = Named(new QRadioButton("&Every", daily), "rbEveryNDays");
  // Intervals of 2 to 7 days; an interval of 1 is expressed by "Every d&ay" instead.
  FDays = Spin(2, 7, 2, "speDays", daily);
  dailyGrid->addWidget(FEveryDay, 0, 0);
  dailyGrid->addWidget(FRepeat, 1, 1);
  dailyGrid->addWidget(FRepeatCount, 1, 2);
  dailyGrid->addWidget(FRepeatUnit, 1, 3);
  dailyGrid->addWidget(FEveryNDays, 2, 0);
  dailyGrid->addWidget(FDays, 2, 1);
  dailyGrid->addWidget(new QLabel("days", daily), 2, 2);
  dailyGrid->setRowStretch(3, 1);
  dailyGrid->setColumnStretch(4, 1);
  FPages->addWidget(daily);

  auto* weekly = new QWidget(FPages);
  auto* weeklyGrid = new QGridLayout(weekly);
  weeklyGrid->addWidget(new QLabel("Every", weekly), 0, 0);
  FWeeks = Spin(1, 52, 1, "speWeeks", weekly);
  weeklyGrid->addWidget(FWeeks, 0, 1);
  weeklyGrid->addWidget(new QLabel("weeks", weekly), 0, 2);
  for (int i = 0; i < 7; ++i) {
    FWeekdays[i] = Named(new QCheckBox(kDays[i], weekly), QString("chkDay") + kDays[i]);
    // Four boxes per row: Sun to Wed on row 1, Thu to Sat on row 2.
    weeklyGrid->addWidget(FWeekdays[i], 1 + i / 4, i % 4);
  }
  weeklyGrid->setRowStretch(3, 1);
  FPages->addWidget(weekly);

  auto* monthly = new QWidget(FPages);
  auto* monthlyGrid = new QGridLayout(monthly);
  FByDate = Named(new QRadioButton("&Day", monthly), "rbDay");
  FByDate->setChecked(true);
  FMonthDay = Spin(1, 31, 1, "speMonthDay", monthly);
  FByWeekday = Named(new QRadioButton("T&he", monthly), "rbThe");
  FWhichWeek = Named(new QComboBox(monthly), "cbbWhichWeek");
  FWhichWeek->addItems({"First", "Second", "Third", "Forth", "Last"});
  FMonthWeekday = Named(new QComboBox(monthly), "cbbWeekday");
  for (const char* day : kWeekdayNames) FMonthWeekday->addItem(day);
  monthlyGrid->addWidget(FByDate, 0, 0);
  monthlyGrid->addWidget(FMonthDay, 0, 1);
  monthlyGrid->addWidget(FByWeekday, 1, 0);
  monthlyGrid->addWidget(FWhichWeek, 1, 1);
  monthlyGrid->addWidget(FMonthWeekday, 1, 2);
  monthlyGrid->addWidget(new QLabel("of the month(s):", monthly), 2, 0, 1, 3);
  for (int i = 0; i < 12; ++i) {
    FMonths[i] = Named(new QCheckBox(kMonths[i], monthly), QString("chkMonth") + kMonths[i]);
    // Every month starts ticked, so a new monthly trigger covers all twelve until boxes are
    // cleared.
    FMonths[i]->setChecked(true);
    monthlyGrid->addWidget(FMonths[i], 3 + i / 6, i % 6);
  }
  monthlyGrid->setRowStretch(5, 1);
  FPages->addWidget(monthly);

  // Time, date, spin boxes and combos change without emitting Changed.
  for (QCheckBox* box : FWeekdays) connect(box, &QCheckBox::toggled, this, &TTriggerPanel::Changed);
  for (QCheckBox* box : FMonths) connect(box, &QCheckBox::toggled, this, &TTriggerPanel::Changed);
  connect(FByWeekday, &QRadioButton::toggled, this, &TTriggerPanel::Changed);
}

void TTriggerPanel::SetTrigger(const TTrigger& t) {
  // Pages alone cannot tell MonthlyDate from MonthlyDow, so the kind is kept for Trigger.
  FKind = t.Kind;
  FTime->setTime(QTime(t.Hour, t.Minute));
  FDate->setDate(QDate(t.Year, t.Month, t.Day));
  // An interval of 0 or 1 selects "Every d&ay"; the 2–7 range of the spin box then clamps a value
  // of 1 to 2.
  FEveryNDays->setChecked(t.DaysInterval > 1);
  FEveryDay->setChecked(t.DaysInterval <= 1);
  FDays->setValue(t.DaysInterval);
  FRepeat->setChecked(t.RepeatMinutes > 0);
  // Whole hours are shown in hours: 120 minutes gives "hour(s)" with count 2, while 45 stays 45
  // "minute(s)". Without repetition the count keeps its previous value.
  const bool hours = t.RepeatMinutes > 0 && t.RepeatMinutes % 60 == 0;
  FRepeatUnit->setCurrentIndex(hours ? 1 : 0);
  if (t.RepeatMinutes > 0) FRepeatCount->setValue(hours ? t.RepeatMinutes / 60 : t.RepeatMinutes);
  FWeeks->setValue(t.WeeksInterval);
  for (int i = 0; i < 7; ++i) FWeekdays[i]->setChecked((t.WeekdayMask & (1u << i)) != 0);
  FMonthDay->setValue(t.MonthDay);
  FByWeekday->setChecked(t.Kind == TTriggerKind::MonthlyDow);
  FByDate->setChecked(t.Kind != TTriggerKind::MonthlyDow);
  // WhichWeek 1 to 5 maps to rows "First" to "Last"; any other value shows "First".
  FWhichWeek->setCurrentIndex(t.WhichWeek >= 1 && t.WhichWeek <= 5 ? t.WhichWeek - 1 : 0);
  FMonthWeekday->setCurrentIndex(LowestBit(t.WeekdayMask));
  // Month boxes change only for monthly kinds; otherwise they keep what they showed, all ticked on
  // a fresh panel.
  if (t.Kind == TTriggerKind::MonthlyDate || t.Kind == TTriggerKind::MonthlyDow) {
    for (int i = 0; i < 12; ++i) FMonths[i]->setChecked((t.MonthMask & (1u << i)) != 0);
  }
  // Any kind other than once, daily or weekly shows the monthly page.
  const int page = t.Kind == TTriggerKind::Once ? 0
                   : t.Kind == TTriggerKind::Daily ? 1
                   : t.Kind == TTriggerKind::Weekly ? 2
                                                    : 3;
  FPages->setCurrentIndex(page);
  // The date stays read-only for weekly and monthly kinds, yet Trigger still copies it into the
  // result.
  FDate->setEnabled(t.Kind == TTriggerKind::Once || t.Kind == TTriggerKind::Daily);
  emit Changed();
}

TTrigger TTriggerPanel::Trigger() const {
  TTrigger t;
  t.Kind = FKind;
  const QDate date = FDate->date();
  t.Year = date.year();
  t.Month = date.month();
  t.Day = date.day();
  t.Hour = FTime->time().hour();
  t.Minute = FTime->time().minute();
  if (FKind == TTriggerKind::Daily) {
    t.DaysInterval = FEveryNDays->isChecked() ? FDays->value() : 1;
    // Repetition counts only with "Every d&ay": 2 "hour(s)" gives 120 minutes, 5 "minute(s)" gives
    // 5.
    if (FEveryDay->isChecked() && FRepeat->isChecked()) {
      t.RepeatMinutes = FRepeatCount->value() * (FRepeatUnit->currentIndex() == 1 ? 60 : 1);
    }
  }
  if (FKind == TTriggerKind::Weekly) {
    t.WeeksInterval = FWeeks->value();
    t.WeekdayMask = Mask(FWeekdays, 7);
  }
  if (FKind == TTriggerKind::MonthlyDate || FKind == TTriggerKind::MonthlyDow) {
    // The radio, not FKind, picks MonthlyDate or MonthlyDow, so a date trigger can come back as a
    // weekday one.
    t.Kind = FByWeekday->isChecked() ? TTriggerKind::MonthlyDow : TTriggerKind::MonthlyDate;
    t.MonthDay = FMonthDay->value();
    t.WhichWeek = FWhichWeek->currentIndex() + 1;
    // One bit only: row "Tuesday" (2) gives 4; for MonthlyDate the weekday mask keeps its default.
    if (t.Kind == TTriggerKind::MonthlyDow) t.WeekdayMask = 1u << FMonthWeekday->currentIndex();
    t.MonthMask = Mask(FMonths, 12);
  }
  return t;
}

}  // namespace corvina
