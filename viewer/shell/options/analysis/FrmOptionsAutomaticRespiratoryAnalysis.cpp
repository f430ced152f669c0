// The page "Analysis/Automatic/Respiratory".
#include "viewer/shell/options/analysis/FrmOptionsAutomaticRespiratoryAnalysis.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

#include "foundation/ErrorMessage.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

// Builds the respiratory page and carries its values between the settings and the controls. The
// constructor only makes and connects widgets; InitializePage then creates the four recent signal
// lists, and SetSettings binds them to the store before the base class takes it. LoadControls
// fills the controls, FindInvalidSheet checks the range, CollectChanges marks the ids that differ
// and ApplyChanges writes them. The numeric settings go through one table, RespiratoryNumbers,
// while each signal list handles its own id. Methods that use the lists skip null entries, so they
// can run before InitializePage.
TFrmOptionsAutomaticRespiratoryAnalysis::TFrmOptionsAutomaticRespiratoryAnalysis(TFrmOptions& Dialog)
    : TFrmOptionsFramework(Dialog) {
  TSAutomaticRespiratoryAnalysis = new QWidget;
  TSAutomaticRespiratoryAnalysis->setObjectName("TSAutomaticRespiratoryAnalysis");
  TSAutomaticRespiratoryAnalysis->setWindowTitle("Automatic respiratory analysis");
  SetSheet(TSAutomaticRespiratoryAnalysis);
  // Returns the same pointer with its own type, so a widget can be created, named and assigned in
  // one expression.
  const auto Named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  GBDefaultAnalysisParameters = Named(new QGroupBox("Default analysis parameters", TSAutomaticRespiratoryAnalysis),
                                      "GBDefaultAnalysisParameters");
  GBSaO2 = Named(new QGroupBox("Oxygen saturation", GBDefaultAnalysisParameters), "GBSaO2");
  // The labels and spin boxes of this group start without a parent. Adding them to the grid of
  // GBSaO2 below makes them children of that box, which then deletes them.
  LblValidSignalRange = Named(new QLabel("Valid signal range from"), "LblValidSignalRange");
  EdtValidFrom = Named(new QSpinBox, "EdtValidFrom");
  LblTill = Named(new QLabel("till"), "LblTill");
  EdtValidTill = Named(new QSpinBox, "EdtValidTill");
  LblDesaturationThreshold = Named(new QLabel("Desaturation threshold:"), "LblDesaturationThreshold");
  EdtThreshold = Named(new QSpinBox, "EdtThreshold");
  LblDesaturationMinimalDuration =
      Named(new QLabel("Minimal desaturation duration:"), "LblDesaturationMinimalDuration");
  EdtDurationMin = Named(new QSpinBox, "EdtDurationMin");
  // QSpinBox forces any value into its range, so these limits also apply to loaded settings: a
  // stored 150 shows as 100.
  for (QSpinBox* Spin : {EdtValidFrom, EdtValidTill, EdtThreshold}) {
    Spin->setRange(0, 100);
    Spin->setSuffix(" %");
  }
  // Up to 600 seconds, which is ten minutes.
  EdtDurationMin->setRange(0, 600);
  EdtDurationMin->setSuffix(" s");
  auto* SaO2 = new QGridLayout(GBSaO2);
  SaO2->addWidget(LblValidSignalRange, 0, 0);
  SaO2->addWidget(EdtValidFrom, 0, 1);
  SaO2->addWidget(LblTill, 0, 2);
  SaO2->addWidget(EdtValidTill, 0, 3);
  SaO2->addWidget(LblDesaturationThreshold, 1, 0);
  SaO2->addWidget(EdtThreshold, 1, 1);
  SaO2->addWidget(LblDesaturationMinimalDuration, 2, 0);
  SaO2->addWidget(EdtDurationMin, 2, 1);
  // Column 4 holds no widget and takes all spare width, which keeps the spin boxes next to their
  // labels.
  SaO2->setColumnStretch(4, 1);
  (new QVBoxLayout(GBDefaultAnalysisParameters))->addWidget(GBSaO2);

  GBRecentlyUsedSignals =
      Named(new QGroupBox("Recently used signals", TSAutomaticRespiratoryAnalysis), "GBRecentlyUsedSignals");
  PnlRecentlyUsedSignalsTop = Named(new QWidget(GBRecentlyUsedSignals), "PnlRecentlyUsedSignalsTop");
  PnlRecentlyUsedSignalsClient = Named(new QWidget(GBRecentlyUsedSignals), "PnlRecentlyUsedSignalsClient");
  PnlRecentlyUsedSignalsBottom = Named(new QWidget(GBRecentlyUsedSignals), "PnlRecentlyUsedSignalsBottom");
  auto* Columns = new QHBoxLayout(PnlRecentlyUsedSignalsClient);
  Columns->setContentsMargins(0, 0, 0, 0);
  // Makes one list column and stores its widgets through the reference parameters, so each call
  // fills three page members. InitializePage later needs exactly these members.
  const auto Column = [&](const char* LabelName, const char* Caption, const char* ListName, const char* RemoveName,
                          QLabel*& Label, QListWidget*& List, QPushButton*& Remove) {
    const TRecentSignalsWidgets W = MakeRecentSignalsWidgets(LabelName, Caption, ListName, RemoveName);
    Label = W.Label;
    List = W.List;
    Remove = W.Remove;
    Columns->addWidget(W.Column);
  };
  Column("LblRespiratoryFlow", "Flow:", "LBRespiratoryFlow", "BtnRemoveFlow", LblRespiratoryFlow, LBRespiratoryFlow,
         BtnRemoveFlow);
  Column("LblChestEffort", "Chest effort:", "LBChestEffort", "BtnRemoveChest", LblChestEffort, LBChestEffort,
         BtnRemoveChest);
  Column("LblAbdomenEffort", "Abdomen effort:", "LBAbdomenEffort", "BtnRemoveAbdomen", LblAbdomenEffort,
         LBAbdomenEffort, BtnRemoveAbdomen);
  Column("LblOxygenSaturation", "Oxygen saturation:", "LBOxygenSaturation", "BtnRemoveSaO2", LblOxygenSaturation,
         LBOxygenSaturation, BtnRemoveSaO2);
  auto* Recent = new QVBoxLayout(GBRecentlyUsedSignals);
  Recent->addWidget(PnlRecentlyUsedSignalsTop);
  // Only the middle panel stretches, so extra height goes to the lists and not to the panels above
  // and below.
  Recent->addWidget(PnlRecentlyUsedSignalsClient, 1);
  Recent->addWidget(PnlRecentlyUsedSignalsBottom);

  auto* Sheet = new QVBoxLayout(TSAutomaticRespiratoryAnalysis);
  Sheet->addWidget(GBDefaultAnalysisParameters);
  Sheet->addWidget(GBRecentlyUsedSignals, 1);

  // valueChanged is emitted for setValue in code as well as for user input. LoadControls and
  // ClearControls therefore reach this handler too, and they do so between BeginLoad and EndLoad.
  for (QSpinBox* Spin : {EdtValidFrom, EdtValidTill, EdtThreshold, EdtDurationMin})
    connect(Spin, &QSpinBox::valueChanged, this,
            Guarded("TFrmOptionsAutomaticRespiratoryAnalysis", "EdtChange", [this] { NotifyChanged(); }));
}

