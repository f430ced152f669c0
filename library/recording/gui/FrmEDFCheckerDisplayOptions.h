// The small dialog of the checker window that chooses how the annotation listing shows
// onsets (seconds, time of day, date and time) and durations (seconds, time).
#pragma once

#include <QDialog>
#include <cstdint>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quorvel {

// Made for one use: filled through the setters, shown modally, read through the getters
// and freed by its opener. The formats are those of the EDF+ checker's listing.
class TFrmEDFCheckerDisplayOptions : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEDFCheckerDisplayOptions(QWidget* Parent = nullptr);

  // 0 date and time, 1 time of day, 2 seconds.
  void SetOnsetFormat(uint8_t Value);
  uint8_t GetOnsetFormat() const;
  // 0 time, 1 seconds.
  void SetDurationFormat(uint8_t Value);
  uint8_t GetDurationFormat() const;

  QWidget* PnlClient;
  QGroupBox* GBDisplayFormatOnset;
  QRadioButton* RBdfoSeconds;
  QRadioButton* RBdfoTime;
  QRadioButton* RBdfoDateTime;
  QGroupBox* GBDisplayFormatDuration;
  QRadioButton* RBdfdSeconds;
  QRadioButton* RBdfdTime;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
};

}  // namespace quorvel
