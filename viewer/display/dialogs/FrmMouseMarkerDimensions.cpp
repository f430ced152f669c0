// The mouse-marker dialog: its controls, the height modes, the default size of the row, the
// choice of rows and the check that enables OK.
#include "viewer/display/dialogs/FrmMouseMarkerDimensions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

#include "foundation/ExceptionGuard.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/helpers/DefaultMarkerSizes.h"

namespace quorvel {

namespace {

// The explicit size keeps a zero byte inside the text from ending it early, which a plain char
// pointer would not do.
QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// Calls the parser with the same arguments as NumberOf, so a text that enables OK is one that
// GetHeight and GetWidth can convert. If one call changes, the other must change with it.
bool IsNumberText(const QString& Text) {
  double Value = 0;
  return TryStrToDoubleDetectFS(Text.toStdString(), Value, EnglishFormatSettings(), true);
}

// Throws instead of returning a default, because the 0 that Value starts with would look like a
// typed zero to the caller.
double NumberOf(const QString& Text) {
  double Value = 0;
  const std::string S = Text.toStdString();
  if (!TryStrToDoubleDetectFS(S, Value, EnglishFormatSettings(), true)) {
    throw EConvertError(Format("'%s' is not a valid floating point value", {S}));
  }
  return Value;
}

}  // namespace

// Builds the three panels, connects the signals and ends with FormCreate, which needs the controls
// and the connections in place. The controls are children of the dialog or its panels, so Qt
// deletes them with it. CBDimension stays empty until SetDimension runs.
TFrmMouseMarkerDimensions::TFrmMouseMarkerDimensions(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmMouseMarkerDimensions");
  setWindowTitle("Mouse marker dimensions");
  const auto MakePanel = [this](const char* Name) {
    auto* Panel = new QWidget(this);
    Panel->setObjectName(Name);
    return Panel;
  };
  const auto MakeRadio = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Radio = new QRadioButton(Caption, Owner);
    Radio->setObjectName(Name);
    return Radio;
  };
  const auto MakeLabel = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Label = new QLabel(Caption, Owner);
    Label->setObjectName(Name);
    return Label;
  };
  PnlTop = MakePanel("PnlTop");
  PnlClient = MakePanel("PnlClient");
  PnlBottom = MakePanel("PnlBottom");

  // Radio buttons with the same parent exclude one another. The two height modes sit on PnlTop and
  // the three row choices on PnlClient, so a choice in one set leaves the other set alone. Moving
  // a button to another panel would break this.
  LblMarkerHeight = MakeLabel("LblMarkerHeight", "Marker height:", PnlTop);
  RBHeightAbsolute = MakeRadio("RBHeightAbsolute", "Absolute", PnlTop);
  RBHeightPercentage = MakeRadio("RBHeightPercentage", "Percentage of the signal's height", PnlTop);
  EdtMarkerHeightAbsolute = new QLineEdit(PnlTop);
  EdtMarkerHeightAbsolute->setObjectName("EdtMarkerHeightAbsolute");
  LblMarkerHeightDimension = MakeLabel("LblMarkerHeightDimension", "Dimension:", PnlTop);
  CBDimension = new QComboBox(PnlTop);
  CBDimension->setObjectName("CBDimension");
  EdtMarkerHeightPercentage = new QSpinBox(PnlTop);
  EdtMarkerHeightPercentage->setObjectName("EdtMarkerHeightPercentage");
  // The spin box limits what SetHeight writes as well as what is typed: 2500 becomes 1000 and -5
  // becomes 0.
  EdtMarkerHeightPercentage->setRange(0, 1000);
  EdtMarkerHeightPercentage->setSuffix(" %");
  LblWidth = MakeLabel("LblWidth", "Marker width (s):", PnlTop);
  EdtWidth = new QLineEdit(PnlTop);
  EdtWidth->setObjectName("EdtWidth");
  btnDefault = new QPushButton("Default", PnlTop);
  btnDefault->setObjectName("btnDefault");

  RBApplyActiveSignalOnly = MakeRadio("RBApplyActiveSignalOnly", "Apply to the active signal only", PnlClient);
  RBApplyToAllSignals = MakeRadio("RBApplyToAllSignals", "Apply to all signals", PnlClient);
  RBSameBaseDimensionOnly =
      MakeRadio("RBSameBaseDimensionOnly", "Apply to all signals of the same base dimension", PnlClient);

  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton("Cancel", PnlBottom);
  BtnCancel->setObjectName("BtnCancel");

  auto* Grid = new QGridLayout(PnlTop);
  Grid->addWidget(LblMarkerHeight, 0, 0, 1, 3);
  Grid->addWidget(RBHeightAbsolute, 1, 0);
  Grid->addWidget(EdtMarkerHeightAbsolute, 1, 1);
  Grid->addWidget(LblMarkerHeightDimension, 2, 0, Qt::AlignRight);
  Grid->addWidget(CBDimension, 2, 1);
  Grid->addWidget(RBHeightPercentage, 3, 0);
  Grid->addWidget(EdtMarkerHeightPercentage, 3, 1);
  Grid->addWidget(LblWidth, 4, 0);
  Grid->addWidget(EdtWidth, 4, 1);
  Grid->addWidget(btnDefault, 5, 1, Qt::AlignRight);
  Grid->setColumnStretch(1, 1);
  auto* Choices = new QVBoxLayout(PnlClient);
  Choices->addWidget(RBApplyActiveSignalOnly);
  Choices->addWidget(RBApplyToAllSignals);
  Choices->addWidget(RBSameBaseDimensionOnly);
  // OK ends 10 pixels left of the bottom panel's middle, Cancel starts 10 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  Buttons->addStretch(1);
  Buttons->addWidget(BtnOk);
  Buttons->addSpacing(20);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  // Ties the dialog's minimum size to what its visible panels need, so the user cannot shrink it
  // until controls are cut off.
  Main->setSizeConstraint(QLayout::SetMinimumSize);
  Main->addWidget(PnlTop);
  Main->addWidget(PnlClient);
  Main->addStretch(1);
  Main->addWidget(PnlBottom);

  // A change of choice emits toggled twice, once for the button switched off and once for the one
  // switched on; the test on On lets the handler run for the latter. Unlike clicked, toggled also
  // fires on setChecked, so SetHeightIsPercentage switches the enabled fields too.
  const auto Toggled = [this](QRadioButton* Radio, const char* Name, void (TFrmMouseMarkerDimensions::*Handler)()) {
    connect(Radio, &QRadioButton::toggled, this, Guarded("TFrmMouseMarkerDimensions", Name, [this, Handler](bool On) {
              if (On) (this->*Handler)();
            }));
  };
  Toggled(RBHeightAbsolute, "RBHeightAbsoluteClick", &TFrmMouseMarkerDimensions::RBHeightAbsoluteClick);
  Toggled(RBHeightPercentage, "RBHeightPercentageClick", &TFrmMouseMarkerDimensions::RBHeightPercentageClick);
  for (QRadioButton* Radio : {RBApplyActiveSignalOnly, RBApplyToAllSignals, RBSameBaseDimensionOnly}) {
    Toggled(Radio, "RBApplySignalsClick", &TFrmMouseMarkerDimensions::RBApplySignalsClick);
  }
  connect(EdtMarkerHeightAbsolute, &QLineEdit::textChanged, this,
          Guarded("TFrmMouseMarkerDimensions", "EdtChange", [this] { EdtChange(); }));
  connect(EdtWidth, &QLineEdit::textChanged, this,
          Guarded("TFrmMouseMarkerDimensions", "EdtChange", [this] { EdtChange(); }));
  connect(EdtMarkerHeightPercentage, &QSpinBox::valueChanged, this,
          Guarded("TFrmMouseMarkerDimensions", "EdtChange", [this] { EdtChange(); }));
  connect(btnDefault, &QPushButton::clicked, this,
          Guarded("TFrmMouseMarkerDimensions", "btnDefaultClick", [this] { btnDefaultClick(); }));
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