TFrmOptionsAutomaticRespiratoryAnalysis::~TFrmOptionsAutomaticRespiratoryAnalysis() = default;

namespace {

// The numbers of the page: spin edit and id.
template <class TPage>
auto RespiratoryNumbers(const TPage& Page) {
  // The single table that pairs each spin box with its setting. Loading, clearing, collecting,
  // applying and GetEditedSettings all loop over it, so a new number added here is covered by all
  // five. The pairs hold copies of the pointers, so a const page can be passed and its spin boxes
  // still changed.
  return std::array{std::pair{Page.EdtValidFrom, kvAutomaticSaO2AnalysisValidMin},
                    std::pair{Page.EdtValidTill, kvAutomaticSaO2AnalysisValidMax},
                    std::pair{Page.EdtThreshold, kvAutomaticSaO2AnalysisThreshold},
                    std::pair{Page.EdtDurationMin, kvAutomaticSaO2AnalysisDurationMin}};
}

}  // namespace

void TFrmOptionsAutomaticRespiratoryAnalysis::InitializePage() {
  // The order of the four entries is the one Recent(Index) promises: flow, chest, abdomen,
  // saturation. Each object ties one setting id to the label, list and button the constructor
  // made. They exist before the base class initialises the page.
  FRecent[0] = std::make_unique<TRecentSignalsList>(*this, kvMRUAutomaticRespiratoryAnalysisSignalRespFlow,
                                                    LblRespiratoryFlow, LBRespiratoryFlow, BtnRemoveFlow);
  FRecent[1] = std::make_unique<TRecentSignalsList>(*this, kvMRUAutomaticRespiratoryAnalysisSignalChestEffort,
                                                    LblChestEffort, LBChestEffort, BtnRemoveChest);
  FRecent[2] = std::make_unique<TRecentSignalsList>(*this, kvMRUAutomaticRespiratoryAnalysisSignalAbdomenEffort,
                                                    LblAbdomenEffort, LBAbdomenEffort, BtnRemoveAbdomen);
  FRecent[3] = std::make_unique<TRecentSignalsList>(*this, kvMRUAutomaticRespiratoryAnalysisSignalOxygenSaturation,
                                                    LblOxygenSaturation, LBOxygenSaturation, BtnRemoveSaO2);
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSAutomaticRespiratoryAnalysis, "Analysis/Automatic/Respiratory", rdAlways);
}

