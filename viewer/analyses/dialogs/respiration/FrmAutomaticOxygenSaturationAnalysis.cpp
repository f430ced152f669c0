// The oxygen saturation dialog: its controls, default signal and parameters, and the analysis it prepares.
#include "viewer/analyses/dialogs/respiration/FrmAutomaticOxygenSaturationAnalysis.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "viewer/analyses/core/spo2/SaO2Analysis.h"

namespace quorvel {

// Builds the oxygen saturation dialog and carries its choices into a TSaO2Analysis. The
// constructor makes the widgets and connects the two buttons, then InitialiseForm binds the signal
// edit to its MRU list and loads the parameter defaults. The signal choice is held in
// FDefinitionSaO2, while the numbers stay in the spin boxes inherited from TSaO2ParameterControls;
// PrepareAnalysis reads both. FMRUSaO2 is null until InitialiseForm has run, so
// SelectDefaultSignals, BeforeRun and the select handler depend on it.
TFrmAutomaticOxygenSaturationAnalysis::TFrmAutomaticOxygenSaturationAnalysis(QWidget* Parent)
    : TCustomFrmAutomaticAnalysis(Parent) {
  setObjectName("FrmAutomaticOxygenSaturationAnalysis");
  setWindowTitle("Automatic oxygen saturation analysis");
  GBSaO2 = new QGroupBox("Oxygen saturation analysis settings", this);
  GBSaO2->setObjectName("GBSaO2");
  GBSelectedSignals = new QGroupBox("Selected signal", GBSaO2);
  GBSelectedSignals->setObjectName("GBSelectedSignals");
  LblOxygenSaturation = new QLabel("Oxygen saturation (SaO2):", GBSelectedSignals);
  LblOxygenSaturation->setObjectName("LblOxygenSaturation");
  EdtSaO2 = new QLineEdit(GBSelectedSignals);
  EdtSaO2->setObjectName("EdtSaO2");
  EdtSaO2->setReadOnly(true);
  BtnSelectSaO2 = new QPushButton("...", GBSelectedSignals);
  BtnSelectSaO2->setObjectName("BtnSelectSaO2");
  GBAnalysisParameters = new QGroupBox("Analysis parameters", GBSaO2);
  GBAnalysisParameters->setObjectName("GBAnalysisParameters");
  BtnRestoreDefaults = new QPushButton("Restore defaults", GBAnalysisParameters);
  BtnRestoreDefaults->setObjectName("BtnRestoreDefaults");

  auto* Signals = new QGridLayout(GBSelectedSignals);
  Signals->addWidget(LblOxygenSaturation, 0, 0);
  Signals->addWidget(EdtSaO2, 0, 1);
  Signals->addWidget(BtnSelectSaO2, 0, 2);
  Signals->setColumnStretch(1, 1);
  auto* Parameters = new QGridLayout(GBAnalysisParameters);
  // Create fills rows 0 to 2 and columns 0 to 3, which is why the button below goes in row 3
  // across four columns and the empty column 4 takes the spare width.
  Create(GBAnalysisParameters, Parameters, 0);
  Parameters->addWidget(BtnRestoreDefaults, 3, 0, 1, 4, Qt::AlignRight);
  Parameters->setColumnStretch(4, 1);
  auto* Settings = new QVBoxLayout(GBSaO2);
  Settings->addWidget(GBSelectedSignals);
  Settings->addWidget(GBAnalysisParameters);
  ClientLayout()->addWidget(GBSaO2);
  resize(480, 420);

  connect(BtnRestoreDefaults, &QPushButton::clicked, this,
          Guarded("TFrmAutomaticOxygenSaturationAnalysis", "BtnRestoreDefaultsClick",
                  [this] { BtnRestoreDefaultsClick(); }));
  connect(BtnSelectSaO2, &QPushButton::clicked, this,
          Guarded("TFrmAutomaticOxygenSaturationAnalysis", "BtnSelectSaO2Click", [this] { BtnSelectSaO2Click(); }));
  // Comes last, when every widget pointer is set and both buttons are connected.
  FormCreate();
}

void TFrmAutomaticOxygenSaturationAnalysis::InitialiseForm() {
  TCustomFrmAutomaticAnalysis::InitialiseForm();
  // Keeps the address of the list that SetupSignalMRU returns by reference. The respiratory dialog
  // uses the same settings id for its SaO2 edit.
  FMRUSaO2 = &SetupSignalMRU(EdtSaO2, kvMRUAutomaticRespiratoryAnalysisSignalOxygenSaturation);
  BtnRestoreDefaultsClick();
}

// The EDF+ standard label first, then the one most recorders (and our demo night) use.
void TFrmAutomaticOxygenSaturationAnalysis::SelectDefaultSignals() {
  SelectDefaultSignal(*FMRUSaO2, EdtSaO2, {"SaO2", "SpO2"}, FDefinitionSaO2);
}

void TFrmAutomaticOxygenSaturationAnalysis::SetCaptions() { SetOldAnnotationsName("Oxygen Saturation"); }

bool TFrmAutomaticOxygenSaturationAnalysis::ValidateParameters() {
  const bool Ok = TCustomFrmAutomaticAnalysis::ValidateParameters();
  // Validate stands left of && so that it runs even when the base check has failed, and the user
  // gets the messages of both in one go.
  return Validate(Errors()) && Ok;
}

std::unique_ptr<TCustomEDFSignalAnalysis> TFrmAutomaticOxygenSaturationAnalysis::CreateAnalysis() {
  return std::make_unique<TSaO2Analysis>();
}

void TFrmAutomaticOxygenSaturationAnalysis::BeforeRun() { FMRUSaO2->Save(); }

void TFrmAutomaticOxygenSaturationAnalysis::PrepareAnalysis() {
  TCustomFrmAutomaticAnalysis::PrepareAnalysis();
  // The cast is unchecked and relies on CreateAnalysis making a TSaO2Analysis; change the two
  // together.
  auto& SaO2 = static_cast<TSaO2Analysis&>(*Analysis());
  // An empty definition means no signal is chosen, so none is added; the limits below are set
  // either way.
  if (!FDefinitionSaO2.empty()) SaO2.AddExpressionSignal(FDefinitionSaO2);
  SaO2.SetValidMinimum(EdtValidFrom->value());
  SaO2.SetValidMaximum(EdtValidTill->value());
  SaO2.SetDesaturationThreshold(EdtThreshold->value());
  SaO2.SetDesaturationDurationMin(EdtDesatMinDuration->value());
}

std::vector<std::string> TFrmAutomaticOxygenSaturationAnalysis::OldAnnotationPatterns() const {
  return {SaO2AnnotationsPattern()};
}

}  // namespace quorvel
