// The page "Display/General".
#include "viewer/shell/options/display/FrmOptionsDisplayGeneral.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>
#include <tuple>
#include <utility>

#include "foundation/ExceptionGuard.h"
#include "foundation/NumberFormat.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingRanges.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

// Binds nine display settings to spin boxes, check boxes, a combo box and two radio pairs.
// LoadControls turns the stored texts into control states through small converters, and
// CollectChanges and ApplyChanges turn the states back, the first to mark changed ids and the
// second to write to a layer. The controls themselves are the only working copy, so the converters
// of both directions must agree: tick letters with combo items, and the two mouse bits with their
// check boxes. User changes reach the dialog through NotifyChanged.
int32_t TimeTickItemOf(const std::string& Stored) {
  // Needed before the search: strstr finds an empty text at the very start, which would give item
  // 1 instead of none.
  if (Stored.empty()) return 0;
  const char* At = std::strstr(TimeTickLetters, Stored.c_str());
  // The pointer difference is 0-based and item 0 means none, hence the + 1: "H" stands at index 2
  // of "SNHDMYC" and gives item 3.
  return At == nullptr ? 0 : static_cast<int32_t>(At - TimeTickLetters) + 1;
}

std::string TimeTickLetterOf(int32_t Item) {
  // Also covers the -1 that a combo box without a current item reports. Otherwise item 3 reads
  // index 2, "H", the reverse of TimeTickItemOf.
  if (Item < 1 || Item > static_cast<int32_t>(std::strlen(TimeTickLetters))) return {};
  return std::string(1, TimeTickLetters[Item - 1]);
}

// Bar and time together give 3; LoadControls takes the number apart again with & 1 and & 2.
int64_t MouseMoveDrawOptions(bool Bar, bool Time) { return (Bar ? 1 : 0) + (Time ? 2 : 0); }

namespace {

bool BoolOf(const std::string& Text, bool Default) {
  bool Value = Default;
  // The return value decides, so whatever a failed conversion leaves in Value is not used. Empty
  // or unreadable text gives the default.
  return TryStrToBool(Text, Value) ? Value : Default;
}

}  // namespace

