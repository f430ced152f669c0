// The page "Analysis/Sleep".
#include "viewer/shell/options/analysis/FrmOptionsManualAnalysisSleep.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "foundation/ErrorMessage.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingRanges.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

namespace {

// Builds the sleep scoring page and moves its choices between the settings and the controls. The
// radio buttons are turned into stored texts by ModeText and EpochText, which CollectChanges and
// ApplyChanges share, and LoadControls does the reverse. The AASM mode fixes the epoch at 30
// seconds, and UpdateEpochLock derives the enabled states from the checked buttons, so it has to
// run after they are set. User edits end in NotifyChanged, either directly from a click handler or
// through EdtChanged, which also refreshes the path hint. FindInvalidSheet gathers all faults
// before it shows the sheet.
QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity is switched
// off for the moment of the change. Without this a group could never return to having no choice.
void UncheckSleepRadio(QRadioButton* Radio) {
  Radio->setAutoExclusive(false);
  Radio->setChecked(false);
  Radio->setAutoExclusive(true);
}

}  // namespace

TFrmOptionsManualAnalysisSleep::TFrmOptionsManualAnalysisSleep(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  TSAnalysisSleep = new QWidget;
  TSAnalysisSleep->setObjectName("TSAnalysisSleep");
  TSAnalysisSleep->setWindowTitle("Manual sleep analysis");
  SetSheet(TSAnalysisSleep);
  const auto Named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  GBManualSleepAnalysis = Named(new QGroupBox("Manual sleep analysis", TSAnalysisSleep), "GBManualSleepAnalysis");
  GBAnalysisMode = Named(new QGroupBox("Scoring", GBManualSleepAnalysis), "GBAnalysisMode");
  // Auto-exclusive radio buttons form a group with the siblings under the same parent. The mode
  // buttons sit on this panel and the epoch buttons on PnlTimeGrid, so choosing in one row leaves
  // the other alone. Putting both rows on one parent would merge them into a single choice.
  PnlScoreMode = Named(new QWidget(GBAnalysisMode), "PnlScoreMode");
  LblSleepAnalysisMode = Named(new QLabel("Scoring rules:", PnlScoreMode), "LblSleepAnalysisMode");
  // The doubled ampersand shows as one; a single one would turn the K into a keyboard shortcut.
  // The stored text in ModeText has just one.
  RBScoringModeRK = Named(new QRadioButton("R&&K", PnlScoreMode), "RBScoringModeRK");
  RBScoringModeAASM2007 = Named(new QRadioButton("AASM 2007", PnlScoreMode), "RBScoringModeAASM2007");
  auto* Mode = new QHBoxLayout(PnlScoreMode);
  Mode->setContentsMargins(0, 0, 0, 0);
  Mode->addWidget(LblSleepAnalysisMode);
  Mode->addWidget(RBScoringModeRK);
  Mode->addWidget(RBScoringModeAASM2007);
  Mode->addStretch(1);
  PnlTimeGrid = Named(new QWidget(GBAnalysisMode), "PnlTimeGrid");
  LblEpochDuration = Named(new QLabel("Epoch duration:", PnlTimeGrid), "LblEpochDuration");
  RBTimeGrid20 = Named(new QRadioButton("20 seconds", PnlTimeGrid), "RBTimeGrid20");
  RBTimeGrid30 = Named(new QRadioButton("30 seconds", PnlTimeGrid), "RBTimeGrid30");
  RBTimeGridCustom = Named(new QRadioButton("Custom:", PnlTimeGrid), "RBTimeGridCustom");
  edtTimeGridCustom = Named(new QSpinBox(PnlTimeGrid), "edtTimeGridCustom");
  // At least one second, so a custom epoch is never zero; LoadControls treats smaller stored
  // values as no choice.
  edtTimeGridCustom->setRange(1, MaxEpochSeconds);
  auto* Grid = new QHBoxLayout(PnlTimeGrid);
  Grid->setContentsMargins(0, 0, 0, 0);
  for (QWidget* W : std::initializer_list<QWidget*>{LblEpochDuration, RBTimeGrid20, RBTimeGrid30, RBTimeGridCustom,
                                                    edtTimeGridCustom})
    Grid->addWidget(W);
  Grid->addStretch(1);
  auto* ModeGroup = new QVBoxLayout(GBAnalysisMode);
  ModeGroup->addWidget(PnlScoreMode);
  ModeGroup->addWidget(PnlTimeGrid);
  // Made without a parent; the Manual layout below gives it to GBManualSleepAnalysis.
  CBAutopage = Named(new QCheckBox("Go to the next epoch after scoring one (autopage)"), "CBAutopage");
  GBTimeWindow = Named(new QGroupBox("Scoring time window", GBManualSleepAnalysis), "GBTimeWindow");
  LblTW_SidePanelLeftWidth = Named(new QLabel("Left side panel width:"), "LblTW_SidePanelLeftWidth");
  EdtTW_SidePanelWidthLeft = Named(new QSpinBox, "EdtTW_SidePanelWidthLeft");
  LblTW_SidePanelRightWidth = Named(new QLabel("Right side panel width:"), "LblTW_SidePanelRightWidth");
  EdtTW_SidePanelWidthRight = Named(new QSpinBox, "EdtTW_SidePanelWidthRight");
  // Percentages of the signal area's width, as the page shows them.
  for (QSpinBox* Spin : {EdtTW_SidePanelWidthLeft, EdtTW_SidePanelWidthRight}) {
    Spin->setRange(0, MaxSidePanelPercent);
    Spin->setSuffix(" %");
  }
  auto* Window = new QGridLayout(GBTimeWindow);
  Window->addWidget(LblTW_SidePanelLeftWidth, 0, 0);
  Window->addWidget(EdtTW_SidePanelWidthLeft, 0, 1);
  Window->addWidget(LblTW_SidePanelRightWidth, 1, 0);
  Window->addWidget(EdtTW_SidePanelWidthRight, 1, 1);
  Window->setColumnStretch(2, 1);
  auto* Manual = new QVBoxLayout(GBManualSleepAnalysis);
  Manual->addWidget(GBAnalysisMode);
  Manual->addWidget(CBAutopage);
  Manual->addWidget(GBTimeWindow);

  GBDefaultReportTemplate = Named(new QGroupBox("Default report template", TSAnalysisSleep), "GBDefaultReportTemplate");
  LblDefaultReportTemplateFilename = Named(new QLabel("File name:"), "LblDefaultReportTemplateFilename");
  EdtDefaultReportTemplate = Named(new QLineEdit, "EdtDefaultReportTemplate");
  BtnBrowseDefaultReportTemplate = Named(new QPushButton("..."), "BtnBrowseDefaultReportTemplate");
  BtnBrowseDefaultReportTemplate->setFixedWidth(32);
  auto* Template = new QHBoxLayout(GBDefaultReportTemplate);
  Template->addWidget(LblDefaultReportTemplateFilename);
  Template->addWidget(EdtDefaultReportTemplate, 1);
  Template->addWidget(BtnBrowseDefaultReportTemplate);

  auto* Sheet = new QVBoxLayout(TSAnalysisSleep);
  Sheet->addWidget(GBManualSleepAnalysis);
  Sheet->addWidget(GBDefaultReportTemplate);
  // The stretch at the end takes the spare height and keeps both groups at the top.
  Sheet->addStretch(1);

  // One guarded handler, reused for every plain edit that needs no logic of its own.
  const auto Changed = Guarded("TFrmOptionsManualAnalysisSleep", "EdtChanged", [this] { EdtChanged(); });
  // clicked comes from the user's click and not from setChecked, so loading does not run the click
  // handlers. Code that checks a radio button has to update the enabled states itself.
  connect(RBScoringModeAASM2007, &QRadioButton::clicked, this,
          Guarded("TFrmOptionsManualAnalysisSleep", "RBScoringModeAASM2007Click",
                  [this] { RBScoringModeAASM2007Click(); }));
  connect(RBScoringModeRK, &QRadioButton::clicked, this,
          Guarded("TFrmOptionsManualAnalysisSleep", "RBScoringModeRKClick", [this] { RBScoringModeRKClick(); }));
  for (QRadioButton* Radio : {RBTimeGrid20, RBTimeGrid30, RBTimeGridCustom})
    connect(Radio, &QRadioButton::clicked, this,
            Guarded("TFrmOptionsManualAnalysisSleep", "RBTimeGridCustomClick", [this] { RBTimeGridCustomClick(); }));
  // Unlike clicked, the signals valueChanged, toggled and textChanged also fire when code changes
  // the control, so a load reaches EdtChanged as well.
  for (QSpinBox* Spin : {edtTimeGridCustom, EdtTW_SidePanelWidthLeft, EdtTW_SidePanelWidthRight})
    connect(Spin, &QSpinBox::valueChanged, this, Changed);
  connect(CBAutopage, &QCheckBox::toggled, this, Changed);
  connect(EdtDefaultReportTemplate, &QLineEdit::textChanged, this, Changed);
  connect(BtnBrowseDefaultReportTemplate, &QPushButton::clicked, this,
          Guarded("TFrmOptionsManualAnalysisSleep", "BtnBrowseDefaultReportTemplateClick",
                  [this] { BtnBrowseDefaultReportTemplateClick(); }));
}

