// The time-window properties dialog: loading a window's settings, the choices, applying
// them to one or all windows and storing them as the user's defaults.
#include "viewer/display/dialogs/FrmTimeWindowProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "foundation/ExceptionGuard.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/NumericHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingsStorage.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/panels/QVCustomFilePanel.h"

namespace quorvel {

namespace {

// Settings travel from a window into the controls and back. Each setter runs LoadWindow, which
// reads the panel at the chosen index and the container, and keeps the controls disabled until
// both container and index are valid, so the setters may come in either order. OK writes the
// container-wide values, then the panel values through ApplyToWindow, and on request stores the
// defaults and spreads them to the windows. MouseMoveOptions and TimeTickFormat turn the controls
// into values for both applying and storing, so the two cannot differ.
const char* const Sender = "TFrmTimeWindowProperties";

// The update bracket of one window's panel.
class TPanelUpdate {
 public:
  // The destructor ends the update, so BeginUpdate is matched even when a setter in between
  // throws. The panel must outlive this object.
  explicit TPanelUpdate(TQVCustomFilePanel& Panel) : FPanel(Panel) { FPanel.BeginUpdate(); }
  ~TPanelUpdate() { FPanel.EndUpdate(); }
  // A copy would call EndUpdate a second time for one BeginUpdate.
  TPanelUpdate(const TPanelUpdate&) = delete;
  TPanelUpdate& operator=(const TPanelUpdate&) = delete;

 private:
  TQVCustomFilePanel& FPanel;
};

// The same bracket for the whole container. BtnOkClick holds it around the panel brackets, so it
// closes after the last window is done.
class TScreenUpdate {
 public:
  explicit TScreenUpdate(TQVEDFPanelContainer& Container) : FContainer(Container) { FContainer.BeginUpdate(); }
  ~TScreenUpdate() { FContainer.EndUpdate(); }
  TScreenUpdate(const TScreenUpdate&) = delete;
  TScreenUpdate& operator=(const TScreenUpdate&) = delete;

