// The dialog of the respiratory analysis: the flow, chest and abdomen effort and SaO2 signals and the SaO2
// parameters.
#pragma once

#include <string>

#include "viewer/analyses/dialogs/CustomFrmAutomaticAnalysis.h"
#include "viewer/analyses/dialogs/respiration/SaO2Parameters.h"

// Declares a dialog with two bases: TCustomFrmAutomaticAnalysis has the steps overridden here, and
// TSaO2ParameterControls brings the SaO2 spin boxes. Each signal has an edit, a select button, an
// MRU pointer and a definition string, and its inline click handler passes the list, edit and
// string together to ChooseSignal. The MRU pointers are null until InitialiseForm sets them, so
// the select handlers and MRUFlow must not be called earlier.
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmAutomaticRespiratoryAnalysis : public TCustomFrmAutomaticAnalysis, public TSaO2ParameterControls {
  Q_OBJECT

 public:
  explicit TFrmAutomaticRespiratoryAnalysis(QWidget* Parent = nullptr);

  void InitialiseForm() override;
  void SelectDefaultSignals() override;
  void SetCaptions() override;
  bool ValidateParameters() override;
  std::unique_ptr<TCustomEDFSignalAnalysis> CreateAnalysis() override;
  void BeforeRun() override;
  void PrepareAnalysis() override;
  // The apnea family, then the SaO2 analysis' annotations.
  std::vector<std::string> OldAnnotationPatterns() const override;

  // The handlers.
  void BtnRestoreDefaultsClick() { RestoreDefaults(); }
  void BtnSelectRespFlowClick() { ChooseSignal(*FMRUFlow, EdtRespFlow, FDefinitionFlow); }
  void BtnSelectChestEFfortClick() { ChooseSignal(*FMRUChest, EdtChestEffort, FDefinitionChest); }
  void BtnSelectAbdomenEffortClick() { ChooseSignal(*FMRUAbdomen, EdtAbdomenEffort, FDefinitionAbdomen); }
  void BtnSelectSaO2Click() { ChooseSignal(*FMRUSaO2, EdtSaO2, FDefinitionSaO2); }

  // The definitions are returned by reference, so a caller that needs the old value after a new
  // selection must copy it.
  const std::string& DefinitionFlow() const { return FDefinitionFlow; }
  const std::string& DefinitionChest() const { return FDefinitionChest; }
  const std::string& DefinitionAbdomen() const { return FDefinitionAbdomen; }
  const std::string& DefinitionSaO2() const { return FDefinitionSaO2; }
  TMRUList& MRUFlow() const { return *FMRUFlow; }

  // The widgets have no initialisers; the constructor sets them all, and their Qt parents delete
  // them.
  QPushButton* BtnRestoreDefaults;
  QPushButton* BtnSelectAbdomenEffort;
  QPushButton* BtnSelectChestEFfort;
  QPushButton* BtnSelectRespFlow;
  QPushButton* BtnSelectSaO2;
  QLineEdit* EdtAbdomenEffort;
  QLineEdit* EdtChestEffort;
  QLineEdit* EdtRespFlow;
  QLineEdit* EdtSaO2;
  QGroupBox* GBAnalysisParameters;
  QGroupBox* GBSaO2;
  QGroupBox* GBSelectedSignals;
  QLabel* LblAbdomenEffort;
  QLabel* LblChestEffort;
  QLabel* LblOxygenSaturation;
  QLabel* LblRespiratoryFlow;

 private:
  // Set from the references SetupSignalMRU returns; the dialog never deletes these lists itself.
  TMRUList* FMRUFlow = nullptr;
  TMRUList* FMRUChest = nullptr;
  TMRUList* FMRUAbdomen = nullptr;
  TMRUList* FMRUSaO2 = nullptr;
  // Empty means no signal is chosen: ValidateParameters refuses that for the flow, and
  // PrepareAnalysis skips the others.
  std::string FDefinitionFlow;
  std::string FDefinitionChest;
  std::string FDefinitionAbdomen;
  std::string FDefinitionSaO2;
};

}  // namespace quorvel