void TFrmOptionsManualAnalysisSleep::InitializePage() {
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSAnalysisSleep, "Analysis/Sleep", rdAlways);
}

TQuorvelKeyValueIds TFrmOptionsManualAnalysisSleep::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  for (TQuorvelKeyValueId Id : {kvSleepAnalysisMode, kvSleepAnalysisEpochDuration, kvSleepAnalysisAutopage,
                                kvSleepAnalysisTimeWindowSidePanelWidthLeft,
                                kvSleepAnalysisTimeWindowSidePanelWidthRight, kvSleepAnalysisDefaultReportTemplate})
    Ids.Include(Id);
  return Ids;
}

// Returns the text kept in the settings, not the caption. LoadControls compares against the same
// two texts, so both places must change together.
std::string TFrmOptionsManualAnalysisSleep::ModeText() const {
  if (RBScoringModeRK->isChecked()) return "R&K";
  if (RBScoringModeAASM2007->isChecked()) return "AASM2007";
  return {};
}

// The custom number is read only while its button is checked; otherwise the spin box's value has
// no effect on the result. A custom 45 gives "45", the same form as the fixed choices.
std::string TFrmOptionsManualAnalysisSleep::EpochText() const {
  if (RBTimeGrid20->isChecked()) return "20";
  if (RBTimeGrid30->isChecked()) return "30";
  if (RBTimeGridCustom->isChecked()) return IntToStr(edtTimeGridCustom->value());
  return {};
}

