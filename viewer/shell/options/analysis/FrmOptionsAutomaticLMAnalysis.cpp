// The page "Analysis/Automatic/LM".
#include "viewer/shell/options/analysis/FrmOptionsAutomaticLMAnalysis.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ErrorMessage.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

// Edits the default detection threshold for limb movements and shows the recently used signals of
// the left and right leg. The threshold is kept as text: LoadControls fills the field,
// FindInvalidSheet checks that it parses as a number, and CollectChanges and ApplyChanges compare
// and write it. Each leg has a TRecentSignalsList in FRecent, made in InitializePage around the
// widgets built here and bound to the store in SetSettings. In administrator mode the recent
// signals are neither collected nor written, while the threshold still is.
TFrmOptionsAutomaticLMAnalysis::TFrmOptionsAutomaticLMAnalysis(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  TSAutomaticLMAnalysis = new QWidget;
  TSAutomaticLMAnalysis->setObjectName("TSAutomaticLMAnalysis");
  TSAutomaticLMAnalysis->setWindowTitle("Automatic limb movement analysis");
  SetSheet(TSAutomaticLMAnalysis);
  const auto Named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  GBDefaultAnalysisParameters =
      Named(new QGroupBox("Default analysis parameters", TSAutomaticLMAnalysis), "GBDefaultAnalysisParameters");
  PnlAnalysisParameters = Named(new QWidget(GBDefaultAnalysisParameters), "PnlAnalysisParameters");
  // Label and field are created without a parent; adding them to the layout of
  // PnlAnalysisParameters makes them children of that panel, which then owns them.
  LblDetectionThreshold = Named(new QLabel("Detection threshold (uV):"), "LblDetectionThreshold");
  EdtDetectionThreshold = Named(new QLineEdit, "EdtDetectionThreshold");
  EdtDetectionThreshold->setMaximumWidth(80);
  auto* Parameters = new QHBoxLayout(PnlAnalysisParameters);
  Parameters->setContentsMargins(0, 0, 0, 0);
  Parameters->addWidget(LblDetectionThreshold);
  Parameters->addWidget(EdtDetectionThreshold);
  Parameters->addStretch(1);
  (new QVBoxLayout(GBDefaultAnalysisParameters))->addWidget(PnlAnalysisParameters);

  GBRecentlyUsedSignals = Named(new QGroupBox("Recently used signals", TSAutomaticLMAnalysis), "GBRecentlyUsedSignals");
  PnlRecentlyUsedSignalsTop = Named(new QWidget(GBRecentlyUsedSignals), "PnlRecentlyUsedSignalsTop");
  PnlRecentlyUsedSignalsClient = Named(new QWidget(GBRecentlyUsedSignals), "PnlRecentlyUsedSignalsClient");
  PnlRecentlyUsedSignalsBottom = Named(new QWidget(GBRecentlyUsedSignals), "PnlRecentlyUsedSignalsBottom");
  auto* Columns = new QHBoxLayout(PnlRecentlyUsedSignalsClient);
  Columns->setContentsMargins(0, 0, 0, 0);
  // Each call builds one leg's label, list and remove button inside a column widget. The pointers
  // are copied to the page's members below, and adding the column to the layout gives it its
  // parent.
  TRecentSignalsWidgets Left = MakeRecentSignalsWidgets("LblLeftLimb", "Left leg:", "LBLeftLimb", "BtnRemoveLeftLimb");
  TRecentSignalsWidgets Right =
      MakeRecentSignalsWidgets("LblRightLimb", "Right leg:", "LBRightLimb", "BtnRemoveRightLimb");
  LblLeftLimb = Left.Label;
  LBLeftLimb = Left.List;
  BtnRemoveLeftLimb = Left.Remove;
  LblRightLimb = Right.Label;
  LBRightLimb = Right.List;
  BtnRemoveRightLimb = Right.Remove;
  Columns->addWidget(Left.Column);
  Columns->addWidget(Right.Column);
  auto* Recent = new QVBoxLayout(GBRecentlyUsedSignals);
  Recent->addWidget(PnlRecentlyUsedSignalsTop);
  Recent->addWidget(PnlRecentlyUsedSignalsClient, 1);
  Recent->addWidget(PnlRecentlyUsedSignalsBottom);

  auto* Sheet = new QVBoxLayout(TSAutomaticLMAnalysis);
  Sheet->addWidget(GBDefaultAnalysisParameters);
  Sheet->addWidget(GBRecentlyUsedSignals, 1);
  // textChanged is also emitted when the program sets the text, so LoadControls and ClearControls
  // pass through here as well as typing.
  connect(EdtDetectionThreshold, &QLineEdit::textChanged, this,
          Guarded("TFrmOptionsAutomaticLMAnalysis", "EdtChange", [this] { NotifyChanged(); }));
}

TFrmOptionsAutomaticLMAnalysis::~TFrmOptionsAutomaticLMAnalysis() = default;