void TFrmOptionsAutomaticRespiratoryAnalysis::SetSettings(TQuorvelSettingsINIStorage* NewSettings) {
  // Bound before the base reloads the controls, so that the list boxes show the lists.
  for (auto& Recent : FRecent) {
    // Entries are null until InitializePage has run.
    if (Recent != nullptr) Recent->Bind(NewSettings);
  }
  TFrmOptionsFramework::SetSettings(NewSettings);
}

TQuorvelKeyValueIds TFrmOptionsAutomaticRespiratoryAnalysis::GetEditedSettings() const {
  // Names every setting the page can change: the four numbers and the four signal lists. The list
  // ids are written out instead of being asked from FRecent, so the answer is complete even before
  // InitializePage.
  TQuorvelKeyValueIds Ids;
  for (auto [Spin, Id] : RespiratoryNumbers(*this)) Ids.Include(Id);
  for (TQuorvelKeyValueId Id :
       {kvMRUAutomaticRespiratoryAnalysisSignalRespFlow, kvMRUAutomaticRespiratoryAnalysisSignalChestEffort,
        kvMRUAutomaticRespiratoryAnalysisSignalAbdomenEffort, kvMRUAutomaticRespiratoryAnalysisSignalOxygenSaturation})
    Ids.Include(Id);
  return Ids;
}

void TFrmOptionsAutomaticRespiratoryAnalysis::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  // A null Sheet means that no particular sheet is asked for, so the page loads; a sheet of
  // another page is ignored.
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSAutomaticRespiratoryAnalysis)) return;
  BeginLoad();
  // Surrounding blanks are trimmed, and text that is no number falls back to 0. So "90" shows 90
  // and an empty setting shows 0.
  for (auto [Spin, Id] : RespiratoryNumbers(*this))
    Spin->setValue(static_cast<int>(StrToInt64Def(Trim(Settings()->GetValue(Id, Mask, "")), 0)));
  // Load gets no settings here; the list works with the store that SetSettings bound to it.
  for (auto& Recent : FRecent) {
    if (Recent != nullptr) Recent->Load(IsAdminMode());
  }
  EndLoad();
  // Sent once after EndLoad, when all controls hold their new values.
  NotifyChanged();
}

void TFrmOptionsAutomaticRespiratoryAnalysis::ClearControls() {
  // Empties the widgets only. The list boxes are cleared directly, without the FRecent objects, so
  // this also works before InitializePage.
  BeginLoad();
  for (auto [Spin, Id] : RespiratoryNumbers(*this)) Spin->setValue(0);
  for (QListWidget* List : {LBRespiratoryFlow, LBChestEffort, LBAbdomenEffort, LBOxygenSaturation}) List->clear();
  EndLoad();
}

void TFrmOptionsAutomaticRespiratoryAnalysis::CollectChanges() {
  if (Settings() == nullptr) return;
  // The number is compared as text, in the same form ApplyChanges writes.
  for (auto [Spin, Id] : RespiratoryNumbers(*this)) MarkIfChangedString(IntToStr(Spin->value()), Id, "", ReadMask());
  // In admin mode the recent signals are neither marked here nor written in ApplyChanges; only the
  // four numbers take part.
  if (IsAdminMode()) return;
  for (auto& Recent : FRecent) {
    if (Recent != nullptr && Recent->Changed()) ChangedSet().Include(Recent->Id());
  }
}

void TFrmOptionsAutomaticRespiratoryAnalysis::ApplyChanges() {
  if (Settings() == nullptr) return;
  // Must cover the same settings as CollectChanges, under the same admin rule, so that what is
  // marked is also what is written.
  for (auto [Spin, Id] : RespiratoryNumbers(*this)) WriteStringIfChanged(IntToStr(Spin->value()), Id, WriteLayer());
  if (IsAdminMode()) return;
  for (auto& Recent : FRecent) {
    if (Recent != nullptr) Recent->Apply();
  }
}

void TFrmOptionsAutomaticRespiratoryAnalysis::UpdateEditRights() {
  // Only the lists' buttons depend on the admin mode here; the spin boxes are left alone.
  for (auto& Recent : FRecent) {
    if (Recent != nullptr) Recent->UpdateButton(IsAdminMode());
  }
}

QWidget* TFrmOptionsAutomaticRespiratoryAnalysis::FindInvalidSheet() {
  // Equal limits pass: from 50 till 50 is accepted, while from 90 till 80 is reported. The
  // threshold and the duration need no check because their spin boxes bound them.
  if (EdtValidTill->value() >= EdtValidFrom->value()) return nullptr;
  Errors()->Add("From value > Till value");
  // The sheet is brought up first so that the focus goes to a visible field.
  OptionsDialog()->ShowSheet(TSAutomaticRespiratoryAnalysis);
  EdtValidFrom->setFocus();
  return TSAutomaticRespiratoryAnalysis;
}

}  // namespace quorvel
