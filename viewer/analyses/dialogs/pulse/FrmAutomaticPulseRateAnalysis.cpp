// The pulse-rate dialog: its controls, the valid range from the settings, and the analysis it prepares.
#include "viewer/analyses/dialogs/pulse/FrmAutomaticPulseRateAnalysis.h"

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
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "viewer/analyses/core/pulse/PulseRateAnalysis.h"

namespace quorvel {

namespace {

// Lets the user pick a pulse signal and the range of values that counts as valid, and sets up a
// TPulseRateAnalysis with them. The range starts from the program settings, read through
// PulseLimitSetting, and the same method that fills it at the start also serves the restore
// button. ValidateParameters refuses a missing signal or an empty range, and PrepareAnalysis hands
// signal and limits to the analysis. As long as FDefinition is empty, no signal counts as chosen,
// whatever the edit box shows.
template <class T>
T* NamedPulseControl(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

// The whole number of a setting; Default (logged) when the value is no whole number.
int32_t PulseLimitSetting(TQuorvelKeyValueId Id, int32_t Default) {
  // Trimmed because from_chars does not skip leading blanks: " 40" would otherwise be refused.
  // Default goes in as text for a setting that has no value.
  const std::string Text = Trim(GetSettings().GetValue(Id, slAll, std::to_string(Default)));
  int32_t Value = 0;
  const auto Result = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // Both tests are needed. For "40.5" or "40 bpm" from_chars succeeds with 40 but stops before the
  // end, so the pointer test refuses it; an empty text or a number too large for 32 bits fails
  // through the error code. A leading plus sign is refused too.
  if (Result.ec == std::errc() && Result.ptr == Text.data() + Text.size()) return Value;
  ApplicationLog().LogMessage(
      Format("%s \"%s\" is not a whole number; %d is used", {GetSettings().GetKeyPath(Id), Text, Default}), lcAlways);
  return Default;
}

}  // namespace

TFrmAutomaticPulseRateAnalysis::TFrmAutomaticPulseRateAnalysis(QWidget* Parent) : TCustomFrmAutomaticAnalysis(Parent) {
  setObjectName("FrmAutomaticPulseRateAnalysis");
  setWindowTitle("Automatic pulse rate analysis");
  GBAnalysisParameters = NamedPulseControl(new QGroupBox("Analysis parameters", this), "GBAnalysisParameters");
  GBSelectedSignals = NamedPulseControl(new QGroupBox("Selected signals", GBAnalysisParameters), "GBSelectedSignals");
  LblPulseRate = NamedPulseControl(new QLabel("Pulse rate:", GBSelectedSignals), "LblPulseRate");
  EdtPulseRate = NamedPulseControl(new QLineEdit(GBSelectedSignals), "EdtPulseRate");
  // Read-only, since the analysis uses FDefinition and typed text would not change it.
  EdtPulseRate->setReadOnly(true);
  BtnSelectPulseRate = NamedPulseControl(new QPushButton("...", GBSelectedSignals), "BtnSelectPulseRate");
  GBCutoff = NamedPulseControl(new QGroupBox("Cutoff", GBAnalysisParameters), "GBCutoff");
  LblValidSignalRange = NamedPulseControl(new QLabel("Valid signal range:", GBCutoff), "LblValidSignalRange");
  EdtValidFrom = NamedPulseControl(new QSpinBox(GBCutoff), "EdtValidFrom");
  LblTill = NamedPulseControl(new QLabel("till", GBCutoff), "LblTill");
  EdtValidTill = NamedPulseControl(new QSpinBox(GBCutoff), "EdtValidTill");
  // A spin box allows 0 to 99 unless told otherwise, which would cut the default upper limit of
  // 150 down to 99. Values outside the range are clamped without a message: a setting of 1500
  // shows as 1000.
  for (QSpinBox* Edit : {EdtValidFrom, EdtValidTill}) Edit->setRange(0, 1000);
  BtnRestoreDefaults = NamedPulseControl(new QPushButton("Restore defaults", GBCutoff), "BtnRestoreDefaults");

  auto* Signals = new QGridLayout(GBSelectedSignals);
  Signals->addWidget(LblPulseRate, 0, 0);
  Signals->addWidget(EdtPulseRate, 0, 1);
  Signals->addWidget(BtnSelectPulseRate, 0, 2);
  Signals->setColumnStretch(1, 1);
  auto* Cutoff = new QGridLayout(GBCutoff);
  Cutoff->addWidget(LblValidSignalRange, 0, 0);
  Cutoff->addWidget(EdtValidFrom, 0, 1);
  Cutoff->addWidget(LblTill, 0, 2);
  Cutoff->addWidget(EdtValidTill, 0, 3);
  Cutoff->addWidget(BtnRestoreDefaults, 0, 4);
  auto* Parameters = new QVBoxLayout(GBAnalysisParameters);
  Parameters->addWidget(GBSelectedSignals);
  Parameters->addWidget(GBCutoff);
  ClientLayout()->addWidget(GBAnalysisParameters);
  resize(480, 340);

  connect(BtnRestoreDefaults, &QPushButton::clicked, this,
          Guarded("TFrmAutomaticPulseRateAnalysis", "BtnRestoreDefaultsClick", [this] { BtnRestoreDefaultsClick(); }));
  connect(BtnSelectPulseRate, &QPushButton::clicked, this,
          Guarded("TFrmAutomaticPulseRateAnalysis", "BtnSelectPulseRateClick", [this] { BtnSelectPulseRateClick(); }));
  // Called last, when the controls and connections above exist.
  FormCreate();
}

void TFrmAutomaticPulseRateAnalysis::InitialiseForm() {
  TCustomFrmAutomaticAnalysis::InitialiseForm();
  // The list belongs to the base class's side; FMRU must be set here before SelectDefaultSignals,
  // a click on the select button or BeforeRun uses it.
  FMRU = &SetupSignalMRU(EdtPulseRate, kvMRUAutomaticPulseRateAnalysisSignal);
  BtnRestoreDefaultsClick();
}

void TFrmAutomaticPulseRateAnalysis::BtnRestoreDefaultsClick() {
  // The defaults restored are those of the settings. The numbers 40 and 150 apply only when a
  // setting is absent or is not a whole number, so an installation with its own limits gets those
  // back.
  EdtValidFrom->setValue(PulseLimitSetting(kvAutomaticPulseRateAnalysisValidMin, 40));
  EdtValidTill->setValue(PulseLimitSetting(kvAutomaticPulseRateAnalysisValidMax, 150));
}

void TFrmAutomaticPulseRateAnalysis::SelectDefaultSignals() {
  SelectDefaultSignal(*FMRU, EdtPulseRate, {"Pulse"}, FDefinition);
}

void TFrmAutomaticPulseRateAnalysis::SetCaptions() { SetOldAnnotationsName("Pulse rate"); }

bool TFrmAutomaticPulseRateAnalysis::ValidateParameters() {
  // Starts from the base class's verdict and can only turn it to false. Both checks below run
  // regardless, so a missing signal and a bad range are reported together.
  bool Ok = TCustomFrmAutomaticAnalysis::ValidateParameters();
  if (FDefinition.empty()) {
    Errors().Add("- No signal selected.");
    Ok = false;
  }
  // Equal limits are refused as well: 60 till 60 is invalid, 40 till 150 passes.
  if (EdtValidFrom->value() >= EdtValidTill->value()) {
    Errors().Add("- Invalid signal range.");
    Ok = false;
  }
  return Ok;
}

std::unique_ptr<TCustomEDFSignalAnalysis> TFrmAutomaticPulseRateAnalysis::CreateAnalysis() {
  return std::make_unique<TPulseRateAnalysis>();
}

void TFrmAutomaticPulseRateAnalysis::BeforeRun() { FMRU->Save(); }

void TFrmAutomaticPulseRateAnalysis::PrepareAnalysis() {
  TCustomFrmAutomaticAnalysis::PrepareAnalysis();
  // Without a signal the analysis gets neither signal nor limits from here; only the base class's
  // preparation has been done.
  if (FDefinition.empty()) return;
  // The signal and both limits are set through the base type, so no cast to TPulseRateAnalysis is
  // needed. The limits are read from the boxes now, so edits made after this call do not reach the
  // analysis.
  TCustomEDFSignalAnalysis& Pulse = *Analysis();
  Pulse.AddExpressionSignal(FDefinition);
  Pulse.SetValidMinimum(EdtValidFrom->value());
  Pulse.SetValidMaximum(EdtValidTill->value());
}

std::vector<std::string> TFrmAutomaticPulseRateAnalysis::OldAnnotationPatterns() const {
  return {PulseRateHistogramPattern};
}

}  // namespace quorvel