TFrmMouseMarkerDimensions::~TFrmMouseMarkerDimensions() = default;

// Sets the starting state. The explicit handler calls after setChecked bring the fields, the
// dimension row and OK in line even when a button was already checked and emits nothing.
void TFrmMouseMarkerDimensions::FormCreate() {
  // Both edits start with a number, so that OK works in percentage mode without one typed.
  EdtMarkerHeightAbsolute->setText("1");
  EdtWidth->setText("1");
  RBHeightAbsolute->setChecked(true);
  RBApplyActiveSignalOnly->setChecked(true);
  RBHeightAbsoluteClick();
  RBApplySignalsClick();
  EdtChange();
  // Neither a size list nor a row has been given yet at construction, so this disables the default
  // button.
  UpdateDefaultButton();
}

// ---- Setters ----

void TFrmMouseMarkerDimensions::UpdateDefaultButton() {
  bool Found = false;
  if (FMarkerSizes != nullptr && FCalibration != nullptr) {
    std::string Label;
    FCalibration->GetLabel(Label);
    // The lookup needs both the row's label and its unit; a negative index means that no default
    // size fits.
    Found = FMarkerSizes->FindMarkerSize(Label, FCalibration->Unit()) >= 0;
  }
  btnDefault->setEnabled(Found);
}