TFrmOptionsDisplayGeneral::TFrmOptionsDisplayGeneral(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  TSDisplayGeneral = new QWidget;
  TSDisplayGeneral->setObjectName("TSDisplayGeneral");
  TSDisplayGeneral->setWindowTitle("General display options");
  SetSheet(TSDisplayGeneral);
  const auto Named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  GBTimeWindowDefaults = Named(new QGroupBox("Time window defaults", TSDisplayGeneral), "GBTimeWindowDefaults");
  LblTW_SidePanelLeftWidth = Named(new QLabel("Left side panel width:"), "LblTW_SidePanelLeftWidth");
  EdtTW_SidePanelWidthLeft = Named(new QSpinBox, "EdtTW_SidePanelWidthLeft");
  LblTW_SidePanelRightWidth = Named(new QLabel("Right side panel width:"), "LblTW_SidePanelRightWidth");
  EdtTW_SidePanelWidthRight = Named(new QSpinBox, "EdtTW_SidePanelWidthRight");
  for (QSpinBox* Spin : {EdtTW_SidePanelWidthLeft, EdtTW_SidePanelWidthRight}) {
    // Percentages of the signal area's width, which is how the screen takes them.
    Spin->setRange(0, MaxSidePanelPercent);
    // The suffix is only shown; value() still gives the bare number that is stored.
    Spin->setSuffix(" %");
  }
  CBShowMouseTimeBar = Named(new QCheckBox("Show a bar at the mouse position"), "CBShowMouseTimeBar");
  CBShowMouseTimeBarTime = Named(new QCheckBox("Show the time next to the bar"), "CBShowMouseTimeBarTime");
  CBShowSignalPaneSeparatorLines =
      Named(new QCheckBox("Show lines between the signal panes"), "CBShowSignalPaneSeparatorLines");
  LblShowTimeTickMarks = Named(new QLabel("Time tick marks:"), "LblShowTimeTickMarks");
  CBTimeTickFormat = Named(new QComboBox, "CBTimeTickFormat");
  // The order is fixed by TimeTickLetters: "None" is item 0 and each further item belongs to the
  // letter one place before it, so "Every minute" is item 2 and "N" at index 1. Inserting or
  // moving an item means changing both.
  CBTimeTickFormat->addItems({"None", "Every second", "Every minute", "Every hour", "Every day", "Every month",
                              "Every year", "Every century"});
  auto* Defaults = new QGridLayout(GBTimeWindowDefaults);
  Defaults->addWidget(LblTW_SidePanelLeftWidth, 0, 0);
  Defaults->addWidget(EdtTW_SidePanelWidthLeft, 0, 1);
  Defaults->addWidget(LblTW_SidePanelRightWidth, 1, 0);
  Defaults->addWidget(EdtTW_SidePanelWidthRight, 1, 1);
  Defaults->addWidget(CBShowMouseTimeBar, 2, 0, 1, 2);
  auto* TimeRow = new QHBoxLayout;
  // The indent shows that the time box depends on the bar box above it.
  TimeRow->addSpacing(20);
  TimeRow->addWidget(CBShowMouseTimeBarTime);
  Defaults->addLayout(TimeRow, 3, 0, 1, 2);
  Defaults->addWidget(CBShowSignalPaneSeparatorLines, 4, 0, 1, 2);
  Defaults->addWidget(LblShowTimeTickMarks, 5, 0);
  Defaults->addWidget(CBTimeTickFormat, 5, 1);
  // The empty third column takes the spare width, which keeps the fields next to their labels.
  Defaults->setColumnStretch(2, 1);

  GBHypnograms = Named(new QGroupBox("Hypnograms", TSDisplayGeneral), "GBHypnograms");
  // Each radio pair has its own parent panel because Qt makes radio buttons exclusive among
  // siblings. With one common parent, choosing a button for unscored epochs would clear the choice
  // for movement time.
  PnlHypnogramUnscored = Named(new QWidget(GBHypnograms), "PnlHypnogramUnscored");
  LblIfUnscored = Named(new QLabel("If an epoch is unscored:", PnlHypnogramUnscored), "LblIfUnscored");
  RBUpwardJumps = Named(new QRadioButton("Jump upwards", PnlHypnogramUnscored), "RBUpwardJumps");
  RBInterruptTopBar = Named(new QRadioButton("Interrupt the top bar", PnlHypnogramUnscored), "RBInterruptTopBar");
  PnlHypnogramMovement = Named(new QWidget(GBHypnograms), "PnlHypnogramMovement");
  LblIfMovementTime = Named(new QLabel("If an epoch is movement time:", PnlHypnogramMovement), "LblIfMovementTime");
  RBDownwardJumps = Named(new QRadioButton("Jump downwards", PnlHypnogramMovement), "RBDownwardJumps");
  RBInterruptBottomBar =
      Named(new QRadioButton("Interrupt the bottom bar", PnlHypnogramMovement), "RBInterruptBottomBar");
  // Both panels get the same row layout: label, the "jump" button, the "interrupt" button, then
  // empty space.
  for (auto [Panel, Label, First, Second] :
       {std::tuple{PnlHypnogramUnscored, LblIfUnscored, RBUpwardJumps, RBInterruptTopBar},
        std::tuple{PnlHypnogramMovement, LblIfMovementTime, RBDownwardJumps, RBInterruptBottomBar}}) {
    auto* Row = new QHBoxLayout(Panel);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->addWidget(Label);
    Row->addWidget(First);
    Row->addWidget(Second);
    Row->addStretch(1);
  }
  auto* Hypnograms = new QVBoxLayout(GBHypnograms);
  Hypnograms->addWidget(PnlHypnogramUnscored);
  Hypnograms->addWidget(PnlHypnogramMovement);

  GBHints = Named(new QGroupBox("Hints", TSDisplayGeneral), "GBHints");
  CBShowSignalHints = Named(new QCheckBox("Show signal hints"), "CBShowSignalHints");
  CBShowAnnotationHints = Named(new QCheckBox("Show annotation hints"), "CBShowAnnotationHints");
  auto* Hints = new QVBoxLayout(GBHints);
  Hints->addWidget(CBShowSignalHints);
  Hints->addWidget(CBShowAnnotationHints);

  auto* Sheet = new QVBoxLayout(TSDisplayGeneral);
  Sheet->addWidget(GBTimeWindowDefaults);
  Sheet->addWidget(GBHypnograms);
  Sheet->addWidget(GBHints);
  Sheet->addStretch(1);

  // One handler serves all controls but the bar box. The connections come last, so setting up the
  // widgets above triggers nothing.
  const auto Changed = Guarded("TFrmOptionsDisplayGeneral", "EdtChanged", [this] { EdtChanged(); });
  connect(EdtTW_SidePanelWidthLeft, &QSpinBox::valueChanged, this, Changed);
  connect(EdtTW_SidePanelWidthRight, &QSpinBox::valueChanged, this, Changed);
  // Has its own handler because it also switches the time box on or off.
  connect(CBShowMouseTimeBar, &QCheckBox::toggled, this,
          Guarded("TFrmOptionsDisplayGeneral", "CBShowMouseTimeBarClick", [this] { CBShowMouseTimeBarClick(); }));
  for (QCheckBox* Box :
       {CBShowMouseTimeBarTime, CBShowSignalPaneSeparatorLines, CBShowSignalHints, CBShowAnnotationHints})
    connect(Box, &QCheckBox::toggled, this, Changed);
  connect(CBTimeTickFormat, &QComboBox::currentIndexChanged, this, Changed);
  // toggled fires for the button that goes on and for the one that goes off, so a single choice
  // calls EdtChanged twice.
  for (QRadioButton* Radio : {RBUpwardJumps, RBInterruptTopBar, RBDownwardJumps, RBInterruptBottomBar})
    connect(Radio, &QRadioButton::toggled, this, Changed);
}