void TFrmOptionsManualAnalysisSleep::UpdateEpochLock() {
  // Only a checked AASM button locks the epoch; with R&K or no mode chosen it stays free. The
  // custom field needs both an unlocked epoch and its own button checked.
  const bool Locked = RBScoringModeAASM2007->isChecked();
  for (QRadioButton* Radio : {RBTimeGrid20, RBTimeGrid30, RBTimeGridCustom}) Radio->setEnabled(!Locked);
  edtTimeGridCustom->setEnabled(!Locked && RBTimeGridCustom->isChecked());
}

void TFrmOptionsManualAnalysisSleep::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  // Does nothing without settings or when another page's sheet is meant; a null Sheet loads this
  // page.
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSAnalysisSleep)) return;
  BeginLoad();
  const auto Text = [this, Mask](TQuorvelKeyValueId Id) { return Settings()->GetValue(Id, Mask, ""); };
  const std::string Mode = Text(kvSleepAnalysisMode);
  // Both are unchecked first so that a missing or unknown mode leaves none chosen. Otherwise the
  // choice of an earlier load would stay, and FindInvalidSheet could not report that a mode is
  // needed.
  UncheckSleepRadio(RBScoringModeRK);
  UncheckSleepRadio(RBScoringModeAASM2007);
  if (SameText(Mode, "R&K")) RBScoringModeRK->setChecked(true);
  if (SameText(Mode, "AASM2007")) RBScoringModeAASM2007->setChecked(true);

  const std::string Epoch = Trim(Text(kvSleepAnalysisEpochDuration));
  // Cleared for the same reason as the mode: an unusable epoch text has to end with no button
  // checked.
  for (QRadioButton* Radio : {RBTimeGrid20, RBTimeGrid30, RBTimeGridCustom}) UncheckSleepRadio(Radio);
  int64_t Custom = 0;
  if (Epoch == "20") {
    RBTimeGrid20->setChecked(true);
  } else if (Epoch == "30") {
    RBTimeGrid30->setChecked(true);
  } else if ((Custom = StrToInt64Def(Epoch, 0)) >= 1) {
    RBTimeGridCustom->setChecked(true);
    // The limit is applied while the number is still 64 bits wide, so a huge value becomes the
    // maximum instead of being cut by the cast to int.
    edtTimeGridCustom->setValue(static_cast<int>(std::min<int64_t>(Custom, edtTimeGridCustom->maximum())));
  }
  // Blanks the field when another epoch is chosen, so no leftover number stands beside an
  // unchecked button.
  if (!RBTimeGridCustom->isChecked()) edtTimeGridCustom->clear();
  // Comes after both groups are set, because it reads the AASM and the Custom button.
  UpdateEpochLock();

  bool Autopage = true;
  // Autopage is on unless the setting clearly says otherwise. The second assignment makes a failed
  // parse end in true, whatever the call left in the variable.
  if (!TryStrToBool(Text(kvSleepAnalysisAutopage), Autopage)) Autopage = true;
  CBAutopage->setChecked(Autopage);
  // Text that is no number counts as 0, and the spin box holds the result between 0 and
  // MaxSidePanelPercent.
  EdtTW_SidePanelWidthLeft->setValue(
      static_cast<int>(StrToInt64Def(Trim(Text(kvSleepAnalysisTimeWindowSidePanelWidthLeft)), 0)));
  EdtTW_SidePanelWidthRight->setValue(
      static_cast<int>(StrToInt64Def(Trim(Text(kvSleepAnalysisTimeWindowSidePanelWidthRight)), 0)));
  EdtDefaultReportTemplate->setText(Q(Text(kvSleepAnalysisDefaultReportTemplate)));
  EndLoad();
}