// May be called before or after SetCalibration, since both refresh the button. The list must
// outlive its use here, because btnDefaultClick reads it again later.
void TFrmMouseMarkerDimensions::SetMarkerSizes(const TQVDefaultMarkerSizeList* List) {
  FMarkerSizes = List;
  UpdateDefaultButton();
}

void TFrmMouseMarkerDimensions::SetCalibration(TQVEDFCalibration* Row) {
  FCalibration = Row;
  UpdateDefaultButton();
}

void TFrmMouseMarkerDimensions::SetApplyChoiceShown(bool Value) {
  // Without this return a repeated call would add or subtract the panel's height a second time.
  // The flag is used because isVisible is also false for a panel whose dialog has not been shown
  // yet.
  if (Value == FApplyChoiceShown) return;
  FApplyChoiceShown = Value;
  // The size hint is used because it is available before the first layout, when the panel's real
  // height is not yet meaningful.
  const int PanelHeight = PnlClient->sizeHint().height();
  PnlClient->setVisible(Value);
  resize(width(), Value ? height() + PanelHeight : height() - PanelHeight);
}

// Must come before SetHeight, which looks at the checked button to decide which field it fills.
// Checking one button unchecks the other.
void TFrmMouseMarkerDimensions::SetHeightIsPercentage(bool Value) {
  (Value ? RBHeightPercentage : RBHeightAbsolute)->setChecked(true);
}

// Writes the field of the current mode and leaves the other one as it was.
void TFrmMouseMarkerDimensions::SetHeight(double X) {
  if (std::isnan(X)) X = 1;
  if (RBHeightPercentage->isChecked()) {
    // The value is made whole and held within the int range before the cast, since casting a
    // larger double to int is undefined.
    EdtMarkerHeightPercentage->setValue(
        static_cast<int>(TruncToRange(RoundAwayFromZeroFloat(X), -2147483647, 2147483647)));
  } else {
    EdtMarkerHeightAbsolute->setText(Q(FloatToStr(X, EnglishFormatSettings())));
  }
}

void TFrmMouseMarkerDimensions::SetWidth(double X) {
  EdtWidth->setText(std::isnan(X) ? QString("1") : Q(FloatToStr(X, EnglishFormatSettings())));
}