void TFrmOptionsDisplayGeneral::InitializePage() {
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSDisplayGeneral, "Display/General", rdAlways);
}

// These are the same nine ids that CollectChanges compares and ApplyChanges writes. A new control
// needs its id here and a step in those two, in LoadControls and in ClearControls.
TQuorvelKeyValueIds TFrmOptionsDisplayGeneral::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  for (TQuorvelKeyValueId Id :
       {kvTimeWindowSidePanelWidthLeft, kvTimeWindowSidePanelWidthRight, kvTimeWindowMouseMoveDrawOptions,
        kvSignalPaneShowRange, kvTimeWindowTimetickFormat, kvHypnogramJumpOnUnscored, kvHypnogramJumpOnMovementTime,
        kvShowHintSignal, kvShowHintAnnotation})
    Ids.Include(Id);
  return Ids;
}

// Needs Settings() to be non-null, which its callers check first. The result of TryGetValue is not
// passed on, so callers see only the text and supply their own default for an empty one.
std::string TFrmOptionsDisplayGeneral::Text(TQuorvelKeyValueId Id, TSettingsLayerMask Mask) const {
  std::string Value;
  Settings()->TryGetValue(Id, Value, Mask);
  return Value;
}

void TFrmOptionsDisplayGeneral::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  // A load aimed at another page's sheet is ignored; a null Sheet includes this page.
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSDisplayGeneral)) return;
  // The setters below emit the signals connected in the constructor, so the handlers run during
  // the load; BeginLoad and EndLoad mark that time for the framework.
  BeginLoad();
  // Missing or unreadable text gives 0, and the spin box holds the value within 0 to
  // MaxSidePanelPercent.
  EdtTW_SidePanelWidthLeft->setValue(static_cast<int>(StrToInt64Def(Text(kvTimeWindowSidePanelWidthLeft, Mask), 0)));
  EdtTW_SidePanelWidthRight->setValue(static_cast<int>(StrToInt64Def(Text(kvTimeWindowSidePanelWidthRight, Mask), 0)));
  const int64_t Mouse = StrToInt64Def(Text(kvTimeWindowMouseMoveDrawOptions, Mask), 0);
  // Bit 1 is the bar and bit 2 the time: a stored 2 leaves the bar box clear and checks the time
  // box.
  CBShowMouseTimeBar->setChecked((Mouse & 1) != 0);
  CBShowMouseTimeBarTime->setChecked((Mouse & 2) != 0);
  // Set here as well as in the click handler, because toggled is not emitted when the bar box
  // already had the loaded state.
  CBShowMouseTimeBarTime->setEnabled(CBShowMouseTimeBar->isChecked());
  CBShowSignalPaneSeparatorLines->setChecked(BoolOf(Text(kvSignalPaneShowRange, Mask), false));
  CBTimeTickFormat->setCurrentIndex(TimeTickItemOf(Text(kvTimeWindowTimetickFormat, Mask)));
  const bool JumpUp = BoolOf(Text(kvHypnogramJumpOnUnscored, Mask), true);
  // Both calls are needed. For false, Qt ignores unchecking the active button of an exclusive
  // pair, and it is checking the second button that moves the choice.
  RBUpwardJumps->setChecked(JumpUp);
  RBInterruptTopBar->setChecked(!JumpUp);
  const bool JumpDown = BoolOf(Text(kvHypnogramJumpOnMovementTime, Mask), true);
  RBDownwardJumps->setChecked(JumpDown);
  RBInterruptBottomBar->setChecked(!JumpDown);
  CBShowSignalHints->setChecked(BoolOf(Text(kvShowHintSignal, Mask), false));
  CBShowAnnotationHints->setChecked(BoolOf(Text(kvShowHintAnnotation, Mask), false));
  EndLoad();
}