void TFrmOptionsManualAnalysisSleep::ClearControls() {
  // The setters below emit change signals just as a user's edits do, so they are enclosed as a
  // load.
  BeginLoad();
  for (QRadioButton* Radio : {RBScoringModeRK, RBScoringModeAASM2007, RBTimeGrid20, RBTimeGrid30})
    UncheckSleepRadio(Radio);
  CBAutopage->setChecked(false);
  EdtTW_SidePanelWidthLeft->setValue(0);
  EdtTW_SidePanelWidthRight->setValue(0);
  EdtDefaultReportTemplate->clear();
  EndLoad();
}

void TFrmOptionsManualAnalysisSleep::CollectChanges() {
  if (Settings() == nullptr) return;
  const TSettingsLayerMask Mask = ReadMask();
  // ModeText and EpochText give "" when nothing is chosen, the same text that is passed as the
  // default here and in LoadControls.
  MarkIfChangedString(ModeText(), kvSleepAnalysisMode, "", Mask);
  MarkIfChangedString(EpochText(), kvSleepAnalysisEpochDuration, "", Mask);
  MarkIfChangedBool(CBAutopage->isChecked(), kvSleepAnalysisAutopage, "", Mask);
  MarkIfChangedString(IntToStr(EdtTW_SidePanelWidthLeft->value()), kvSleepAnalysisTimeWindowSidePanelWidthLeft, "",
                      Mask);
  MarkIfChangedString(IntToStr(EdtTW_SidePanelWidthRight->value()), kvSleepAnalysisTimeWindowSidePanelWidthRight, "",
                      Mask);
  MarkIfChangedString(EdtDefaultReportTemplate->text().toStdString(), kvSleepAnalysisDefaultReportTemplate, "", Mask);
}

