// The respiratory dialog: its controls, default signals and parameters, and the analysis it prepares.
#include "viewer/analyses/dialogs/respiration/FrmAutomaticRespiratoryAnalysis.h"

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
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "viewer/analyses/core/respiration/RespiratoryAnalysis.h"

namespace quorvel {

namespace {

// Builds the respiratory dialog and hands its four signal choices and the SaO2 parameters to a
// TRespiratoryAnalysis. The constructor makes the widgets, giving them their object names through
// Named, and connects the buttons before it calls FormCreate. InitialiseForm ties the signal edits
// to their MRU lists, which the default selection, the select buttons and BeforeRun then use, so
// it has to run before them. The chosen signals are held in the FDefinition strings:
// ValidateParameters insists on the flow signal, and PrepareAnalysis leaves out any other that is
// empty.
template <class T>
T* Named(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

}  // namespace

TFrmAutomaticRespiratoryAnalysis::TFrmAutomaticRespiratoryAnalysis(QWidget* Parent)
    : TCustomFrmAutomaticAnalysis(Parent) {
  setObjectName("FrmAutomaticRespiratoryAnalysis");
  setWindowTitle("Automatic respiratory analysis");
  GBSelectedSignals = Named(new QGroupBox("Selected signals", this), "GBSelectedSignals");
  auto* Signals = new QGridLayout(GBSelectedSignals);
  // The widget members are references to the dialog's own pointers, so assigning through a row
  // sets LblRespiratoryFlow, EdtRespFlow and so on. With plain pointers the loop would set only
  // the copies in the table.
  struct TRow {
    QLabel*& Label;
    const char* LabelName;
    const char* Text;
    QLineEdit*& Edit;
    const char* EditName;
    QPushButton*& Button;
    const char* ButtonName;
  };
  // The order here is the order on screen: flow in grid row 0, chest in 1, abdomen in 2 and SaO2
  // in 3.
  const TRow Rows[] = {
      {LblRespiratoryFlow, "LblRespiratoryFlow", "Respiratory flow:", EdtRespFlow, "EdtRespFlow", BtnSelectRespFlow,
       "BtnSelectRespFlow"},
      {LblChestEffort, "LblChestEffort", "Chest effort:", EdtChestEffort, "EdtChestEffort", BtnSelectChestEFfort,
       "BtnSelectChestEFfort"},
      {LblAbdomenEffort, "LblAbdomenEffort", "Abdomen effort:", EdtAbdomenEffort, "EdtAbdomenEffort",
       BtnSelectAbdomenEffort, "BtnSelectAbdomenEffort"},
      {LblOxygenSaturation, "LblOxygenSaturation", "Oxygen saturation (SaO2):", EdtSaO2, "EdtSaO2", BtnSelectSaO2,
       "BtnSelectSaO2"},
  };
  int Line = 0;
  // A const row still lets the loop assign the widgets, because const does not reach through its
  // reference members.
  for (const TRow& Row : Rows) {
    Row.Label = Named(new QLabel(Row.Text, GBSelectedSignals), Row.LabelName);
    Row.Edit = Named(new QLineEdit(GBSelectedSignals), Row.EditName);
    // Typing is off because the analysis takes the FDefinition strings, not the text shown in the
    // edit.
    Row.Edit->setReadOnly(true);
    Row.Button = Named(new QPushButton("...", GBSelectedSignals), Row.ButtonName);
    Signals->addWidget(Row.Label, Line, 0);
    Signals->addWidget(Row.Edit, Line, 1);
    Signals->addWidget(Row.Button, Line, 2);
    ++Line;
  }
  Signals->setColumnStretch(1, 1);
  GBAnalysisParameters = Named(new QGroupBox("Analysis parameters", this), "GBAnalysisParameters");
  GBSaO2 = Named(new QGroupBox("Oxygen saturation", GBAnalysisParameters), "GBSaO2");
  auto* SaO2 = new QGridLayout(GBSaO2);
  // Sets the spin box pointers inherited from TSaO2ParameterControls and fills rows 0 to 2 of this
  // grid; column 4 is left empty to take the spare width.
  Create(GBSaO2, SaO2, 0);
  SaO2->setColumnStretch(4, 1);
  BtnRestoreDefaults = Named(new QPushButton("Restore defaults", GBAnalysisParameters), "BtnRestoreDefaults");
  auto* Parameters = new QVBoxLayout(GBAnalysisParameters);
  Parameters->addWidget(GBSaO2);
  Parameters->addWidget(BtnRestoreDefaults, 0, Qt::AlignRight);
  ClientLayout()->addWidget(GBSelectedSignals);
  ClientLayout()->addWidget(GBAnalysisParameters);
  resize(500, 520);

  // Points to a string literal, so it stays valid for as long as the connected handlers live.
  const char* Class = "TFrmAutomaticRespiratoryAnalysis";
  connect(BtnRestoreDefaults, &QPushButton::clicked, this,
          Guarded(Class, "BtnRestoreDefaultsClick", [this] { BtnRestoreDefaultsClick(); }));
  connect(BtnSelectRespFlow, &QPushButton::clicked, this,
          Guarded(Class, "BtnSelectRespFlowClick", [this] { BtnSelectRespFlowClick(); }));
  connect(BtnSelectChestEFfort, &QPushButton::clicked, this,
          Guarded(Class, "BtnSelectChestEFfortClick", [this] { BtnSelectChestEFfortClick(); }));
  connect(BtnSelectAbdomenEffort, &QPushButton::clicked, this,
          Guarded(Class, "BtnSelectAbdomenEffortClick", [this] { BtnSelectAbdomenEffortClick(); }));
  connect(BtnSelectSaO2, &QPushButton::clicked, this,
          Guarded(Class, "BtnSelectSaO2Click", [this] { BtnSelectSaO2Click(); }));
  FormCreate();
}

void TFrmAutomaticRespiratoryAnalysis::InitialiseForm() {
  TCustomFrmAutomaticAnalysis::InitialiseForm();
  FMRUFlow = &SetupSignalMRU(EdtRespFlow, kvMRUAutomaticRespiratoryAnalysisSignalRespFlow);
  FMRUChest = &SetupSignalMRU(EdtChestEffort, kvMRUAutomaticRespiratoryAnalysisSignalChestEffort);
  FMRUAbdomen = &SetupSignalMRU(EdtAbdomenEffort, kvMRUAutomaticRespiratoryAnalysisSignalAbdomenEffort);
  FMRUSaO2 = &SetupSignalMRU(EdtSaO2, kvMRUAutomaticRespiratoryAnalysisSignalOxygenSaturation);
  // Writes to the spin boxes, so it needs the Create call made in the constructor.
  BtnRestoreDefaultsClick();
}

// The default labels: the EDF+ standard labels first, then those of our demo night ("SpO2" as most
// recorders write it).
void TFrmAutomaticRespiratoryAnalysis::SelectDefaultSignals() {
  SelectDefaultSignal(*FMRUFlow, EdtRespFlow, {"Resp oro-nasal", "Resp oral", "Resp nasal", "Resp nasal flow"},
                      FDefinitionFlow);
  SelectDefaultSignal(*FMRUChest, EdtChestEffort, {"Resp Chest", "Resp thorax"}, FDefinitionChest);
  SelectDefaultSignal(*FMRUAbdomen, EdtAbdomenEffort, {"Resp abdomen"}, FDefinitionAbdomen);
  SelectDefaultSignal(*FMRUSaO2, EdtSaO2, {"SaO2", "SpO2"}, FDefinitionSaO2);
}

void TFrmAutomaticRespiratoryAnalysis::SetCaptions() { SetOldAnnotationsName("Respiratory"); }

bool TFrmAutomaticRespiratoryAnalysis::ValidateParameters() {
  // Each check below runs whatever the earlier ones found. With no flow signal, a range of 100
  // till 50 and a threshold of 4, three messages are added: one for the flow and two from
  // Validate.
  bool Ok = TCustomFrmAutomaticAnalysis::ValidateParameters();
  if (FDefinitionFlow.empty()) {
    Errors().Add("- No flow signal selected.");
    Ok = false;
  }
  // Keep Validate on the left: with Ok first, a missing flow signal would hide the SaO2 messages.
  return Validate(Errors()) && Ok;
}

std::unique_ptr<TCustomEDFSignalAnalysis> TFrmAutomaticRespiratoryAnalysis::CreateAnalysis() {
  return std::make_unique<TRespiratoryAnalysis>();
}

void TFrmAutomaticRespiratoryAnalysis::BeforeRun() {
  // Saves all four lists, also those whose signal was left unselected.
  for (TMRUList* MRU : {FMRUFlow, FMRUChest, FMRUAbdomen, FMRUSaO2}) MRU->Save();
}

void TFrmAutomaticRespiratoryAnalysis::PrepareAnalysis() {
  TCustomFrmAutomaticAnalysis::PrepareAnalysis();
  // The unchecked cast holds only while CreateAnalysis makes a TRespiratoryAnalysis.
  auto& Respiratory = static_cast<TRespiratoryAnalysis&>(*Analysis());
  if (!FDefinitionFlow.empty()) Respiratory.AddSignalOfKind(FDefinitionFlow, rskFlow);
  // Chest and abdomen both go in as rskEffort, so the kind alone does not tell them apart.
  if (!FDefinitionChest.empty()) Respiratory.AddSignalOfKind(FDefinitionChest, rskEffort);
  if (!FDefinitionAbdomen.empty()) Respiratory.AddSignalOfKind(FDefinitionAbdomen, rskEffort);
  if (!FDefinitionSaO2.empty()) Respiratory.AddSignalOfKind(FDefinitionSaO2, rskSaO2);
  // The SaO2 limits are set whether or not an SaO2 signal was added.
  Respiratory.SetSaO2ValidMinimum(EdtValidFrom->value());
  Respiratory.SetSaO2ValidMaximum(EdtValidTill->value());
  Respiratory.SetDesaturationThreshold(EdtThreshold->value());
  Respiratory.SetDesaturationDurationMin(EdtDesatMinDuration->value());
}

std::vector<std::string> TFrmAutomaticRespiratoryAnalysis::OldAnnotationPatterns() const {
  // The second pattern is the one the oxygen saturation dialog returns, so a change to it affects
  // both dialogs.
  return {TEDFplusApneaAnnotations::Class().RegExpr(), SaO2AnnotationsPattern()};
}

}  // namespace quorvel