// Fills the list anew, so entries from an earlier dimension do not remain.
void TFrmMouseMarkerDimensions::SetDimension(const std::string& Text) {
  CBDimension->clear();
  const std::string Base = BaseDimension(Text);
  // A row without a dimension offers no bare prefixes.
  if (!Base.empty()) {
    // Trim drops the blank that a prefix with a space as its letter would leave, so that entry
    // reads as the bare base dimension.
    for (const TSIPrefix& Prefix : SIPrefixes) CBDimension->addItem(Q(Trim(std::string(1, Prefix.Letter) + Base)));
  }
  // Case must count: mV and MV differ by a factor of 10^9. If Text is not in the list, findText
  // gives -1, nothing is selected and GetDimension returns an empty string.
  CBDimension->setCurrentIndex(CBDimension->findText(Q(Text), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// ---- Getters ----

bool TFrmMouseMarkerDimensions::GetHeightIsPercentage() const { return RBHeightPercentage->isChecked(); }

double TFrmMouseMarkerDimensions::GetHeight() const {
  // The percentage comes from the spin box as a whole number, so the text of the absolute edit is
  // not parsed in this mode and cannot throw here.
  if (GetHeightIsPercentage()) return EdtMarkerHeightPercentage->value();
  return NumberOf(EdtMarkerHeightAbsolute->text());
}

// Returns the selected entry even while the box is disabled or hidden; callers decide from the
// mode and the row choice whether it applies.
std::string TFrmMouseMarkerDimensions::GetDimension() const { return CBDimension->currentText().toStdString(); }

double TFrmMouseMarkerDimensions::GetWidth() const { return NumberOf(EdtWidth->text()); }

// If both this and IsApplyToAll are false, the choice is the rows of the same base dimension. With
// the choice panel hidden, the answer is still that of the checked button, which is this one from
// FormCreate on.
bool TFrmMouseMarkerDimensions::IsApplyActiveOnly() const { return RBApplyActiveSignalOnly->isChecked(); }

bool TFrmMouseMarkerDimensions::IsApplyToAll() const { return RBApplyToAllSignals->isChecked(); }

// ---- Handlers ----

void TFrmMouseMarkerDimensions::btnDefaultClick() {
  // Repeats the checks of UpdateDefaultButton, because this handler is public and can run without
  // the button.
  if (FMarkerSizes == nullptr || FCalibration == nullptr) return;
  std::string Label;
  FCalibration->GetLabel(Label);
  const int32_t Index = FMarkerSizes->FindMarkerSize(Label, FCalibration->Unit());
  if (Index < 0) return;
  const TQVDefaultMarkerSize& Size = FMarkerSizes->GetItem(Index);
  // The mode goes first so that SetHeight writes to the right field. A height of 50 with
  // IsPercentage set shows as 50 %, without any scaling.
  SetHeightIsPercentage(Size.IsPercentage);
  SetHeight(Size.Height);
  SetWidth(Size.Width);
  SetDimension(Size.Dimension);
}

// Switches which fields can be edited and keeps their contents, so the user can go back to the
// other mode without losing a number.
void TFrmMouseMarkerDimensions::RBHeightAbsoluteClick() {
  EdtMarkerHeightAbsolute->setEnabled(true);
  CBDimension->setEnabled(true);
  EdtMarkerHeightPercentage->setEnabled(false);
}

void TFrmMouseMarkerDimensions::RBHeightPercentageClick() {
  EdtMarkerHeightAbsolute->setEnabled(false);
  CBDimension->setEnabled(false);
  EdtMarkerHeightPercentage->setEnabled(true);
}

void TFrmMouseMarkerDimensions::RBApplySignalsClick() {
  // The dimension stays on view for the active signal and for signals of the same base dimension,
  // and is hidden when the values go to all signals. Hiding does not change the selection.
  const bool Shown = !RBApplyToAllSignals->isChecked();
  CBDimension->setVisible(Shown);
  LblMarkerHeightDimension->setVisible(Shown);
}

void TFrmMouseMarkerDimensions::EdtChange() {
  // The absolute height is tested in percentage mode as well, so that edit must hold a number even
  // while it is disabled.
  BtnOk->setEnabled(IsNumberText(EdtMarkerHeightAbsolute->text()) && IsNumberText(EdtWidth->text()));
}

void FillMouseMarkerDimensions(TFrmMouseMarkerDimensions& Form, TQVEDFCalibration& Row) {
  // Giving the row first lets the default button reflect it; the button also needs the list from
  // SetMarkerSizes.
  Form.SetCalibration(&Row);
  Form.SetHeightIsPercentage(Row.MarkerHeightIsPercentage());
  long double Height = Row.MarkerHeight();
  // Written as a negated test so that NaN, like zero and negative heights, falls back to the row's
  // range.
  if (!(Height > 0)) {
    // The cast makes the subtraction run in long double, and fabs covers a row whose maximum lies
    // below its minimum. With 540 and -540 the range is 1080; a precision of 2 rounds it to 1100,
    // while a precision of 0 leaves it at 1080.
    Height = std::fabs(static_cast<long double>(Row.Maximum()) - Row.Minimum());
    if (Row.Precision() > 0) Height = RoundToSignificant(Height, Row.Precision(), rsAwayFromZero);
  }
  Form.SetHeight(static_cast<double>(Height));
  Form.SetWidth(Row.MarkerWidth() > 0 ? static_cast<double>(Row.MarkerWidth()) : 1.0);
  Form.SetDimension(Row.MarkerHeightDimension().empty() ? Row.Unit() : Row.MarkerHeightDimension());
}

}  // namespace quorvel
