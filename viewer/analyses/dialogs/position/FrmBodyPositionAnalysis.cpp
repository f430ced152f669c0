// The body-position dialog: its controls, the devices of the settings, and the analysis it prepares.
#include "viewer/analyses/dialogs/position/FrmBodyPositionAnalysis.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "viewer/analyses/core/position/BodyPositionAnalysis.h"

namespace quorvel {

namespace {

// Lets the user pick a body position signal and the device whose ranges translate its values, and
// turns that choice into a TBodyPositionAnalysis. InitialiseForm loads the device table and fills
// the combo box in the same order, so the combo index also serves as the index into FDevices.
// ValidateParameters collects what is missing, and PrepareAnalysis copies the chosen device's
// ranges and the signal definition into the analysis. FDefinition holds the signal that is
// analysed, while the edit box only displays the choice.
template <class T>
T* NamedPositionControl(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

}  // namespace

TfrmBodyPositionAnalysis::TfrmBodyPositionAnalysis(QWidget* Parent) : TCustomFrmAutomaticAnalysis(Parent) {
  setObjectName("frmBodyPositionAnalysis");
  setWindowTitle("Automatic body position analysis");
  GBAnalysisParameters = NamedPositionControl(new QGroupBox("Analysis parameters", this), "GBAnalysisParameters");
  GBSelectedSignals =
      NamedPositionControl(new QGroupBox("Selected signals", GBAnalysisParameters), "GBSelectedSignals");
  LblBodyPos = NamedPositionControl(new QLabel("Body position:", GBSelectedSignals), "LblBodyPos");
  EdtBodyPos = NamedPositionControl(new QLineEdit(GBSelectedSignals), "EdtBodyPos");
  // Typing is blocked, as typed text would not reach FDefinition; the signal is set through
  // ChooseSignal or SelectDefaultSignal.
  EdtBodyPos->setReadOnly(true);
  BtnSelectBodyPos = NamedPositionControl(new QPushButton("...", GBSelectedSignals), "BtnSelectBodyPos");
  LblDevice = NamedPositionControl(new QLabel("Device:", GBSelectedSignals), "LblDevice");
  cbDeviceType = NamedPositionControl(new QComboBox(GBSelectedSignals), "cbDeviceType");

  auto* Signals = new QGridLayout(GBSelectedSignals);
  Signals->addWidget(LblBodyPos, 0, 0);
  Signals->addWidget(EdtBodyPos, 0, 1);
  Signals->addWidget(BtnSelectBodyPos, 0, 2);
  Signals->addWidget(LblDevice, 1, 0);
  Signals->addWidget(cbDeviceType, 1, 1, 1, 2);
  Signals->setColumnStretch(1, 1);
  auto* Parameters = new QVBoxLayout(GBAnalysisParameters);
  Parameters->addWidget(GBSelectedSignals);
  ClientLayout()->addWidget(GBAnalysisParameters);
  resize(460, 300);

  connect(BtnSelectBodyPos, &QPushButton::clicked, this,
          Guarded("TfrmBodyPositionAnalysis", "BtnSelectBodyPosClick", [this] { BtnSelectBodyPosClick(); }));
  // Called last, when the controls, layouts and connection are in place.
  FormCreate();
}

void TfrmBodyPositionAnalysis::InitialiseForm() {
  TCustomFrmAutomaticAnalysis::InitialiseForm();
  // FMRU points to a list this class does not own. It has to be set before a signal is chosen or a
  // run begins, because those methods use it unchecked.
  FMRU = &SetupSignalMRU(EdtBodyPos, kvMRUAutomaticPositionAnalysisSignal);
  FDevices = std::make_unique<TPositionAnalysisRangeItemStorage>();
  FDevices->SetStorage(&GetSettings());
  FDevicesLoaded = FDevices->Load(slAll);
  cbDeviceType->clear();
  for (int32_t I = 0; I < FDevices->Count(); ++I) {
    // Name is a copy, so only the shown text changes: a device "Sensor_type_A" appears as "Sensor
    // type A" and keeps its stored name.
    std::string Name = FDevices->GetItem(I).Name();
    std::replace(Name.begin(), Name.end(), '_', ' ');
    cbDeviceType->addItem(QString::fromStdString(Name));
  }
  // No device is preselected, not even when there is just one. Until the user picks one,
  // ChosenDevice gives nullptr and validation fails.
  cbDeviceType->setCurrentIndex(-1);
}

void TfrmBodyPositionAnalysis::FinaliseForm() {
  // Pointers obtained from ChosenDevice or Devices end here; ChosenDevice tests for the missing
  // table and returns nullptr from now on.
  FDevices.reset();
  TCustomFrmAutomaticAnalysis::FinaliseForm();
}

TPositionAnalysisRangeItemList* TfrmBodyPositionAnalysis::ChosenDevice() const {
  // The index is -1 while nothing is chosen. The returned list still belongs to FDevices.
  const int Index = cbDeviceType->currentIndex();
  if (!FDevices || Index < 0 || Index >= FDevices->Count()) return nullptr;
  return &FDevices->GetItem(Index);
}

// Without an earlier choice, a signal labelled "Position" (as in our demo night).
void TfrmBodyPositionAnalysis::SelectDefaultSignals() {
  SelectDefaultSignal(*FMRU, EdtBodyPos, {"Position"}, FDefinition);
}

void TfrmBodyPositionAnalysis::SetCaptions() { SetOldAnnotationsName("Body Position"); }

bool TfrmBodyPositionAnalysis::ValidateParameters() {
  // The base class checks first and its result is kept. The checks below do not stop at the first
  // failure, so the user sees the problems together.
  bool Ok = TCustomFrmAutomaticAnalysis::ValidateParameters();
  const TPositionAnalysisRangeItemList* Device = ChosenDevice();
  if (FDefinition.empty()) {
    Errors().Add("- No body position signal selected.");
    Ok = false;
  }
  if (Device == nullptr) {
    Errors().Add("- No devicetype selected.");
    // A fresh install has none to choose from: say where one is made.
    if (cbDeviceType->count() == 0 && FDevicesLoaded)
      Errors().Add(
          "  No body position device is defined yet: an administrator defines the devices and their ranges in "
          "Tools > Options..., page Analysis/Automatic/Position.");
    Ok = false;
  }
  // A table the settings hold in a broken form loses the devices from the fault on: say so.
  if (!FDefinition.empty() && ((Device != nullptr && Device->Count() == 0) || (Device == nullptr && !FDevicesLoaded))) {
    // Reached for a device without ranges, or when no device is chosen after a faulty load. In the
    // second case it follows "No devicetype selected." and takes the place of the hint about
    // defining a device. Without a signal it is left out.
    Errors().Add("- No ranges set (possible error in inifile?)");
    Ok = false;
  }
  return Ok;
}

std::unique_ptr<TCustomEDFSignalAnalysis> TfrmBodyPositionAnalysis::CreateAnalysis() {
  return std::make_unique<TBodyPositionAnalysis>();
}

void TfrmBodyPositionAnalysis::BeforeRun() {
  TCustomFrmAutomaticAnalysis::BeforeRun();
  FMRU->Save();
}

void TfrmBodyPositionAnalysis::PrepareAnalysis() {
  TCustomFrmAutomaticAnalysis::PrepareAnalysis();
  // The cast relies on CreateAnalysis making exactly this type; if one changes, the other must
  // too.
  auto& Positions = static_cast<TBodyPositionAnalysis&>(*Analysis());
  // Each range of the device is passed on in table order with its digital limits and annotation. A
  // device with 0 to 10 as "Left" and 11 to 20 as "Right" leads to two AddRange calls; with no
  // device chosen none is added.
  if (const TPositionAnalysisRangeItemList* Device = ChosenDevice())
    for (int32_t I = 0; I < Device->Count(); ++I)
      Positions.AddRange(Device->GetItem(I).DigiMin, Device->GetItem(I).DigiMax, Device->GetItem(I).Annotation);
  Positions.AddExpressionSignal(FDefinition);
}

std::vector<std::string> TfrmBodyPositionAnalysis::OldAnnotationPatterns() const {
  // The pattern is taken from the annotation class itself, so there is no second copy here to keep
  // in step.
  return {TEDFplusBodyPosAnnotations::Class().RegExpr()};
}

}  // namespace quorvel
