// The dialog in which the user types the start, end and duration of one time window. It
// shows the span of the open recordings, keeps start, end and duration consistent while the
// user types, and refuses a start outside the recordings. The opener fills it through the
// setters (range first, then the window's start and end, then the start lock), shows it
// modally and on OK reads StartTime and EndTime.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "foundation/HPDateTime.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quorvel {

class TMaskEditFixed;

// Indices of CBTimeUnits.
inline constexpr int32_t tuSeconds = 0;
inline constexpr int32_t tuMinutes = 1;
inline constexpr int32_t tuHours = 2;
inline constexpr int32_t tuDays = 3;
inline constexpr int32_t tuTime = 4;
inline constexpr int32_t tuDaysTime = 5;

// Made for one use. GUI thread only. Texts are English, dates "dd-mmm-yyyy" upper-cased,
// times "hh:nn:ssss" with the fraction digits they need; a decimal comma typed in a time
// or a duration reads as the decimal point.
class TFormEditScreenTime : public QDialog {
  Q_OBJECT

 public:
  explicit TFormEditScreenTime(QWidget* Parent = nullptr);
  ~TFormEditScreenTime() override;

  // The first start and last end of the recordings (kept as given).
  void SetRangeStart(const IHPDateTime& Time);
  void SetRangeEnd(const IHPDateTime& Time);
  // The window's start and end (copies are kept); the duration follows them.
  void SetStartTime(const IHPDateTime& Time);
  void SetEndTime(const IHPDateTime& Time);
  // Disables the start edits.
  void SetStartLocked(bool Locked);

  const IHPDateTime& StartTime() const { return FStartTime; }
  const IHPDateTime& EndTime() const { return FEndTime; }
  const IHPDateTime& RangeStart() const { return FRangeStart; }
  const IHPDateTime& RangeEnd() const { return FRangeEnd; }
  bool StartLocked() const { return FStartLocked; }

  // The handlers (the controls' signals run them through the exception guard).
  void FormShow();
  void EdtStartChange();
  void EdtEndChange();
  void EdtDurationChange();
  void BtnOkClick();
  void BtnCancelClick();

  // The duration text in seconds for the selected unit; -1 when it does not read.
  long double DurationSeconds() const;

  QWidget* PnlBottom;
  QWidget* PnlClient;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;
  TMaskEditFixed* EdtStartDate;
  TMaskEditFixed* EdtStartTime;
  TMaskEditFixed* EdtEndDate;
  TMaskEditFixed* EdtEndTime;
  QLineEdit* EdtDuration;
  QComboBox* CBTimeUnits;
  QLabel* LblScreenStartDate;
  QLabel* LblScreenStartTime;
  QLabel* LblScreenEndDate;
  QLabel* LblScreenEndTime;
  QLabel* LblScreenDuration;
  QLabel* LblStartDateFormat;
  QLabel* LblStartTimeFormat;
  QLabel* LblEndDateFormat;
  QLabel* LblEndTimeFormat;
  QLabel* LblAvailableRange;
  QLabel* LblAvailableDurationValue;
  QLabel* LblAvailableDateTimeRange;
  QLabel* LblRangeTimeUnits;
  QLabel* LblUnknown;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  // Handlers that react to edits do nothing while the dialog writes its own texts.
  class TUpdating {
   public:
    explicit TUpdating(TFormEditScreenTime& Form) : FForm(Form) { ++FForm.FUpdateCount; }
    ~TUpdating() { --FForm.FUpdateCount; }
    TUpdating(const TUpdating&) = delete;
    TUpdating& operator=(const TUpdating&) = delete;

   private:
    TFormEditScreenTime& FForm;
  };

  void UpdateDurationFromTimes();
  void SetDurationText(long double Seconds);
  void UpdateOkButton();
  void UpdateAvailableRange();
  bool DurationTextValid() const;
  void WriteTime(TMaskEditFixed* DateEdit, TMaskEditFixed* TimeEdit, const IHPDateTime& Time);

  IHPDateTime FEndTime;
  IHPDateTime FRangeEnd;
  IHPDateTime FRangeStart;
  IHPDateTime FStartTime;
  bool FStartLocked = false;
  int32_t FUpdateCount = 0;
};

// The time that a date text ("dd-mmm-yyyy") and a time text ("hh:nn:ssss") give, English;
// the blanks of the time text are read as "0" unless it is shorter than three characters
// or one of its first two is a blank, and a decimal comma as the point. Empty when either
// does not read.
IHPDateTime ReadScreenTime(const std::string& DateText, const std::string& TimeText);

}  // namespace quorvel
