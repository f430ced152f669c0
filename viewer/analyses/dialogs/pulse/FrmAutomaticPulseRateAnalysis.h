// The dialog of the pulse-rate histogram: the pulse-rate signal and the range of valid values.
#pragma once

#include <string>

#include "viewer/analyses/dialogs/CustomFrmAutomaticAnalysis.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmAutomaticPulseRateAnalysis : public TCustomFrmAutomaticAnalysis {
  Q_OBJECT

 public:
  explicit TFrmAutomaticPulseRateAnalysis(QWidget* Parent = nullptr);

  void InitialiseForm() override;
  void SelectDefaultSignals() override;
  void SetCaptions() override;
  bool ValidateParameters() override;
  std::unique_ptr<TCustomEDFSignalAnalysis> CreateAnalysis() override;
  void BeforeRun() override;
  void PrepareAnalysis() override;
  // The pulse-rate histograms.
  std::vector<std::string> OldAnnotationPatterns() const override;

  // The handlers.
  void BtnRestoreDefaultsClick();
  void BtnSelectPulseRateClick() { ChooseSignal(*FMRU, EdtPulseRate, FDefinition); }

  const std::string& Definition() const { return FDefinition; }

  QPushButton* BtnRestoreDefaults;
  QPushButton* BtnSelectPulseRate;
  QLineEdit* EdtPulseRate;
  QSpinBox* EdtValidFrom;
  QSpinBox* EdtValidTill;
  QGroupBox* GBAnalysisParameters;
  QGroupBox* GBCutoff;
  QGroupBox* GBSelectedSignals;
  QLabel* LblPulseRate;
  QLabel* LblTill;
  QLabel* LblValidSignalRange;

 private:
  TMRUList* FMRU = nullptr;
  std::string FDefinition;
};

// The pattern of the annotations that hold a pulse-rate histogram.
inline constexpr const char* PulseRateHistogramPattern =
    R"(((?is)^<\?xml.*\<AnalysisResult\>.*\<Name\>Pulse\ Rate\ histogram\<\/Name\>))";

}  // namespace quorvel
