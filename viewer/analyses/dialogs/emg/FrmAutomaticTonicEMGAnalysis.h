// The dialog of the tonic EMG analysis: the EMG signal, the six filter parameters, the output file and its
// sample rate. The result is a new EDF+ file, not annotations: the import settings are hidden.
#pragma once

#include <string>

#include "foundation/Prompter.h"
#include "viewer/analyses/dialogs/CustomFrmAutomaticAnalysis.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

// Made for one use. GUI thread only. After a run the shell opens OutputFileName.
class TFrmAutomaticTonicEMGAnalysis : public TCustomFrmAutomaticAnalysis {
  Q_OBJECT

 public:
  explicit TFrmAutomaticTonicEMGAnalysis(QWidget* Parent = nullptr);

  void InitialiseForm() override;
  void SelectDefaultSignals() override;
  void SetCaptions() override {}
  std::string GetProgressCaption() const override { return "Analysing signal"; }
  bool ValidateParameters() override;
  std::unique_ptr<TCustomEDFSignalAnalysis> CreateAnalysis() override;
  void BeforeRun() override;
  // An output file that exists is replaced only when the user says so.
  bool ConfirmOutputFiles() override { return MayOverwriteFile(OutputFileName()); }
  void PrepareAnalysis() override;
  // Enabled exactly while a signal is chosen.
  void UpdateStartButton() override;

  // The handlers.
  void BtnRestoreDefaultsClick();
  void BtnSelectTonicEMGClick() { ChooseSignal(*FMRU, EdtTonicEMG, FDefinition); }
  void BtnBrowseClick();
  void EdtTonicEMGChange();
  void EdtOutputFileNameChange() { FOutputFileNameTyped = true; }

  // Fills CBOutputSignalFrequency for a signal of Rate Hz and selects its first item.
  void FillOutputFrequencies(long double Rate);

  const std::string& Definition() const { return FDefinition; }
  std::string SignalText() const;
  std::string OutputFileName() const;
  bool OutputFileNameTyped() const { return FOutputFileNameTyped; }

  QPushButton* BtnBrowse;
  QPushButton* BtnRestoreDefaults;
  QPushButton* BtnSelectTonicEMG;
  QComboBox* CBOutputSignalFrequency;
  QLineEdit* EdtHP;
  QLineEdit* EdtMedianWindowSize;
  QLineEdit* EdtNotchBandwidth;
  QLineEdit* EdtNotchFc;
  QLineEdit* EdtOutputFileName;
  QLineEdit* EdtPercentillianPercentage;
  QLineEdit* EdtPercentillianWindowSize;
  QLineEdit* EdtTonicEMG;
  QGroupBox* GBAnalysisParameters;
  QGroupBox* GBAnalysisSettings;
  QGroupBox* GBResults;
  QGroupBox* GBSelectedSignals;
  QLabel* Label1;
  QLabel* LblHP;
  QLabel* LblHPHz;
  QLabel* LblMedianWindow;
  QLabel* LblMedianWindowSizeS;
  QLabel* LblNotch;
  QLabel* LblNotchBandwidth;
  QLabel* LblNotchBandwidthHz;
  QLabel* LblNotchCenterHz;
  QLabel* LblOutputFilename;
  QLabel* LblOutputSignalFrequency;
  QLabel* LblPercentillianPercent;
  QLabel* LblPercentillianPercentage;
  QLabel* LblPercentillianWindowSize;
  QLabel* LblPercentillianWindowSizeS;
  QLabel* LblTonicEMG;

 private:
  // The rate of the chosen signal (1 for none, or for a definition that is no sampled signal).
  long double SignalRate() const;

  TMRUList* FMRU = nullptr;
  std::string FDefinition;
  bool FOutputFileNameTyped = false;
};

}  // namespace quorvel