void TFrmOptionsDisplayGeneral::ClearControls() {
  BeginLoad();
  EdtTW_SidePanelWidthLeft->setValue(0);
  EdtTW_SidePanelWidthRight->setValue(0);
  for (QCheckBox* Box : {CBShowMouseTimeBar, CBShowMouseTimeBarTime, CBShowSignalPaneSeparatorLines, CBShowSignalHints,
                         CBShowAnnotationHints})
    Box->setChecked(false);
  for (QRadioButton* Radio : {RBUpwardJumps, RBInterruptTopBar, RBDownwardJumps, RBInterruptBottomBar}) {
    // Qt refuses to uncheck the active button of an exclusive group, so exclusivity is lifted for
    // a moment to leave both buttons of a pair off.
    Radio->setAutoExclusive(false);
    Radio->setChecked(false);
    Radio->setAutoExclusive(true);
  }
  // Item 0 is "None", for which TimeTickLetterOf gives an empty text.
  CBTimeTickFormat->setCurrentIndex(0);
  EndLoad();
}

void TFrmOptionsDisplayGeneral::CollectChanges() {
  if (Settings() == nullptr) return;
  // One mask for all comparisons, so each control is measured against the same layers.
  const TSettingsLayerMask Mask = ReadMask();
  MarkIfChangedInt(EdtTW_SidePanelWidthLeft->value(), kvTimeWindowSidePanelWidthLeft, "", Mask);
  MarkIfChangedInt(EdtTW_SidePanelWidthRight->value(), kvTimeWindowSidePanelWidthRight, "", Mask);
  MarkIfChangedInt(MouseMoveDrawOptions(CBShowMouseTimeBar->isChecked(), CBShowMouseTimeBarTime->isChecked()),
                   kvTimeWindowMouseMoveDrawOptions, "", Mask);
  MarkIfChangedBool(CBShowSignalPaneSeparatorLines->isChecked(), kvSignalPaneShowRange, "", Mask);
  MarkIfChangedString(TimeTickLetterOf(CBTimeTickFormat->currentIndex()), kvTimeWindowTimetickFormat, "", Mask);
  // The hypnogram pairs have no built-in value: a missing one reads as true, as the page shows
  // it, so that choosing the other button is a change.
  for (auto [Radio, Id] : {std::pair{RBUpwardJumps, kvHypnogramJumpOnUnscored},
                           std::pair{RBDownwardJumps, kvHypnogramJumpOnMovementTime}}) {
    // Testing the first button is enough, as the second is its opposite. With nothing stored,
    // choosing "Interrupt the top bar" gives false against true, and the id is marked.
    if (Radio->isChecked() != BoolOf(Text(Id, Mask), true)) ChangedSet().Include(Id);
  }
  MarkIfChangedBool(CBShowSignalHints->isChecked(), kvShowHintSignal, "", Mask);
  MarkIfChangedBool(CBShowAnnotationHints->isChecked(), kvShowHintAnnotation, "", Mask);
}

