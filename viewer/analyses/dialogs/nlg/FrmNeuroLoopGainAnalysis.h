// The dialog of the neuro loop gain analysis: one signal row of the current screen window, the band
// parameters with their presets, the prefiltering of the chosen signal, and the output EDF file; OK runs the
// analysis through the program's controller and closes the dialog after a successful run.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/gui/forms/FormDisabling.h"

class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace quorvel {

class TCustomEDFFilesList;
class TFrmProgress;

// One signal row of the screen window offered for the analysis: its label, the combination definition of its
// first sampled source, that source's physical dimension and sample frequency, the recording holding it, and
// the prefiltering texts of all of the row's sampled sources.
struct TNlgScreenSignal {
  std::string Label;
  std::string Definition;
  std::string Dimension;
  double SampleFrequency = 0;
  std::string RecordingFileName;
  std::vector<std::string> Prefilterings;
};

// Made for one modal use. GUI thread only. The main window gives it what the screen container shows
// (SetContainer), shows it, and after mrOk reads EdtOutputFileName and ResultLabel.
class TFrmNeuroLoopGainAnalysis : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmNeuroLoopGainAnalysis(QWidget* Parent = nullptr);
  ~TFrmNeuroLoopGainAnalysis() override;

  // The files list, the patient identification shown and the signal rows of the current time window.
  void SetContainer(TCustomEDFFilesList* FilesList, const std::string& PatientId,
                    const std::vector<TNlgScreenSignal>& Signals);
  const std::string& ResultLabel() const { return FResultLabel; }
  bool NameEdited() const { return FNameEdited; }
  TErrorMessage& Errors() { return FErrors; }
  // The row selected in the tree, nullptr without one.
  const TNlgScreenSignal* SelectedSignal() const;
  // Selects row Index (-1: none) as a click would.
  void SelectSignal(int32_t Index);

  // The handlers.
  void BtnSlowWaveClick();
  void BtnSpindlesClick();
  void BtnCustomClick();
  void BtnBrowseClick();
  void BtnCancelClick() { reject(); }
  void BtnOkClick();
  void SelectionChanged();
  void EdtF0Change();
  void EdtOutputFileNameChange();
  void ShowParameters();

  QPushButton* BtnBrowse;
  QPushButton* BtnCancel;
  QPushButton* BtnCustom;
  QPushButton* BtnOk;
  QPushButton* BtnSlowWave;
  QPushButton* BtnSpindles;
  QFileDialog* DlgOpen;
  QLineEdit* EdtB0;
  QLineEdit* EdtF0;
  QLineEdit* EdtFc;
  QLineEdit* EdtHighestHPFilter;
  QLineEdit* EdtLowestLPFilter;
  QLineEdit* EdtOutputFileName;
  QLineEdit* EdtSmootherRate;
  QGroupBox* GBAnalysisParameters;
  QGroupBox* GBQuickSettings;
  QLabel* LblB;
  QLabel* LblBDimension;
  QLabel* LblF0Dimension;
  QLabel* LblFc;
  QLabel* LblFcDimension;
  QLabel* LblFo;
  QLabel* LblHz;
  QLabel* LblOutputFilename;
  QLabel* LblPrefilters;
  QLabel* LblSmootherRate;
  QLabel* LblSmootherRateDimension;
  QLabel* LblTill;
  QLabel* LblUnderSampling;
  QWidget* PnlBottom;
  QWidget* PnlClient;
  QWidget* PnlFilters;
  QWidget* PnlLeft;
  QWidget* PnlOutputFilename;
  QWidget* PnlParameters;
  QWidget* PnlSettings;
  QTreeWidget* FrameSignals;

 private:
  void ProposeOutputName();
  void SetOutputNameQuietly(const QString& Name);
  // Asks for a valid dimension while the selected one is not; false when the user cancels.
  bool ValidDimension(std::string& Dimension);
  void TransferParameters(const std::string& Dimension);
  void AnalysisProgress(const std::string& Text, double Percent);

  TCustomEDFFilesList* FFilesList = nullptr;
  std::string FPatientId;
  std::vector<TNlgScreenSignal> FSignals;
  TErrorMessage FErrors;
  TFrmProgress* FProgress = nullptr;
  TWindowList FDisabledWindows;
  bool FNameEdited = false;
  bool FSettingName = false;
  std::string FResultLabel;
  bool FRunning = false;
  int32_t FChangeSubscription = 0;
};

}  // namespace quorvel
