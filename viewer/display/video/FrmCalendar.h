// The small date picker of the video synchronisation dialog.
#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QPushButton>
#include <QWidget>

#include "foundation/DateTime.h"

namespace quorvel {

// Made for one use. OK or a double click on a day accepts; Escape cancels. GUI thread only.
class TFrmCalendar : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmCalendar(QWidget* Parent = nullptr);

  QCalendarWidget* Calendar = nullptr;
  QWidget* pnlBottom = nullptr;
  QPushButton* btnOk = nullptr;

  // The date part of Value is shown and selected.
  void SetDate(TDateTime Value);
  // The selected day (time 0).
  TDateTime GetDate() const;
};

// The day of a date-time and back (days since 30 December 1899).
QDate DateTimeToQDate(TDateTime Value);
TDateTime QDateToDateTime(const QDate& Date);

}  // namespace quorvel
