// The small modal dialog around the signal tree that lists only the rows with a sampled
// signal of one sample frequency; the filter dialog uses it to give a filter chain to further
// rows. Made for one use; the caller reads the selected rows after the OK result.
#pragma once

#include <QDialog>

#include <cstdint>

class QPushButton;
class QWidget;

namespace quorvel {

class TCustomEDFCalibrationLinksList;
class TEDFCalibrationToSignalsLink;
class TFrameTreeViewSelectSignals;
class TQVDefaultCalibrationValuesList;

class TFrmSelectScreenSignalsSimple : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSelectScreenSignalsSimple(QWidget* Parent = nullptr);
  ~TFrmSelectScreenSignalsSimple() override;

  // Hz; the caption names it when it is above 0. Call it before SetCalibrationLinks: the
  // hide rule acts during the rebuild.
  void SetSampleFrequency(double Fs);
  void SetCalibrationLinks(TCustomEDFCalibrationLinksList* List);
  void SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List);
  void GetFirstSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex);
  void GetNextSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex);
  double SampleFrequency() const { return FSampleFrequency; }

  // The hide rule: an entry without a sampled signal of the sample frequency is hidden.
  bool HideSignal(TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex) const;
  // OK is enabled exactly while an entry is selected.
  void FrameSelectionChange();

  TFrameTreeViewSelectSignals* Frame;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 private:
  double FSampleFrequency = 0;
};

}  // namespace quorvel