 private:
  TQVEDFPanelContainer& FContainer;
};

}  // namespace

// Gives the combo box item for a format: the position of the first letter of TimeTickLetters found
// in it plus one, or 0 (None) when there is none. The order of TimeTickLetters decides, not that
// of the text: a format with its second and fourth letters gives item 2.
int32_t TimeTickItemOfFormat(const std::string& Format) {
  for (int32_t I = 0; TimeTickLetters[I] != '\0'; ++I) {
    if (Format.find(TimeTickLetters[I]) != std::string::npos) return I + 1;
  }
  return 0;
}

// Creates the controls, connects them and lets LoadWindow set the first enabled state. The small
// lambdas give each control its object name along with its parent, which owns it.
TFrmTimeWindowProperties::TFrmTimeWindowProperties(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmTimeWindowProperties");
  setWindowTitle("TimeWindow properties");
  const auto MakeCheck = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Check = new QCheckBox(Caption, Owner);
    Check->setObjectName(Name);
    return Check;
  };
  const auto MakeLabel = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Label = new QLabel(Caption, Owner);
    Label->setObjectName(Name);
    return Label;
  };
  const auto MakeEdit = [](const char* Name, QWidget* Owner) {
    auto* Edit = new QLineEdit(Owner);
    Edit->setObjectName(Name);
    Edit->setMaximumWidth(80);
    return Edit;
  };
  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");

  GBAllTimeWindowProperties = new QGroupBox("All TimeWindows", PnlClient);
  GBAllTimeWindowProperties->setObjectName("GBAllTimeWindowProperties");
  LblTransparancy = MakeLabel("LblTransparancy", "Annotation transparency (%):", GBAllTimeWindowProperties);
  EdtTransparency = MakeEdit("EdtTransparency", GBAllTimeWindowProperties);
  CBShowRangeInSignalPane =
      MakeCheck("CBShowRangeInSignalPane", "Show range in signal pane", GBAllTimeWindowProperties);
  auto* AllGrid = new QGridLayout(GBAllTimeWindowProperties);
  AllGrid->addWidget(LblTransparancy, 0, 0);
  AllGrid->addWidget(EdtTransparency, 0, 1);
  AllGrid->addWidget(CBShowRangeInSignalPane, 1, 0, 1, 2);
  AllGrid->setColumnStretch(2, 1);

  GBSelectedTimeWindow = new QGroupBox("Selected TimeWindow", PnlClient);
  GBSelectedTimeWindow->setObjectName("GBSelectedTimeWindow");
  CBShowMouseTimeBar = MakeCheck("CBShowMouseTimeBar", "Show mouse time bar", GBSelectedTimeWindow);
  CBShowMouseTimeBarTime = MakeCheck("CBShowMouseTimeBarTime", "Show time at the mouse time bar", GBSelectedTimeWindow);
  LblShowTimeTicks = MakeLabel("LblShowTimeTicks", "Time ticks:", GBSelectedTimeWindow);
  CBShowTimeTicks = new QComboBox(GBSelectedTimeWindow);
  CBShowTimeTicks->setObjectName("CBShowTimeTicks");
  // The order is tied to TimeTickLetters: item 0 is no ticks, and item N stands for the letter at
  // N - 1, so Seconds takes the first. An item inserted here needs its letter at the matching
  // place.
  CBShowTimeTicks->addItems({"None", "Seconds", "Minutes", "Hours", "Days", "Months", "Years", "Centuries"});
  ChkBSidePanelsEnabled = MakeCheck("ChkBSidePanelsEnabled", "Side panels enabled", GBSelectedTimeWindow);
  LblSidePanelWidthLeft = MakeLabel("LblSidePanelWidthLeft", "Left side panel width (%):", GBSelectedTimeWindow);
  EdtSidePanelWidthLeft = MakeEdit("EdtSidePanelWidthLeft", GBSelectedTimeWindow);
  LblSidePanelWidthRight = MakeLabel("LblSidePanelWidthRight", "Right side panel width (%):", GBSelectedTimeWindow);
  EdtSidePanelWidthRight = MakeEdit("EdtSidePanelWidthRight", GBSelectedTimeWindow);
  auto* WindowGrid = new QGridLayout(GBSelectedTimeWindow);
  WindowGrid->addWidget(CBShowMouseTimeBar, 0, 0, 1, 2);
  WindowGrid->addWidget(CBShowMouseTimeBarTime, 1, 0, 1, 2);
  WindowGrid->addWidget(LblShowTimeTicks, 2, 0);
  WindowGrid->addWidget(CBShowTimeTicks, 2, 1);
  WindowGrid->addWidget(ChkBSidePanelsEnabled, 3, 0, 1, 2);
  WindowGrid->addWidget(LblSidePanelWidthLeft, 4, 0);
  WindowGrid->addWidget(EdtSidePanelWidthLeft, 4, 1);
  WindowGrid->addWidget(LblSidePanelWidthRight, 5, 0);
  WindowGrid->addWidget(EdtSidePanelWidthRight, 5, 1);
  WindowGrid->setColumnStretch(2, 1);

  CBApplyToAllTimeWindows = MakeCheck("CBApplyToAllTimeWindows", "Apply to all TimeWindows", PnlClient);
  CBSetAsCurrentUserDefault = MakeCheck("CBSetAsCurrentUserDefault", "Set as current user default", PnlClient);
  auto* ClientLayout = new QVBoxLayout(PnlClient);
  ClientLayout->addWidget(GBAllTimeWindowProperties);
  ClientLayout->addWidget(GBSelectedTimeWindow);
  ClientLayout->addWidget(CBApplyToAllTimeWindows);
  ClientLayout->addWidget(CBSetAsCurrentUserDefault);

  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton("Cancel", PnlBottom);
  BtnCancel->setObjectName("BtnCancel");
  // OK ends 15 pixels left of the panel's middle, Cancel starts 15 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  Buttons->addStretch(1);
  Buttons->addWidget(BtnOk);
  Buttons->addSpacing(30);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  // The dialog cannot be made smaller than its controls need; extra height goes into the stretch
  // above the buttons.
  Main->setSizeConstraint(QLayout::SetMinimumSize);
  Main->addWidget(PnlClient);
  Main->addStretch(1);
  Main->addWidget(PnlBottom);

  // The clicked signal comes from the user and not from setChecked, so these handlers do not run
  // while LoadWindow fills the boxes. LoadWindow therefore sets the dependent enabled states
  // itself.
  connect(CBShowMouseTimeBar, &QCheckBox::clicked, this,
          Guarded(Sender, "CBShowMouseTimeBarClick", [this] { CBShowMouseTimeBarClick(); }));
  connect(ChkBSidePanelsEnabled, &QCheckBox::clicked, this,
          Guarded(Sender, "ChkBSidePanelsEnabledClick", [this] { ChkBSidePanelsEnabledClick(); }));
  connect(BtnOk, &QPushButton::clicked, this, Guarded(Sender, "BtnOkClick", [this] { BtnOkClick(); }));
  // Cancel needs no undo, because nothing is written to a window before OK.
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  LoadWindow();
}

TFrmTimeWindowProperties::~TFrmTimeWindowProperties() = default;

void TFrmTimeWindowProperties::SetContainer(TQVEDFPanelContainer* Container) {
  FContainer = Container;
  LoadWindow();
}

