// The dialog of the limb-movement analysis: the right and left leg EMG signals and the detection threshold.
#pragma once

#include <string>
#include <vector>

#include "viewer/analyses/dialogs/CustomFrmAutomaticAnalysis.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmAutomaticLMAnalysis : public TCustomFrmAutomaticAnalysis {
  Q_OBJECT

 public:
  explicit TFrmAutomaticLMAnalysis(QWidget* Parent = nullptr);

  void InitialiseForm() override;
  void SelectDefaultSignals() override;
  void SetCaptions() override;
  bool ValidateParameters() override;
  std::unique_ptr<TCustomEDFSignalAnalysis> CreateAnalysis() override;
  void BeforeRun() override;
  void PrepareAnalysis() override;
  // Every limb movement.
  std::vector<std::string> OldAnnotationPatterns() const override { return LimbMovementPatterns(); }
  static std::vector<std::string> LimbMovementPatterns();
  // Deletes them without a dialog, for the removal command of the main window.
  static bool RemoveLimbMovements(TCustomEDFplusAnnotationList& List);

  // The handlers.
  void BtnRestoreDefaultsClick();
  void BtnSelectEMGLATClick() { ChooseSignal(*FMRULAT, EdtEMGLAT, FDefinitionLAT); }
  void BtnSelectEMGRATClick() { ChooseSignal(*FMRURAT, EdtEMGRAT, FDefinitionRAT); }

  const std::string& DefinitionRAT() const { return FDefinitionRAT; }
  const std::string& DefinitionLAT() const { return FDefinitionLAT; }
  TMRUList& MRURAT() const { return *FMRURAT; }
  TMRUList& MRULAT() const { return *FMRULAT; }

  QPushButton* BtnRestoreDefaults;
  QPushButton* BtnSelectEMGLAT;
  QPushButton* BtnSelectEMGRAT;
  QLineEdit* EdtEMGLAT;
  QLineEdit* EdtEMGRAT;
  QSpinBox* EdtTreshold;
  QGroupBox* GBAnalysisParameters;
  QGroupBox* GBLMAnalysisSettings;
  QGroupBox* GBSelectedSignals;
  QLabel* LblDetectionThreshold;
  QLabel* LbLEMGLAT;
  QLabel* LblEMGRAT;

 private:
  TMRUList* FMRURAT = nullptr;
  TMRUList* FMRULAT = nullptr;
  std::string FDefinitionRAT;
  std::string FDefinitionLAT;
};

// The threshold setting as a whole number of uV: the default 7 (logged) when the setting is not an integer.
int32_t LMThresholdSetting();

}  // namespace quorvel
