// The limb-movement dialog: its controls, default signals and threshold, and the analysis it prepares.
#include "viewer/analyses/dialogs/FrmAutomaticLMAnalysis.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <charconv>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/TextHelpers.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "viewer/analyses/core/framework/AnnotationImport.h"
#include "viewer/analyses/core/lm/LMAnalysis.h"

namespace quorvel {

namespace {

// Returns the widget itself, so that creating, naming and storing a control fit in one expression.
template <class T>
T* Named(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

}  // namespace

// The whole trimmed text must parse: "12" gives 12, while "7.5" stops at the point and falls back
// to the logged 7, as does text without digits or a number too large for int32_t. The range is not
// checked here, so "0" or "-3" is returned as it stands and the spin box limits it.
int32_t LMThresholdSetting() {
  const std::string Text = Trim(GetSettings().GetValue(kvAutomaticLMAnalysisThreshold, slAll, "7"));
  int32_t Value = 0;
  const auto Result = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // The error code catches missing digits and overflow; the end pointer catches trailing
  // characters, which from_chars itself accepts.
  if (Result.ec == std::errc() && Result.ptr == Text.data() + Text.size()) return Value;
  ApplicationLog().LogMessage(
      Format("AutomaticLMAnalysis/Threshold \"%s\" is not a whole number; the threshold 7 is used", {Text}), lcAlways);
  return 7;
}

TFrmAutomaticLMAnalysis::TFrmAutomaticLMAnalysis(QWidget* Parent) : TCustomFrmAutomaticAnalysis(Parent) {
  setObjectName("FrmAutomaticLMAnalysis");
  setWindowTitle("Automatic LM analysis");
  GBLMAnalysisSettings = Named(new QGroupBox("LM analysis settings", this), "GBLMAnalysisSettings");
  GBSelectedSignals = Named(new QGroupBox("Selected signals", GBLMAnalysisSettings), "GBSelectedSignals");
  LblEMGRAT = Named(new QLabel("Right leg (EMG RAT):", GBSelectedSignals), "LblEMGRAT");
  LbLEMGLAT = Named(new QLabel("Left leg (EMG LAT):", GBSelectedSignals), "LbLEMGLAT");
  EdtEMGRAT = Named(new QLineEdit(GBSelectedSignals), "EdtEMGRAT");
  EdtEMGLAT = Named(new QLineEdit(GBSelectedSignals), "EdtEMGLAT");
  // Read-only, because the text is for display: the analysis gets FDefinitionRAT and
  // FDefinitionLAT, which typed text would not change.
  EdtEMGRAT->setReadOnly(true);
  EdtEMGLAT->setReadOnly(true);
  BtnSelectEMGRAT = Named(new QPushButton("...", GBSelectedSignals), "BtnSelectEMGRAT");
  BtnSelectEMGLAT = Named(new QPushButton("...", GBSelectedSignals), "BtnSelectEMGLAT");
  GBAnalysisParameters = Named(new QGroupBox("Analysis parameters", GBLMAnalysisSettings), "GBAnalysisParameters");
  LblDetectionThreshold = Named(new QLabel("Detection threshold (uV):", GBAnalysisParameters), "LblDetectionThreshold");
  EdtTreshold = Named(new QSpinBox(GBAnalysisParameters), "EdtTreshold");
  // setValue clamps to this range, so a stored threshold of 5000 shows and runs as 1000, and 0 as
  // 1.
  EdtTreshold->setRange(1, 1000);
  BtnRestoreDefaults = Named(new QPushButton("Restore defaults", GBAnalysisParameters), "BtnRestoreDefaults");

  auto* Signals = new QGridLayout(GBSelectedSignals);
  Signals->addWidget(LblEMGRAT, 0, 0);
  Signals->addWidget(EdtEMGRAT, 0, 1);
  Signals->addWidget(BtnSelectEMGRAT, 0, 2);
  Signals->addWidget(LbLEMGLAT, 1, 0);
  Signals->addWidget(EdtEMGLAT, 1, 1);
  Signals->addWidget(BtnSelectEMGLAT, 1, 2);
  Signals->setColumnStretch(1, 1);
  auto* Parameters = new QGridLayout(GBAnalysisParameters);
  Parameters->addWidget(LblDetectionThreshold, 0, 0);
  Parameters->addWidget(EdtTreshold, 0, 1);
  Parameters->addWidget(BtnRestoreDefaults, 0, 2);
  Parameters->setColumnStretch(1, 1);
  auto* Settings = new QVBoxLayout(GBLMAnalysisSettings);
  Settings->addWidget(GBSelectedSignals);
  Settings->addWidget(GBAnalysisParameters);
  ClientLayout()->addWidget(GBLMAnalysisSettings);
  resize(460, 360);

  connect(BtnRestoreDefaults, &QPushButton::clicked, this,
          Guarded("TFrmAutomaticLMAnalysis", "BtnRestoreDefaultsClick", [this] { BtnRestoreDefaultsClick(); }));
  connect(BtnSelectEMGRAT, &QPushButton::clicked, this,
          Guarded("TFrmAutomaticLMAnalysis", "BtnSelectEMGRATClick", [this] { BtnSelectEMGRATClick(); }));
  connect(BtnSelectEMGLAT, &QPushButton::clicked, this,
          Guarded("TFrmAutomaticLMAnalysis", "BtnSelectEMGLATClick", [this] { BtnSelectEMGLATClick(); }));
  // Has to follow the creation of the controls, since InitialiseForm already works on both signal
  // edits and the spin box.
  FormCreate();
}

// The base class owns the two MRU lists and this class keeps plain pointers to them. They are null
// until this has run, and the choosers, SelectDefaultSignals and BeforeRun dereference them
// unchecked.
void TFrmAutomaticLMAnalysis::InitialiseForm() {
  TCustomFrmAutomaticAnalysis::InitialiseForm();
  FMRURAT = &SetupSignalMRU(EdtEMGRAT, kvMRUAutomaticLMAnalysisSignalEMGRAT);
  FMRULAT = &SetupSignalMRU(EdtEMGLAT, kvMRUAutomaticLMAnalysisSignalEMGLAT);
  BtnRestoreDefaultsClick();
}

// Reads the setting again on each call, so the button brings back the configured threshold and not
// a fixed 7.
void TFrmAutomaticLMAnalysis::BtnRestoreDefaultsClick() { EdtTreshold->setValue(LMThresholdSetting()); }

// The default labels: the EDF+ standard label first, then that of our demo night.
void TFrmAutomaticLMAnalysis::SelectDefaultSignals() {
  SelectDefaultSignal(*FMRURAT, EdtEMGRAT, {"EMG RAT", "EMG Leg R"}, FDefinitionRAT);
  SelectDefaultSignal(*FMRULAT, EdtEMGLAT, {"EMG LAT", "EMG Leg L"}, FDefinitionLAT);
}

void TFrmAutomaticLMAnalysis::SetCaptions() { SetOldAnnotationsName("LM"); }

// The base runs first because it clears the error list; a line added before it would be lost. One
// leg is enough: the error appears only when both definitions are empty.
bool TFrmAutomaticLMAnalysis::ValidateParameters() {
  bool Ok = TCustomFrmAutomaticAnalysis::ValidateParameters();
  if (FDefinitionRAT.empty() && FDefinitionLAT.empty()) {
    Errors().Add("- No signal(s) selected.");
    Ok = false;
  }
  return Ok;
}

std::unique_ptr<TCustomEDFSignalAnalysis> TFrmAutomaticLMAnalysis::CreateAnalysis() {
  return std::make_unique<TLMAnalysis>();
}

// The lists do not save themselves, so this is where this dialog's signal choices reach the user
// settings.
void TFrmAutomaticLMAnalysis::BeforeRun() {
  FMRURAT->Save();
  FMRULAT->Save();
}

// Needs the analysis to exist already. The cast relies on CreateAnalysis making a TLMAnalysis, so
// the two must change together.
void TFrmAutomaticLMAnalysis::PrepareAnalysis() {
  TCustomFrmAutomaticAnalysis::PrepareAnalysis();
  auto& LM = static_cast<TLMAnalysis&>(*Analysis());
  // The right leg is added before the left, and a leg without a definition is skipped, so the
  // analysis gets one or two signals once ValidateParameters has passed.
  if (!FDefinitionRAT.empty()) LM.AddExpressionSignal(FDefinitionRAT);
  if (!FDefinitionLAT.empty()) LM.AddExpressionSignal(FDefinitionLAT);
  LM.Threshold = EdtTreshold->value();
}

// The single source of the selection: the dialog's count and removal get it through
// OldAnnotationPatterns and the main window's command through RemoveLimbMovements, so they agree
// on what a limb movement is.
std::vector<std::string> TFrmAutomaticLMAnalysis::LimbMovementPatterns() {
  return {TEDFplusLMAnnotations::Class().RegExpr()};
}

bool TFrmAutomaticLMAnalysis::RemoveLimbMovements(TCustomEDFplusAnnotationList& List) {
  return DeleteAnnotationsMatching(List, LimbMovementPatterns());
}

}  // namespace quorvel
