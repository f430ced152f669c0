// The date picker: a month calendar with an OK button below it.
#include "viewer/display/video/FrmCalendar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "foundation/ExceptionGuard.h"

namespace quorvel {

namespace {

const QDate& DayZero() {
  static const QDate Zero(1899, 12, 30);
  return Zero;
}

}  // namespace

QDate DateTimeToQDate(TDateTime Value) {
  if (!std::isfinite(Value)) return {};
  return DayZero().addDays(static_cast<qint64>(std::floor(Value)));
}

TDateTime QDateToDateTime(const QDate& Date) {
  return Date.isValid() ? static_cast<TDateTime>(DayZero().daysTo(Date)) : 0;
}

TFrmCalendar::TFrmCalendar(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmCalendar");
  setWindowTitle("Calendar");
  Calendar = new QCalendarWidget(this);
  Calendar->setObjectName("Calendar");
  Calendar->setGridVisible(true);
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName("pnlBottom");
  btnOk = new QPushButton("OK", pnlBottom);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  // The OK button stays in the middle of the bottom panel.
  auto* Bottom = new QHBoxLayout(pnlBottom);
  Bottom->addStretch(1);
  Bottom->addWidget(btnOk);
  Bottom->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Calendar, 1);
  Main->addWidget(pnlBottom);
  connect(btnOk, &QPushButton::clicked, this, Guarded("TFrmCalendar", "btnOkClick", [this] { accept(); }));
  // A double click (or Enter) on a day.
  connect(Calendar, &QCalendarWidget::activated, this,
          Guarded("TFrmCalendar", "CalendarDblClick", [this] { accept(); }));
}

void TFrmCalendar::SetDate(TDateTime Value) {
  const QDate Date = DateTimeToQDate(Value);
  if (Date.isValid()) Calendar->setSelectedDate(Date);
}

TDateTime TFrmCalendar::GetDate() const { return QDateToDateTime(Calendar->selectedDate()); }

}  // namespace quorvel