void TFrmOptionsManualAnalysisSleep::ApplyChanges() {
  if (Settings() == nullptr) return;
  // Every write goes to this one layer, while CollectChanges compares against the layers of
  // ReadMask. Both methods build their values with the same expressions and must stay in step.
  const TSettingsLayer Layer = WriteLayer();
  WriteStringIfChanged(ModeText(), kvSleepAnalysisMode, Layer);
  WriteStringIfChanged(EpochText(), kvSleepAnalysisEpochDuration, Layer);
  WriteBoolIfChanged(CBAutopage->isChecked(), kvSleepAnalysisAutopage, Layer);
  WriteStringIfChanged(IntToStr(EdtTW_SidePanelWidthLeft->value()), kvSleepAnalysisTimeWindowSidePanelWidthLeft, Layer);
  WriteStringIfChanged(IntToStr(EdtTW_SidePanelWidthRight->value()), kvSleepAnalysisTimeWindowSidePanelWidthRight,
                       Layer);
  WriteStringIfChanged(EdtDefaultReportTemplate->text().toStdString(), kvSleepAnalysisDefaultReportTemplate, Layer);
}

QWidget* TFrmOptionsManualAnalysisSleep::FindInvalidSheet() {
  // A flag instead of an early return, so one pass reports all faults: with no mode and no epoch
  // chosen, two messages are added.
  bool Faulty = false;
  if (ModeText().empty()) {
    Errors()->Add("Select a sleep analysis mode");
    Faulty = true;
  }
  if (!RBTimeGrid20->isChecked() && !RBTimeGrid30->isChecked() && !RBTimeGridCustom->isChecked()) {
    Errors()->Add("Select a sleep analysis epoch duration");
    Faulty = true;
  }
  const std::string Template = EdtDefaultReportTemplate->text().toStdString();
  std::error_code Ec;
  // An empty name is valid and means no template. A directory or a missing file is refused, and
  // the error_code overload makes a file system error count as "not a regular file" instead of
  // throwing.
  if (!Template.empty() && !std::filesystem::is_regular_file(Template, Ec)) {
    Errors()->Add("Invalid default report layout");
    EdtDefaultReportTemplate->setFocus();
    Faulty = true;
  }
  if (!Faulty) return nullptr;
  // Shown only once, after all messages are added.
  OptionsDialog()->ShowSheet(TSAnalysisSleep);
  return TSAnalysisSleep;
}

// Also called from EdtChanged, so the hint follows the path while it is typed and not just after a
// load.
void TFrmOptionsManualAnalysisSleep::AfterLoad() { UpdatePathHint(EdtDefaultReportTemplate, ""); }

// Serves all plain edits, so the hint is refreshed even when a number or the autopage box changed.
void TFrmOptionsManualAnalysisSleep::EdtChanged() {
  NotifyChanged();
  AfterLoad();
}

void TFrmOptionsManualAnalysisSleep::RBScoringModeAASM2007Click() {
  // Checking the button in code unchecks its siblings but emits no clicked signal, so
  // RBTimeGridCustomClick does not run. That is why the field is blanked, the lock updated and the
  // change reported here.
  RBTimeGrid30->setChecked(true);
  edtTimeGridCustom->clear();
  UpdateEpochLock();
  NotifyChanged();
}

// Only releases the epoch controls. The duration is kept, so after a switch from AASM the 30
// seconds stay chosen until the user picks another.
void TFrmOptionsManualAnalysisSleep::RBScoringModeRKClick() {
  UpdateEpochLock();
  NotifyChanged();
}

// Runs for all three epoch buttons, so choosing 20 or 30 disables the custom field again. The mode
// needs no test because the buttons are disabled, and cannot be clicked, while AASM is chosen.
void TFrmOptionsManualAnalysisSleep::RBTimeGridCustomClick() {
  edtTimeGridCustom->setEnabled(RBTimeGridCustom->isChecked());
  NotifyChanged();
}

void TFrmOptionsManualAnalysisSleep::BtnBrowseDefaultReportTemplateClick() {
  // The file dialog's own filter form; it lets only existing files be chosen.
  BrowseFile(EdtDefaultReportTemplate, "Report templates (*.fr3);;All files (*.*)");
}

}  // namespace quorvel
