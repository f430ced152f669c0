// The calibration frame: its controls, the dimension with its neighbouring prefixes, the
// defaults that fit and the selection of the default the values match.
#include "viewer/display/dialogs/FrameSetCalibration.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include <cmath>
#include <limits>

#include "foundation/ExceptionGuard.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"
#include "viewer/display/helpers/DefaultCalibrationValues.h"

namespace quorvel {

namespace {

// Marks a value that is missing or unreadable. NaN is not equal to itself, so tests for it use
// std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int CalibrationWidth = 239;
constexpr int CalibrationHeight = 128;
constexpr int EditWidth = 125;
constexpr const char* CustomEntry = "Custom";

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// The dimension with the prefix of factor F in place of its own; empty when no prefix has F.
std::string WithPrefixFactor(const std::string& Base, double F) {
  // FactorToPrefix gives '\0' for a factor without a prefix and a blank for the bare unit. For
  // base V, a factor of 0.001 gives mV and 1 gives V.
  const char Letter = FactorToPrefix(F);
  if (Letter == '\0') return {};
  return Letter == ' ' ? Base : std::string(1, Letter) + Base;
}

}  // namespace

double CalibrationEditValue(const std::string& Text) {
  double Value = 0;
  return TryStrToDoubleDetectFS(Text, Value, EnglishFormatSettings(), true) ? Value : NaN;
}

TFrameSetCalibration::TFrameSetCalibration(QWidget* Parent) : QWidget(Parent), FTopValue(NaN), FBottomValue(NaN) {
  setObjectName("FrameSetCalibration");
  GBDefaults = new QGroupBox("Defaults", this);
  GBDefaults->setObjectName("GBDefaults");
  GBCalibration = new QGroupBox("Calibration", this);
  GBCalibration->setObjectName("GBCalibration");
  GBCalibration->setFixedSize(CalibrationWidth, CalibrationHeight);
  LBDefaults = new QListWidget(GBDefaults);
  LBDefaults->setObjectName("LBDefaults");
  const auto MakeLabel = [this](const char* Name, const char* Text) {
    auto* Label = new QLabel(Text, GBCalibration);
    Label->setObjectName(Name);
    return Label;
  };
  LblTopValue = MakeLabel("LblTopValue", "Top value:");
  LblBottomValue = MakeLabel("LblBottomValue", "Bottom value:");
  LblDimension = MakeLabel("LblDimension", "Dimension:");
  EdtTopValue = new QLineEdit(GBCalibration);
  EdtTopValue->setObjectName("EdtTopValue");
  EdtBottomValue = new QLineEdit(GBCalibration);
  EdtBottomValue->setObjectName("EdtBottomValue");
  CBDimension = new QComboBox(GBCalibration);
  CBDimension->setObjectName("CBDimension");
  CBDimension->setEditable(true);
  // Without NoInsert, Enter would add the typed text to the offered prefixes, a list that
  // SetDimension builds.
  CBDimension->setInsertPolicy(QComboBox::NoInsert);
  for (QWidget* Edit : {static_cast<QWidget*>(EdtTopValue), static_cast<QWidget*>(EdtBottomValue),
                        static_cast<QWidget*>(CBDimension)}) {
    Edit->setFixedWidth(EditWidth);
  }

  auto* DefaultsLayout = new QVBoxLayout(GBDefaults);
  DefaultsLayout->addWidget(LBDefaults);
  auto* Grid = new QGridLayout(GBCalibration);
  Grid->addWidget(LblTopValue, 0, 0);
  Grid->addWidget(EdtTopValue, 0, 1);
  Grid->addWidget(LblBottomValue, 1, 0);
  Grid->addWidget(EdtBottomValue, 1, 1);
  Grid->addWidget(LblDimension, 2, 0);
  Grid->addWidget(CBDimension, 2, 1);
  FMainLayout = new QBoxLayout(QBoxLayout::LeftToRight, this);
  FMainLayout->setContentsMargins(0, 0, 0, 0);
  FMainLayout->addWidget(GBDefaults, 1);
  FMainLayout->addWidget(GBCalibration, 0);

  connect(EdtTopValue, &QLineEdit::textChanged, this,
          Guarded("TFrameSetCalibration", "EdtTopValueChange", [this] { EdtTopValueChange(); }));
  connect(EdtBottomValue, &QLineEdit::textChanged, this,
          Guarded("TFrameSetCalibration", "EdtBottomValueChange", [this] { EdtBottomValueChange(); }));
  connect(CBDimension, &QComboBox::currentTextChanged, this,
          Guarded("TFrameSetCalibration", "CBDimensionChange", [this] { CBDimensionChange(); }));
  // A click on the current entry changes no row, so both signals lead to the click handler.
  connect(LBDefaults, &QListWidget::currentRowChanged, this,
          Guarded("TFrameSetCalibration", "LBDefaultsClick", [this] { LBDefaultsClick(); }));
  connect(LBDefaults, &QListWidget::itemClicked, this,
          Guarded("TFrameSetCalibration", "LBDefaultsClick", [this] { LBDefaultsClick(); }));
  connect(LBDefaults, &QListWidget::itemDoubleClicked, this,
          Guarded("TFrameSetCalibration", "LBDefaultsDblClick", [this] { LBDefaultsDblClick(); }));
}

TFrameSetCalibration::~TFrameSetCalibration() = default;

// ---- Values and dimension ----

void TFrameSetCalibration::WriteValue(QLineEdit* Edit, double X) {
  // The edit shows the value; its change handler must not read back a rounded copy.
  const QSignalBlocker Blocker(Edit);
  Edit->setText(Q(FloatToStr(X, EnglishFormatSettings())));
}

void TFrameSetCalibration::SetTopValue(double X) {
  FTopValue = X;
  WriteValue(EdtTopValue, X);
  // While FSyncing is set, the other value or the dimension may still be the old one, and a match
  // made then could select the wrong default.
  if (!FSyncing) SelectMatchingDefault();
}

void TFrameSetCalibration::SetBottomValue(double X) {
  FBottomValue = X;
  WriteValue(EdtBottomValue, X);
  if (!FSyncing) SelectMatchingDefault();
}

std::string TFrameSetCalibration::GetDimensionText() const { return CBDimension->currentText().toStdString(); }

void TFrameSetCalibration::SetDimension(const std::string& Text) {
  // A new prefix on the same unit keeps the quantities and rescales the numbers: from V to mV, 0.5
  // becomes 500. With a different base unit, or none before, the numbers stay as they are.
  if (!FDimension.empty() && SameBaseDimension(FDimension, Text)) {
    const std::string Old = FDimension;
    const auto Converted = [&](double V) {
      // Rounding to 16 significant digits removes the noise of the scaling, since
      // SelectMatchingDefault compares the values exactly.
      return static_cast<double>(RoundToSignificant(ConvertDimensionValue(Old, Text, V), 16, rsAwayFromZero));
    };
    if (!std::isnan(FTopValue)) SetTopValue(Converted(FTopValue));
    if (!std::isnan(FBottomValue)) SetBottomValue(Converted(FBottomValue));
  }
  FDimension = Trim(Text);
  {
    // Clearing and filling the box would emit currentTextChanged and lead back here through
    // CBDimensionChange.
    const QSignalBlocker Blocker(CBDimension);
    CBDimension->clear();
    if (!FDimension.empty()) {
      const std::string Base = BaseDimension(FDimension);
      const double F = PrefixFactor(DimensionPrefix(FDimension));
      // The neighbours lie a factor of 1000 away: for mV (0.001) the factors tried are 0.000001
      // and 1. A neighbour without a prefix is empty and left out, which is why the index of the
      // dimension itself is 1 or 0.
      const std::string Lower = WithPrefixFactor(Base, F / 1000), Upper = WithPrefixFactor(Base, F * 1000);
      if (!Lower.empty()) CBDimension->addItem(Q(Lower));
      CBDimension->addItem(Q(FDimension));
      if (!Upper.empty()) CBDimension->addItem(Q(Upper));
      CBDimension->setCurrentIndex(Lower.empty() ? 0 : 1);
    }
    CBDimension->setEditText(Q(FDimension));
  }
  if (!FSyncing) {
    FillDefaults();
    SelectMatchingDefault();
  }
}

void TFrameSetCalibration::SetCalibration(const std::string& Dimension, double Bottom, double Top) {
  {
    const TSyncing Syncing(*this);
    // Clearing the dimension first keeps the last SetDimension from converting the new values.
    // Going from V to mV with a top of 500, the old unit still in place would turn it into 500000.
    SetDimension("");
    SetTopValue(Top);
    SetBottomValue(Bottom);
  }
  // Runs after Syncing has ended, so the defaults are filled and matched with both values in
  // place.
  SetDimension(Dimension);
}

void TFrameSetCalibration::SetDefaults(const TQVDefaultCalibrationValuesList* List) {
  // The list is not copied, so it has to stay alive while the frame uses it; null leaves just the
  // "Custom" entry.
  FDefaults = List;
  FillDefaults();
  SelectMatchingDefault();
}

void TFrameSetCalibration::SetShowDimension(bool Value) {
  FShowDimension = Value;
  LblDimension->setVisible(Value);
  CBDimension->setVisible(Value);
  FillDefaults();
}

void TFrameSetCalibration::SetLayout(uint8_t Value) {
  if (Value == FLayout || Value > clTop) return;
  FLayout = Value;
  // Value is the index into this table, so its order has to agree with the layout constants.
  static constexpr QBoxLayout::Direction Directions[] = {QBoxLayout::LeftToRight, QBoxLayout::TopToBottom,
                                                         QBoxLayout::RightToLeft, QBoxLayout::BottomToTop};
  FMainLayout->setDirection(Directions[Value]);
}

// ---- Defaults ----

bool TFrameSetCalibration::UnitFits(const std::string& Unit) const {
  // Without a dimension, just the defaults without a unit fit. Otherwise the prefix does not
  // matter: with mV set, a default in V fits.
  if (FDimension.empty()) return Unit.empty();
  return SameBaseDimension(FDimension, Unit);
}

void TFrameSetCalibration::FillList(bool All) {
  // Blocked because a row change would run LBDefaultsClick, which can write a default over the
  // current values.
  const QSignalBlocker Blocker(LBDefaults);
  LBDefaults->clear();
  // Row 0 is "Custom" in every filling. As defaults that do not fit may be left out, a row is no
  // index into FDefaults, and the other methods find an entry by its label.
  LBDefaults->addItem(CustomEntry);
  if (FDefaults == nullptr) return;
  for (int32_t I = 0; I < FDefaults->Count(); ++I) {
    const TQVDefaultCalibrationValues& Item = FDefaults->GetItem(I);
    if (All || UnitFits(Item.Unit)) LBDefaults->addItem(Q(Item.Label));
  }
}

void TFrameSetCalibration::FillDefaults() { FillList(false); }

void TFrameSetCalibration::FillAllDefaults() { FillList(true); }

void TFrameSetCalibration::SelectRow(int Row) {
  const QSignalBlocker Blocker(LBDefaults);
  LBDefaults->setCurrentRow(Row);
  if (Row < 0) LBDefaults->clearSelection();
}

void TFrameSetCalibration::SetEditsEnabled(bool Enabled) {
  EdtTopValue->setEnabled(Enabled);
  EdtBottomValue->setEnabled(Enabled);
  CBDimension->setEnabled(Enabled);
}

void TFrameSetCalibration::SelectMatchingDefault() {
  // Without both values there is nothing to compare: no row is selected and the fields are locked.
  if (LBDefaults->count() == 0 || std::isnan(FTopValue) || std::isnan(FBottomValue)) {
    SelectRow(-1);
    SetEditsEnabled(false);
    return;
  }
  const std::string Unit = GetDimensionText();
  int Found = 0;
  for (int Row = 1; Row < LBDefaults->count() && Found == 0 && FDefaults != nullptr; ++Row) {
    const int32_t Index = FDefaults->IndexOfLabel(LBDefaults->item(Row)->text().toStdString());
    if (Index < 0) continue;
    const TQVDefaultCalibrationValues& Item = FDefaults->GetItem(Index);
    // The comparison is exact, unit text included: 1000 with mV does not match a default of 1 V.
    // If nothing matches, Found stays 0, and "Custom" is selected with the fields open for
    // editing.
    if (Item.Minimum == FBottomValue && Item.Maximum == FTopValue && Item.Unit == Unit) Found = Row;
  }
  SelectRow(Found);
  SetEditsEnabled(Found == 0);
}

// ---- Handlers ----

void TFrameSetCalibration::EdtTopValueChange() {
  // Stores the number and looks up no default, so the selection and the fields do not change under
  // the user while typing.
  if (!FSyncing) FTopValue = CalibrationEditValue(EdtTopValue->text().toStdString());
}

void TFrameSetCalibration::EdtBottomValueChange() {
  if (!FSyncing) FBottomValue = CalibrationEditValue(EdtBottomValue->text().toStdString());
}

void TFrameSetCalibration::CBDimensionChange() {
  // Keeps SetDimension from refilling and matching the defaults while the user types or picks a
  // unit; the values are still rescaled when the base unit stays the same.
  const TSyncing Syncing(*this);
  SetDimension(GetDimensionText());
}

void TFrameSetCalibration::LBDefaultsClick() {
  if (FSyncing) return;
  const int Row = LBDefaults->currentRow();
  if (Row > 0 && FDefaults != nullptr) {
    const std::string Label = LBDefaults->item(Row)->text().toStdString();
    // The first default of that label whose unit fits; when none fits (the list may show
    // every default), the first of that label, so that a listed entry always applies.
    const TQVDefaultCalibrationValues* Chosen = nullptr;
    for (int32_t I = 0; I < FDefaults->Count(); ++I) {
      const TQVDefaultCalibrationValues& Item = FDefaults->GetItem(I);
      if (Item.Label != Label) continue;
      if (UnitFits(Item.Unit)) {
        Chosen = &Item;
        break;
      }
      if (Chosen == nullptr) Chosen = &Item;
    }
    if (Chosen != nullptr) {
      const TQVDefaultCalibrationValues Item = *Chosen;
      // During the setters the list is neither refilled nor matched, so the clicked row stays
      // selected.
      const TSyncing Syncing(*this);
      // The dimension comes first because it may rescale the values held before, which the next
      // two lines then replace. The other way round, a default's 100 would turn into 100000 on
      // going from V to mV.
      SetDimension(Item.Unit);
      SetBottomValue(Item.Minimum);
      SetTopValue(Item.Maximum);
    }
  }
  // "Custom" keeps the values and opens the fields; a default locks them, as does a row of -1.
  SetEditsEnabled(Row == 0);
}

void TFrameSetCalibration::LBDefaultsDblClick() {
  if (FOnDefaultsDblClick) FOnDefaultsDblClick();
}

}  // namespace quorvel