void TFrmOptionsDisplayGeneral::ApplyChanges() {
  if (Settings() == nullptr) return;
  // The controls are compared again here and not taken from ChangedSet, so a value that already
  // matches is not written.
  const TSettingsLayer Layer = WriteLayer();
  WriteIntIfChanged(EdtTW_SidePanelWidthLeft->value(), kvTimeWindowSidePanelWidthLeft, Layer);
  WriteIntIfChanged(EdtTW_SidePanelWidthRight->value(), kvTimeWindowSidePanelWidthRight, Layer);
  WriteIntIfChanged(MouseMoveDrawOptions(CBShowMouseTimeBar->isChecked(), CBShowMouseTimeBarTime->isChecked()),
                    kvTimeWindowMouseMoveDrawOptions, Layer);
  WriteBoolIfChanged(CBShowSignalPaneSeparatorLines->isChecked(), kvSignalPaneShowRange, Layer);
  WriteStringIfChanged(TimeTickLetterOf(CBTimeTickFormat->currentIndex()), kvTimeWindowTimetickFormat, Layer);
  for (auto [Radio, Id] : {std::pair{RBUpwardJumps, kvHypnogramJumpOnUnscored},
                           std::pair{RBDownwardJumps, kvHypnogramJumpOnMovementTime}}) {
    // Compared through the written layer and those below it, as the other settings are.
    const TSettingsLayerMask Below = static_cast<TSettingsLayerMask>((Layer << 1) - 1);
    // Below holds the written layer's bit and all lower ones: for a layer with the value 4, (4 <<
    // 1) - 1 is 7. Only a button that differs from what these layers give is written, as "True" or
    // "False", which BoolOf reads back.
    if (Radio->isChecked() != BoolOf(Text(Id, Below), true))
      Settings()->SetValue(Id, Radio->isChecked() ? "True" : "False", Layer);
  }
  WriteBoolIfChanged(CBShowSignalHints->isChecked(), kvShowHintSignal, Layer);
  WriteBoolIfChanged(CBShowAnnotationHints->isChecked(), kvShowHintAnnotation, Layer);
}

void TFrmOptionsDisplayGeneral::AfterLoad() {
  EdtTW_SidePanelWidthLeft->setToolTip("The size of the left sidepanel");
  EdtTW_SidePanelWidthRight->setToolTip("The size of the right sidepanel");
  CBShowMouseTimeBar->setToolTip("Show a vertical bar next to the mouse");
  CBShowMouseTimeBarTime->setToolTip("Show the file date and time next to the vertical bar");
  CBShowSignalPaneSeparatorLines->setToolTip("Show dotted lines between the signalpanes");
  CBTimeTickFormat->setToolTip("Draw a small bar at the bottom of the timewindow every...");
  CBShowSignalHints->setToolTip("Show a hint when hovering a signal");
  CBShowAnnotationHints->setToolTip("Show a hint when hovering aa annotation");
  // Brings the time box in line with the bar box once more, since no toggled signal comes when a
  // load leaves the bar box as it was.
  CBShowMouseTimeBarTime->setEnabled(CBShowMouseTimeBar->isChecked());
}

void TFrmOptionsDisplayGeneral::CBShowMouseTimeBarClick() {
  // Disabling does not uncheck: with the bar off and the time box still checked,
  // MouseMoveDrawOptions gives 2, and the time choice is there again when the bar comes back.
  CBShowMouseTimeBarTime->setEnabled(CBShowMouseTimeBar->isChecked());
  NotifyChanged();
}

// Shared target of the spin boxes, the combo box, the radio buttons and the check boxes other than
// the bar box.
void TFrmOptionsDisplayGeneral::EdtChanged() { NotifyChanged(); }

}  // namespace quorvel