// The index is not checked here; LoadWindow disables the controls when it names no window.
void TFrmTimeWindowProperties::SetTimeWindowIndex(int32_t W) {
  FTimeWindowIndex = W;
  LoadWindow();
}

// For an invalid window the controls are disabled and keep their old contents. BtnCancel is not in
// the list, so the dialog can still be closed.
void TFrmTimeWindowProperties::LoadWindow() {
  const bool Valid = FContainer != nullptr && FContainer->IsValidWindow(FTimeWindowIndex);
  for (QWidget* Control : std::initializer_list<QWidget*>{
           BtnOk, EdtTransparency, CBShowRangeInSignalPane, CBShowMouseTimeBar, CBShowMouseTimeBarTime, CBShowTimeTicks,
           ChkBSidePanelsEnabled, EdtSidePanelWidthLeft, EdtSidePanelWidthRight, CBApplyToAllTimeWindows,
           CBSetAsCurrentUserDefault}) {
    // Enables the dependent controls too; the lines below narrow that again for the time box and
    // the two widths.
    Control->setEnabled(Valid);
  }
  if (!Valid) return;
  const TQVCustomFilePanel& Panel = *FContainer->GetFilePanel(FTimeWindowIndex);
  const uint32_t Options = Panel.MouseMoveOptions();
  // Bit value 1 is the bar and 2 the time beside it. A value of 3 ticks both boxes and 1 just the
  // first; 2 alone also ticks both, since a nonzero value counts as the bar being on.
  CBShowMouseTimeBar->setChecked(Options != 0);
  CBShowMouseTimeBarTime->setChecked((Options & 2U) != 0);
  CBShowMouseTimeBarTime->setEnabled(Options != 0);
  ChkBSidePanelsEnabled->setChecked(Panel.SidePanelsEnabled());
  // Shown in whole percent: a width of 12.5 appears as 13.
  EdtSidePanelWidthLeft->setText(QString::number(RoundAwayFromZero(Panel.LeftPanelPercent())));
  EdtSidePanelWidthRight->setText(QString::number(RoundAwayFromZero(Panel.RightPanelPercent())));
  EdtSidePanelWidthLeft->setEnabled(Panel.SidePanelsEnabled());
  EdtSidePanelWidthRight->setEnabled(Panel.SidePanelsEnabled());
  CBShowTimeTicks->setCurrentIndex(TimeTickItemOfFormat(Panel.TickMarks()));
  // The container counts the other way round, from 255 for 0 percent to 0 for 100 percent. A
  // stored 128 gives 127 / 255 * 100 = 49.8, shown as 50. The floating type keeps the division
  // from being done in integers.
  const long double Opacity = FContainer->AnnotationTransparency();
  EdtTransparency->setText(QString::number(RoundAwayFromZero((255 - Opacity) / 255 * 100)));
  CBShowRangeInSignalPane->setChecked(FContainer->ShowRangeInSignalPane());
}

// Yields 0, 1 or 3. The time box counts only together with the bar, so a tick left in it while it
// is disabled has no effect.
int32_t TFrmTimeWindowProperties::MouseMoveOptions() const {
  if (!CBShowMouseTimeBar->isChecked()) return 0;
  return CBShowMouseTimeBarTime->isChecked() ? 3 : 1;
}

// The reverse of TimeTickItemOfFormat: item 2 gives the letter at position 1. None, no selection
// (-1) and an item without a letter give an empty format. The result has one letter at most, even
// if the window's format was longer.
std::string TFrmTimeWindowProperties::TimeTickFormat() const {
  const int Item = CBShowTimeTicks->currentIndex();
  if (Item <= 0 || Item > static_cast<int>(std::strlen(TimeTickLetters))) return {};
  return std::string(1, TimeTickLetters[Item - 1]);
}

// Returns false for text that is not a number, which lets the caller leave the width alone. Blanks
// around the number are accepted.
bool TFrmTimeWindowProperties::WidthOf(const QLineEdit* Edit, double& Value) {
  return TryStrToDoubleDetectFS(Edit->text().trimmed().toStdString(), Value, EnglishFormatSettings(), true);
}

// Writes the settings that belong to a single window; the transparency and the range display
// belong to the container and are set in BtnOkClick.
void TFrmTimeWindowProperties::ApplyToWindow(TQVCustomFilePanel& Panel) {
  const TPanelUpdate Update(Panel);
  Panel.SetMouseMoveOptions(static_cast<uint32_t>(MouseMoveOptions()));
  Panel.SetSidePanelsEnabled(ChkBSidePanelsEnabled->isChecked());
  // With the side panels off the width fields are disabled, so their contents are not applied and
  // the window keeps its widths.
  if (ChkBSidePanelsEnabled->isChecked()) {
    // A width that is not a number keeps the window's width.
    double Width = 0;
    if (WidthOf(EdtSidePanelWidthLeft, Width)) Panel.SetSidePanelWidthLeft(Width);
    if (WidthOf(EdtSidePanelWidthRight, Width)) Panel.SetSidePanelWidthRight(Width);
  }
  Panel.SetTickMarks(TimeTickFormat());
}