void TFrmOptionsAutomaticLMAnalysis::InitializePage() {
  // Index 0 is the left leg and index 1 the right; key, label, list and button must all belong to
  // the same side. The entries are null until this point, which is why the loops over FRecent test
  // each one.
  FRecent[0] = std::make_unique<TRecentSignalsList>(*this, kvMRUAutomaticLMAnalysisSignalEMGLAT, LblLeftLimb,
                                                    LBLeftLimb, BtnRemoveLeftLimb);
  FRecent[1] = std::make_unique<TRecentSignalsList>(*this, kvMRUAutomaticLMAnalysisSignalEMGRAT, LblRightLimb,
                                                    LBRightLimb, BtnRemoveRightLimb);
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSAutomaticLMAnalysis, "Analysis/Automatic/LM", rdAlways);
}

void TFrmOptionsAutomaticLMAnalysis::SetSettings(TQuorvelSettingsINIStorage* NewSettings) {
  // The lists are bound before the base takes the new settings, so that the reload it starts
  // already reads from the new store.
  for (auto& Recent : FRecent) {
    if (Recent != nullptr) Recent->Bind(NewSettings);
  }
  TFrmOptionsFramework::SetSettings(NewSettings);
}

TQuorvelKeyValueIds TFrmOptionsAutomaticLMAnalysis::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  // Holds every id that CollectChanges can mark, so a setting added to the page belongs in both
  // places.
  for (TQuorvelKeyValueId Id :
       {kvAutomaticLMAnalysisThreshold, kvMRUAutomaticLMAnalysisSignalEMGLAT, kvMRUAutomaticLMAnalysisSignalEMGRAT})
    Ids.Include(Id);
  return Ids;
}

void TFrmOptionsAutomaticLMAnalysis::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSAutomaticLMAnalysis)) return;
  BeginLoad();
  // Surrounding blanks are removed, and a text that is no integer becomes 0: " 8 " shows as 8 and
  // "abc" as 0.
  const int64_t Threshold = StrToInt64Def(Trim(Settings()->GetValue(kvAutomaticLMAnalysisThreshold, Mask, "")), 0);
  EdtDetectionThreshold->setText(QString::fromStdString(IntToStr(Threshold)));
  for (auto& Recent : FRecent) {
    if (Recent != nullptr) Recent->Load(IsAdminMode());
  }
  EndLoad();
  // Called once more after the load has ended, because setText emits nothing when the text stays
  // the same, and the lists may have changed even so.
  NotifyChanged();
}

void TFrmOptionsAutomaticLMAnalysis::ClearControls() {
  BeginLoad();
  // The same text that LoadControls shows for a threshold it cannot read. The signal lists are
  // emptied as widgets only; the FRecent objects are kept.
  EdtDetectionThreshold->setText("0");
  LBLeftLimb->clear();
  LBRightLimb->clear();
  EndLoad();
}

void TFrmOptionsAutomaticLMAnalysis::CollectChanges() {
  if (Settings() == nullptr) return;
  MarkIfChangedString(EdtDetectionThreshold->text().toStdString(), kvAutomaticLMAnalysisThreshold, "", ReadMask());
  // The threshold is compared in both modes, but the recent signals count as changes only outside
  // administrator mode. Each list is marked under its own id, so a change for one leg does not
  // mark the other.
  if (IsAdminMode()) return;
  for (auto& Recent : FRecent) {
    if (Recent != nullptr && Recent->Changed()) ChangedSet().Include(Recent->Id());
  }
}

void TFrmOptionsAutomaticLMAnalysis::ApplyChanges() {
  if (Settings() == nullptr) return;
  WriteStringIfChanged(EdtDetectionThreshold->text().toStdString(), kvAutomaticLMAnalysisThreshold, WriteLayer());
  // Has to match the test in CollectChanges, so that a list that was not reported as changed in
  // administrator mode is not written either.
  if (IsAdminMode()) return;
  for (auto& Recent : FRecent) {
    if (Recent != nullptr) Recent->Apply();
  }
}

void TFrmOptionsAutomaticLMAnalysis::UpdateEditRights() {
  for (auto& Recent : FRecent) {
    // The remove buttons depend on the mode, so they are updated here when the rights change and
    // not only on a load.
    if (Recent != nullptr) Recent->UpdateButton(IsAdminMode());
  }
}

QWidget* TFrmOptionsAutomaticLMAnalysis::FindInvalidSheet() {
  long double Value = 0;
  // Only whether the text parses matters; the number in Value is dropped, and the text itself is
  // what gets stored. A null result means the page is valid.
  if (TryStrToFloatDetect(EdtDetectionThreshold->text().toStdString(), Value, true)) return nullptr;
  Errors()->Add("Invalid value");
  // The sheet is brought up before the focus is set, so that the user sees the field that needs
  // correcting.
  OptionsDialog()->ShowSheet(TSAutomaticLMAnalysis);
  EdtDetectionThreshold->setFocus();
  return TSAutomaticLMAnalysis;
}

}  // namespace quorvel
