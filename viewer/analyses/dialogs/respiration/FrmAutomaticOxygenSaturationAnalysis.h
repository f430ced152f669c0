// The dialog of the oxygen saturation analysis: the SaO2 signal, its valid range, the desaturation threshold
// and the minimum desaturation duration.
#pragma once

#include <string>

#include "viewer/analyses/dialogs/CustomFrmAutomaticAnalysis.h"
#include "viewer/analyses/dialogs/respiration/SaO2Parameters.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmAutomaticOxygenSaturationAnalysis : public TCustomFrmAutomaticAnalysis, public TSaO2ParameterControls {
  Q_OBJECT

 public:
  explicit TFrmAutomaticOxygenSaturationAnalysis(QWidget* Parent = nullptr);

  void InitialiseForm() override;
  void SelectDefaultSignals() override;
  void SetCaptions() override;
  bool ValidateParameters() override;
  std::unique_ptr<TCustomEDFSignalAnalysis> CreateAnalysis() override;
  void BeforeRun() override;
  void PrepareAnalysis() override;
  // Every desaturation and every oxygen saturation histogram.
  std::vector<std::string> OldAnnotationPatterns() const override;

  // The handlers.
  void BtnRestoreDefaultsClick() { RestoreDefaults(); }
  void BtnSelectSaO2Click() { ChooseSignal(*FMRUSaO2, EdtSaO2, FDefinitionSaO2); }

  const std::string& DefinitionSaO2() const { return FDefinitionSaO2; }
  TMRUList& MRUSaO2() const { return *FMRUSaO2; }

  QPushButton* BtnRestoreDefaults;
  QPushButton* BtnSelectSaO2;
  QLineEdit* EdtSaO2;
  QGroupBox* GBAnalysisParameters;
  QGroupBox* GBSaO2;
  QGroupBox* GBSelectedSignals;
  QLabel* LblOxygenSaturation;

 private:
  TMRUList* FMRUSaO2 = nullptr;
  std::string FDefinitionSaO2;
};

}  // namespace quorvel