void TFrmTimeWindowProperties::BtnOkClick() {
  // Checked again because the container's windows may have changed since the controls were loaded.
  if (FContainer == nullptr || !FContainer->IsValidWindow(FTimeWindowIndex)) return;
  // Takes the dialog off the screen before the windows are changed; accept() at the end sets the
  // result.
  hide();
  int32_t Transparency = 0;
  // Text such as "abc" or "101" fails here. The transparency is then neither applied nor stored,
  // while the other settings go ahead.
  const bool TransparencyValid = TryStrToInt(EdtTransparency->text().trimmed().toStdString(), Transparency) &&
                                 Transparency >= 0 && Transparency <= 100;
  {
    const TScreenUpdate Update(*FContainer);
    if (TransparencyValid) {
      // The reverse of the conversion in LoadWindow: 50 percent gives 255 - 127.5 = 127.5, rounded
      // to 128, which loads as 50 again. The limits of 0 and 100 keep the result within 255 and 0,
      // so it fits the byte.
      FContainer->SetAnnotationTransparency(
          static_cast<uint8_t>(RoundAwayFromZero(255 - static_cast<long double>(Transparency) / 100 * 255)));
    }
    FContainer->SetShowRangeInSignalPane(CBShowRangeInSignalPane->isChecked());
    if (CBApplyToAllTimeWindows->isChecked()) {
      for (int32_t W = 0; W < FContainer->GetTimeWindowCount(); ++W) ApplyToWindow(*FContainer->GetFilePanel(W));
    } else {
      ApplyToWindow(*FContainer->GetFilePanel(FTimeWindowIndex));
    }
  }
  if (CBSetAsCurrentUserDefault->isChecked()) {
    TCustomSettingsStorage* Settings = FSettings;
    // A storage set in FSettings goes first, then the application's own. HasSettings is asked
    // before GetSettings, and without either nothing is stored, though the container values below
    // are still set.
    if (Settings == nullptr && HasSettings()) Settings = &GetSettings();
    if (Settings != nullptr) {
      if (TransparencyValid) {
        // Stored as the percentage typed, not as the container's 0 to 255 value.
        Settings->WriteString("TimeWindow/AnnotationTransparency", std::to_string(Transparency), slUser);
      }
      // The side panel settings are not among the stored defaults; they stay with the windows they
      // were applied to.
      Settings->WriteString("TimeWindow/TimeTickFormat", TimeTickFormat(), slUser);
      Settings->WriteString("TimeWindow/MouseMoveDrawOptions", std::to_string(MouseMoveOptions()), slUser);
      Settings->WriteString("TimeWindow/ShowRangeInSignalPane", CBShowRangeInSignalPane->isChecked() ? "True" : "False",
                            slUser);
    }
    // The container's own values, and every window's.
    FContainer->SetTimeTickMarksFormat(TimeTickFormat());
    FContainer->SetMouseMoveDrawOptions(MouseMoveOptions());
    FContainer->SetShowRangeInSignalPane(CBShowRangeInSignalPane->isChecked());
    const TScreenUpdate Update(*FContainer);
    // Becoming the default gives these two settings to each window, even when
    // CBApplyToAllTimeWindows is not ticked. Side panels in the other windows are left alone.
    for (int32_t W = 0; W < FContainer->GetTimeWindowCount(); ++W) {
      TQVCustomFilePanel& Panel = *FContainer->GetFilePanel(W);
      Panel.SetTickMarks(TimeTickFormat());
      Panel.SetMouseMoveOptions(static_cast<uint32_t>(MouseMoveOptions()));
    }
  }
  accept();
}

// The tick in the time box is kept, so it is back when the bar is switched on again.
void TFrmTimeWindowProperties::CBShowMouseTimeBarClick() {
  CBShowMouseTimeBarTime->setEnabled(CBShowMouseTimeBar->isChecked());
}

// Follows the same rule as LoadWindow. Disabling keeps the typed widths, so switching the panels
// back on before OK applies them.
void TFrmTimeWindowProperties::ChkBSidePanelsEnabledClick() {
  EdtSidePanelWidthLeft->setEnabled(ChkBSidePanelsEnabled->isChecked());
  EdtSidePanelWidthRight->setEnabled(ChkBSidePanelsEnabled->isChecked());
}

}  // namespace quorvel
