// The modal window that explains what a screen signal is made of: for the selected source of a
// row of the window it shows the label, kind and sample frequency, the terms of its combination
// (file, signal, sign and weight), the display filters applied to it and the file header of
// the selected term. The rows, the files and the default calibrations are not owned.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class QWidget;

namespace quorvel {

class TCustomEDFCalibrationLinksList;
class TEDFCalibrationToSignalsLink;
class TFrameSignalComposition;
class TFrameTreeViewSelectSignals;
class TQVDefaultCalibrationValuesList;

// The line of LBAppliedScreenFilters for one part of a filter text of a signal sampled at Fs
// Hz: the filter's description, ":" and " name=value unit" for its own settings, or the
// invalid-filter line for a part that makes no filter.
std::string AppliedFilterLine(const std::string& Part, double Fs);

class TFrmShowSignalDetails : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmShowSignalDetails(QWidget* Parent = nullptr);
  ~TFrmShowSignalDetails() override;

  // The tree lists these rows; every selection change refreshes the details.
  void SetCalibrationLinks(TCustomEDFCalibrationLinksList* List);
  void SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List);

  // ---- Handlers ----
  // The details of the tree's selected source (all empty for a whole row or no selection).
  void RefreshDetails();
  // The file header of the selected composition line.
  void LBSignalCompositionClick();

  QWidget* PnlScreenSignals;
  TFrameTreeViewSelectSignals* Frame;
  QSplitter* Splitter;
  QGroupBox* GBSelectedSignalDetails;
  QWidget* PnlGeneralSignalDetails;
  QLabel* LblSignalLabel;
  QLabel* LblSignalLabelValue;
  QLabel* LblSignalType;
  QLabel* LblSignalTypeValue;
  QLabel* LblSampleFrequency;
  QLabel* LblSampleFrequencyValue;
  QTabWidget* PCSignalDetails;
  QWidget* TSComposition;
  QWidget* PnlSignalComposition;
  TFrameSignalComposition* FrameSignalComposition;
  QSplitter* Splitter1;
  QGroupBox* GBSelectedSignalComponentDetails;
  QLabel* LblDescFileName;
  QLabel* LblFileName;
  QLabel* LblSigCompName;
  QLabel* LblSignalIdx;
  QLabel* Label1;
  QLabel* LblLabel;
  QLabel* Label3;
  QLabel* LblTransducer;
  QLabel* Label5;
  QLabel* LblPhysiRange;
  QLabel* Label7;
  QLabel* LblPreFilter;
  QLabel* Label2;
  QWidget* TSFilters;
  QGroupBox* GBAppliedScreenFilters;
  QListWidget* LBAppliedScreenFilters;
  QWidget* PnlBottomBar;
  QPushButton* BtnClose;

 protected:
  // The file name is shortened to the width the label has once shown.
  void showEvent(QShowEvent* Event) override;

 private:
  void ClearTermDetails();

  TCustomEDFCalibrationLinksList* FRows = nullptr;
  TEDFCalibrationToSignalsLink* FRow = nullptr;
  int32_t FSourceIndex = -1;
};

}  // namespace quorvel
