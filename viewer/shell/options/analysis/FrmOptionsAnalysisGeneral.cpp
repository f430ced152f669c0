// The page "Analysis/General".
#include "viewer/shell/options/analysis/FrmOptionsAnalysisGeneral.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

// Links the autosave check box and its minutes spin box to one stored setting, where 0 means off.
// LoadControls turns the stored text into a number and sets box, minimum, value and enabled state
// together under BeginLoad and EndLoad. A user's click or edit ends in EdtChanged, which reports
// the change and refreshes the hint. CollectChanges and ApplyChanges both take the text from
// IntervalText, so the check box is never stored itself.
int AutoSaveMinutesOf(const std::string& Stored) {
  // The clamp works on 64 bits before the cast, so a huge stored number ends at MaxAutoSaveMinutes
  // instead of wrapping. "-3" gives 0 and "abc" gives 5.
  return static_cast<int>(std::clamp<int64_t>(StrToInt64Def(Trim(Stored), 5), 0, MaxAutoSaveMinutes));
}

std::string AutoSaveHint(int Minutes) {
  if (Minutes == 0) return "Manual analysis will NOT be autosaved";
  if (Minutes == 1) return "Manual analysis will autosaved every minute";
  return "Manual analysis will be autosaved every " + std::to_string(Minutes) + " minutes";
}

TFrmOptionsAnalysisGeneral::TFrmOptionsAnalysisGeneral(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  TSAnalysisGeneral = new QWidget;
  TSAnalysisGeneral->setObjectName("TSAnalysisGeneral");
  TSAnalysisGeneral->setWindowTitle("General analysis options");
  SetSheet(TSAnalysisGeneral);
  GBAutosaveManualAnalysis = new QGroupBox("Autosave manual analysis", TSAnalysisGeneral);
  GBAutosaveManualAnalysis->setObjectName("GBAutosaveManualAnalysis");
  CBAutoSaveEnabled = new QCheckBox("Autosave every", GBAutosaveManualAnalysis);
  CBAutoSaveEnabled->setObjectName("CBAutoSaveEnabled");
  EdtAutoSaveInterval = new QSpinBox(GBAutosaveManualAnalysis);
  EdtAutoSaveInterval->setObjectName("EdtAutoSaveInterval");
  EdtAutoSaveInterval->setRange(0, MaxAutoSaveMinutes);
  LblAutoSavePeriod = new QLabel("minutes", GBAutosaveManualAnalysis);
  LblAutoSavePeriod->setObjectName("LblAutoSavePeriod");
  auto* Row = new QHBoxLayout(GBAutosaveManualAnalysis);
  Row->addWidget(CBAutoSaveEnabled);
  Row->addWidget(EdtAutoSaveInterval);
  Row->addWidget(LblAutoSavePeriod);
  Row->addStretch(1);
  auto* Sheet = new QVBoxLayout(TSAnalysisGeneral);
  Sheet->addWidget(GBAutosaveManualAnalysis);
  Sheet->addStretch(1);
  // The signals are connected last, so that setting the range above calls no handler.
  connect(CBAutoSaveEnabled, &QCheckBox::toggled, this,
          Guarded("TFrmOptionsAnalysisGeneral", "CBAutoSaveEnabledClick", [this] { CBAutoSaveEnabledClick(); }));
  connect(EdtAutoSaveInterval, &QSpinBox::valueChanged, this,
          Guarded("TFrmOptionsAnalysisGeneral", "EdtChanged", [this] { EdtChanged(); }));
}

void TFrmOptionsAnalysisGeneral::InitializePage() {
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSAnalysisGeneral, "Analysis/General", rdAlways);
}

TQuorvelKeyValueIds TFrmOptionsAnalysisGeneral::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  Ids.Include(kvAnalysisAutoSaveInterval);
  return Ids;
}

std::string TFrmOptionsAnalysisGeneral::IntervalText() const { return IntToStr(EdtAutoSaveInterval->value()); }

void TFrmOptionsAnalysisGeneral::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSAnalysisGeneral)) return;
  BeginLoad();
  const int Minutes = AutoSaveMinutesOf(Settings()->GetValue(kvAnalysisAutoSaveInterval, Mask, ""));
  CBAutoSaveEnabled->setChecked(Minutes > 0);
  // The minimum has to be set before the value, because a spin box clamps what it is given. Going
  // from 10 to a stored 0 with the minimum still at 1 would show 1.
  EdtAutoSaveInterval->setMinimum(Minutes > 0 ? 1 : 0);
  EdtAutoSaveInterval->setValue(Minutes);
  EdtAutoSaveInterval->setEnabled(Minutes > 0);
  EndLoad();
}

void TFrmOptionsAnalysisGeneral::ClearControls() {
  BeginLoad();
  CBAutoSaveEnabled->setChecked(false);
  EdtAutoSaveInterval->setMinimum(0);
  EdtAutoSaveInterval->setValue(0);
  // Blanks the visible text only after the value is 0, as setValue would write a number back into
  // the field.
  EdtAutoSaveInterval->clear();
  EndLoad();
}

void TFrmOptionsAnalysisGeneral::CollectChanges() {
  if (Settings() != nullptr) MarkIfChangedString(IntervalText(), kvAnalysisAutoSaveInterval, "", ReadMask());
}

void TFrmOptionsAnalysisGeneral::ApplyChanges() {
  if (Settings() != nullptr) WriteStringIfChanged(IntervalText(), kvAnalysisAutoSaveInterval, WriteLayer());
}

void TFrmOptionsAnalysisGeneral::AfterLoad() {
  CBAutoSaveEnabled->setToolTip(QString::fromStdString(AutoSaveHint(EdtAutoSaveInterval->value())));
}

void TFrmOptionsAnalysisGeneral::CBAutoSaveEnabledClick() {
  // Loading sets the box and the interval itself.
  if (IsLoading()) return;
  const bool Checked = CBAutoSaveEnabled->isChecked();
  EdtAutoSaveInterval->setEnabled(Checked);
  if (Checked) {
    // While the box is checked 0 is not a valid interval, so raising the minimum lifts a value of
    // 0 to 1 until the reload below replaces it.
    EdtAutoSaveInterval->setMinimum(1);
    if (!FInClick && Settings() != nullptr) {
      FInClick = true;
      // Reads the stored interval again, so one typed but not applied is lost by unchecking and
      // checking: with 10 stored, 20 typed becomes 0 and then 10. FInClick keeps a nested run of
      // this handler from starting another reload.
      LoadControls(ReadMask(), nullptr);
      FInClick = false;
    }
  } else {
    // The minimum must drop first, or setValue(0) would be clamped to 1.
    EdtAutoSaveInterval->setMinimum(0);
    EdtAutoSaveInterval->setValue(0);
  }
  EdtChanged();
}

void TFrmOptionsAnalysisGeneral::EdtChanged() {
  NotifyChanged();
  // AfterLoad only rebuilds the tooltip from the current value, so it serves edits as well as
  // loads.
  AfterLoad();
}

}  // namespace quorvel
