// The annotation bars dialog: its controls, the owner-drawn list of bars, showing and saving
// the selected bar, the layout controls by orientation, and the checks before OK.
#include "viewer/display/dialogs/FrmModifyAnnotationSignals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

#include "foundation/Exceptions.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/Locale.h"
#include "foundation/NumberTexts.h"
#include "foundation/NumericHelpers.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/DialogPlacement.h"
#include "foundation/gui/graphics/Canvas.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/signals/CombinationDefinition.h"
#include "viewer/display/controls/ColorGrid.h"
#include "viewer/display/dialogs/FrmRegExprBuilder.h"
#include "viewer/display/helpers/annotations/AnnotationFilterRules.h"

namespace quorvel {

namespace {

// Edits a list of annotation bars and one layout shared by them. FBars holds the data and
// LBAnnotationsBars one line per bar at the same index, so an add or removal has to change both.
// Selecting a line runs ShowBar, which loads the bar into the controls; edits go back into the bar
// at once, mostly through SaveSelected. UpdateOkButton checks the layout, the definitions and the
// filters to enable OK. FUpdating is above zero while the program itself changes the controls, so
// that handlers do not save half-loaded values.
constexpr const char* Cls = "TFrmModifyAnnotationSignals";

// The length is passed along, so a zero byte inside the text does not end it early.
QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

std::string S(const QString& Text) { return Text.toStdString(); }

// The order must match UnitFactors: the index of ComboBox1 is used for both arrays.
constexpr const char* UnitItems[] = {"ms", "seconds", "minutes", "hours", "days"};
// Seconds per unit, so 5 at index 2 (minutes) means 5 * 60 = 300 seconds.
constexpr long double UnitFactors[] = {0.001L, 1, 60, 3600, 86400};
// Index of "seconds": the unit at the start, the fallback in GetDuration and the smallest unit
// that SetDuration tries.
constexpr int32_t UnitSeconds = 1;

constexpr const char* OverflowQuestion =
    "The current annotation bars height (number of bars * % per bar) exceeds 100%.\r\nPlease be aware that this can "
    "cause that annotations are only partially displayed or not displayed at all.\r\n\r\nDo you want to continue with "
    "these values?";
constexpr const char* OverflowCaption = "Possible invisible annotations warning";

// A whole number (no sign other than "-", no blanks inside, no other characters).
bool ReadInteger(const QString& Text, int32_t& Value) {
  const std::string T = Trim(S(Text));
  if (T.empty()) return false;
  int32_t V = 0;
  // from_chars stops at the first character that does not fit and reports numbers beyond 32 bits
  // as an error. "50%" stops after "50", short of the end, and is refused.
  const auto [End, Error] = std::from_chars(T.data(), T.data() + T.size(), V);
  if (Error != std::errc() || End != T.data() + T.size()) return false;
  // Written only on success, so callers can preset a default and keep it when the text is no
  // number.
  Value = V;
  return true;
}

// Like ReadInteger it leaves Value alone on failure. Infinity and NaN count as no number, because
// the duration is compared and multiplied later.
bool ReadNumber(const QString& Text, long double& Value) {
  long double V = 0;
  if (!TryStrToFloatDetectFS(Trim(S(Text)), V, EnglishFormatSettings(), false) || !std::isfinite(V)) return false;
  Value = V;
  return true;
}

// A small picture of the three orientations for the radio buttons.
QPixmap OrientationPicture(int32_t Orientation) {
  QPixmap Picture(48, 32);
  Picture.fill(Qt::white);
  QPainter P(&Picture);
  P.setPen(Qt::darkGray);
  // The outline of a rectangle drawn with a pen is one pixel wider and higher than its size, so 47
  // by 31 just fills the 48 by 32 picture.
  P.drawRect(0, 0, 47, 31);
  const QColor Bars[] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255)};
  for (int32_t I = 0; I < 3; ++I) {
    QRect R;
    // Flat bars stand side by side (x = 4, 18, 32), piled ones step down by 8 (y = 4, 12, 20),
    // vertical ones are narrow and tall. Another code leaves R empty and draws no bars.
    if (Orientation == aoFlat) R = QRect(4 + I * 14, 12, 10, 8);
    if (Orientation == aoPiled) R = QRect(4 + I * 12, 4 + I * 8, 18, 7);
    if (Orientation == aoVertical) R = QRect(6 + I * 14, 4, 6, 24);
    P.fillRect(R, Bars[I]);
  }
  return Picture;
}

}  // namespace

// Draws one line of the bars list: the bar in its colour 20 pixels in from both sides,
// its text centred when texts are shown, and black triangles at both ends when selected.
class TAnnotationBarDelegate final : public QStyledItemDelegate {
 public:
  TAnnotationBarDelegate(TFrmModifyAnnotationSignals& Form, QObject* Parent)
      : QStyledItemDelegate(Parent), FForm(Form) {}

  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // Qt calls paint directly and not through a guarded connection, so the guard has to be set up
    // here.
    GuardCall("TAnnotationBarDelegate", "Paint", [&] {
      const QRect R = Option.rect;
      P->fillRect(R, Option.palette.base());
      const int32_t Row = Index.row();
      // While a bar is being removed, FBars is shorter than the list for a moment. A line without
      // a bar gets just the background instead of the exception Bars would raise.
      if (Row < 0 || Row >= FForm.BarCount()) return;
      const TAnnotationsSignalProperties& Bar = FForm.Bars(Row);
      if (Option.state & QStyle::State_Selected) {
        // Both triangles point inwards and end 15 pixels from the edge, inside the 20 pixels that
        // the bar leaves free.
        const int32_t Middle = R.top() + R.height() / 2;
        P->setPen(Qt::NoPen);
        P->setBrush(Qt::black);
        const QPoint Left[] = {{R.left() + 4, R.top() + 4}, {R.left() + 15, Middle}, {R.left() + 4, R.bottom() - 4}};
        const QPoint Right[] = {
            {R.right() - 4, R.top() + 4}, {R.right() - 15, Middle}, {R.right() - 4, R.bottom() - 4}};
        P->drawPolygon(Left, 3);
        P->drawPolygon(Right, 3);
      }
      // One pixel above and below keeps neighbouring bars apart.
      const QRect BarRect = R.adjusted(20, 1, -20, -1);
      P->fillRect(BarRect, ToQColor(Bar.BarColor));
      if (Bar.ShowText) {
        P->setPen(ToQColor(Bar.TextColor));
        P->drawText(BarRect, Qt::AlignCenter, Index.data().toString());
      }
    });
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
    // At least 20 pixels, so that the triangles, which keep 4 pixels off the top and bottom, still
    // have a visible height.
    Size.setHeight(std::max(Size.height(), 20));
    return Size;
  }

 private:
  // The colours and the text flag are read from here on each paint, so a changed bar needs no new
  // item data, just a repaint of the list.
  TFrmModifyAnnotationSignals& FForm;
};

TFrmModifyAnnotationSignals::TFrmModifyAnnotationSignals(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmModifyAnnotationSignals");
  setWindowTitle("Annotation bars");
  if (HasSettings()) {
    FSettings = &GetSettings();
    std::string Value;
    // An absent or empty name and an unreadable size leave the defaults of the fields (Tahoma, 8)
    // in place.
    if (FSettings->ReadString("Annotations/FontName", Value, slAll) && !Value.empty()) FFontName = Value;
    int32_t Size = 0;
    if (FSettings->ReadString("Annotations/FontSize", Value, slAll) && ReadInteger(Q(Value), Size)) FFontSize = Size;
  }

  // The layout of all bars.
  PnlTop = new QWidget(this);
  PnlTop->setObjectName("PnlTop");
  GroupBox1 = new QGroupBox("Orientation", PnlTop);
  GroupBox1->setObjectName("GroupBox1");
  RBFlat = new QRadioButton("Flat", GroupBox1);
  RBFlat->setObjectName("RBFlat");
  RBhorizontal = new QRadioButton("Piled", GroupBox1);
  RBhorizontal->setObjectName("RBhorizontal");
  RBvertical = new QRadioButton("Vertical", GroupBox1);
  RBvertical->setObjectName("RBvertical");
  const auto MakeImage = [this](const char* Name, int32_t Orientation) {
    auto* Image = new QLabel(GroupBox1);
    Image->setObjectName(Name);
    Image->setPixmap(OrientationPicture(Orientation));
    return Image;
  };
  ImageFlat = MakeImage("ImageFlat", aoFlat);
  ImagePiled = MakeImage("ImagePiled", aoPiled);
  ImageVertical = MakeImage("ImageVertical", aoVertical);
  const auto MakeLabel = [this](const char* Name, const char* Text) {
    auto* Label = new QLabel(Text, PnlTop);
    Label->setObjectName(Name);
    return Label;
  };
  Label1 = MakeLabel("Label1", "Offset / duration:");
  Label2 = MakeLabel("Label2", "Bar height:");
  Label3 = MakeLabel("Label3", "% of the row height");
  Label4 = MakeLabel("Label4", "per row height");
  Label5 = MakeLabel("Label5", "% of the row height from the top");
  EdtPanePercentage = new QLineEdit("50", PnlTop);
  EdtPanePercentage->setObjectName("EdtPanePercentage");
  BtnFitFont = new QPushButton("Fit font", PnlTop);
  BtnFitFont->setObjectName("BtnFitFont");
  EdtDuration = new QComboBox(PnlTop);
  EdtDuration->setObjectName("EdtDuration");
  EdtDuration->setEditable(true);
  ComboBox1 = new QComboBox(PnlTop);
  ComboBox1->setObjectName("ComboBox1");
  // Added in array order, which makes the current index usable in UnitFactors.
  for (const char* Item : UnitItems) ComboBox1->addItem(Item);
  ComboBox1->setCurrentIndex(UnitSeconds);
  auto* Orientations = new QGridLayout(GroupBox1);
  Orientations->addWidget(RBFlat, 0, 0);
  Orientations->addWidget(RBhorizontal, 0, 1);
  Orientations->addWidget(RBvertical, 0, 2);
  Orientations->addWidget(ImageFlat, 1, 0);
  Orientations->addWidget(ImagePiled, 1, 1);
  Orientations->addWidget(ImageVertical, 1, 2);
  auto* TopGrid = new QGridLayout(PnlTop);
  // The grid holds the controls of all three orientations at once; RBOrientationClick hides those
  // that do not apply.
  TopGrid->addWidget(GroupBox1, 0, 0, 3, 1);
  TopGrid->addWidget(Label2, 0, 1);
  TopGrid->addWidget(EdtPanePercentage, 0, 2);
  TopGrid->addWidget(Label3, 0, 3);
  TopGrid->addWidget(BtnFitFont, 0, 4);
  TopGrid->addWidget(Label1, 1, 1);
  TopGrid->addWidget(EdtDuration, 1, 2);
  TopGrid->addWidget(Label5, 1, 3);
  TopGrid->addWidget(ComboBox1, 2, 2);
  TopGrid->addWidget(Label4, 2, 3);
  TopGrid->setColumnStretch(3, 1);

  // The bars.
  PnlSignals = new QWidget(this);
  PnlSignals->setObjectName("PnlSignals");
  GBAnnotationBars = new QGroupBox("Annotations Bar(s)", PnlSignals);
  GBAnnotationBars->setObjectName("GBAnnotationBars");
  LBAnnotationsBars = new QListWidget(GBAnnotationBars);
  LBAnnotationsBars->setObjectName("LBAnnotationsBars");
  LBAnnotationsBars->setItemDelegate(new TAnnotationBarDelegate(*this, LBAnnotationsBars));
  BtnAdd = new QPushButton("Add", GBAnnotationBars);
  BtnAdd->setObjectName("BtnAdd");
  BtnRemove = new QPushButton("Remove", GBAnnotationBars);
  BtnRemove->setObjectName("BtnRemove");
  auto* BarsLayout = new QVBoxLayout(GBAnnotationBars);
  BarsLayout->addWidget(LBAnnotationsBars, 1);
  auto* BarButtons = new QHBoxLayout;
  BarButtons->addWidget(BtnAdd);
  BarButtons->addWidget(BtnRemove);
  BarsLayout->addLayout(BarButtons);

  GBProperties = new QGroupBox("Properties of the selected bar", PnlSignals);
  GBProperties->setObjectName("GBProperties");
  LblFileSignal = new QLabel("Signal:", GBProperties);
  LblFileSignal->setObjectName("LblFileSignal");
  EdtFileSignal = new QLineEdit(GBProperties);
  EdtFileSignal->setObjectName("EdtFileSignal");
  // Shows a readable text made from the definition, not the definition itself, so typing here
  // could not be stored back.
  EdtFileSignal->setReadOnly(true);
  BtnSelectFileSignal = new QPushButton("...", GBProperties);
  BtnSelectFileSignal->setObjectName("BtnSelectFileSignal");
  LblFilter = new QLabel("Filter:", GBProperties);
  LblFilter->setObjectName("LblFilter");
  EdtFilter = new QLineEdit(GBProperties);
  EdtFilter->setObjectName("EdtFilter");
  BtnBuildFilter = new QPushButton("...", GBProperties);
  BtnBuildFilter->setObjectName("BtnBuildFilter");
  CBShowAnnotationText = new QCheckBox("Show annotation text", GBProperties);
  CBShowAnnotationText->setObjectName("CBShowAnnotationText");
  LblColorGridHelp = new QLabel(GBProperties);
  LblColorGridHelp->setObjectName("LblColorGridHelp");
  ColorGrid = new TColorGrid(GBProperties);
  PnlExample = new QLabel(GBProperties);
  PnlExample->setObjectName("PnlExample");
  PnlExample->setAlignment(Qt::AlignCenter);
  PnlExample->setAutoFillBackground(true);
  PnlExample->setMinimumHeight(24);
  auto* Props = new QGridLayout(GBProperties);
  Props->addWidget(LblFileSignal, 0, 0);
  Props->addWidget(EdtFileSignal, 0, 1);
  Props->addWidget(BtnSelectFileSignal, 0, 2);
  Props->addWidget(LblFilter, 1, 0);
  Props->addWidget(EdtFilter, 1, 1);
  Props->addWidget(BtnBuildFilter, 1, 2);
  Props->addWidget(CBShowAnnotationText, 2, 0, 1, 3);
  Props->addWidget(LblColorGridHelp, 3, 0, 1, 3);
  Props->addWidget(ColorGrid, 4, 0, 1, 3);
  Props->addWidget(PnlExample, 5, 0, 1, 3);
  Props->setColumnStretch(1, 1);
  auto* Signals = new QHBoxLayout(PnlSignals);
  Signals->setContentsMargins(0, 0, 0, 0);
  Signals->addWidget(GBAnnotationBars, 1);
  Signals->addWidget(GBProperties, 2);

  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton("Cancel", PnlBottom);
  BtnCancel->setObjectName("BtnCancel");
  // OK 10 pixels left of the bottom panel's middle, Cancel 10 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  Buttons->addStretch(1);
  Buttons->addWidget(BtnOk);
  Buttons->addSpacing(20);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);

  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PnlTop);
  Main->addWidget(PnlSignals, 1);
  Main->addWidget(PnlBottom);

  // The built-in filter editor; the owner of the dialog may replace it, since OnEditFilter is a
  // public member. On Cancel it returns false and leaves Result untouched.
  OnEditFilter = [this](const std::string& Current, std::string& Result) {
    TFrmRegExprBuilder Builder(this);
    Builder.setWindowTitle("Annotation filter");
    Builder.SetFilterExpression(Current);
    if (ExecPlacedDialog(Builder) != QDialog::Accepted) return false;
    Result = Builder.Expression();
    return true;
  };

  // This signal also comes when the program changes the row, which is why SelectLine and
  // BtnRemoveClick raise FUpdating around such changes.
  connect(LBAnnotationsBars, &QListWidget::currentRowChanged, this,
          Guarded(Cls, "LBAnnotationsBarsClick", [this] { LBAnnotationsBarsClick(); }));
  connect(BtnAdd, &QPushButton::clicked, this, Guarded(Cls, "BtnAddClick", [this] { BtnAddClick(); }));
  connect(BtnRemove, &QPushButton::clicked, this, Guarded(Cls, "BtnRemoveClick", [this] { BtnRemoveClick(); }));
  connect(BtnSelectFileSignal, &QPushButton::clicked, this,
          Guarded(Cls, "BtnSelectFileSignalClick", [this] { BtnSelectFileSignalClick(); }));
  connect(BtnBuildFilter, &QPushButton::clicked, this,
          Guarded(Cls, "BtnBuildFilterClick", [this] { BtnBuildFilterClick(); }));
  // textEdited comes from typing but not from setText, so loading a bar does not count as an edit.
  // Code that sets the text has to save it itself, as BtnBuildFilterClick does.
  connect(EdtFilter, &QLineEdit::textEdited, this, Guarded(Cls, "EdtFilterChange", [this] { EdtFilterChange(); }));
  // clicked, unlike toggled, is not emitted by setChecked, so ShowBar can set the box without
  // running the handler.
  connect(CBShowAnnotationText, &QCheckBox::clicked, this,
          Guarded(Cls, "CBShowAnnotationTextClick", [this] { CBShowAnnotationTextClick(); }));
  ColorGrid->OnChange = [this] { ColorGridChange(); };
  // A change of orientation toggles two buttons, one off and one on. Acting on the checked one
  // alone runs the handler once, after the new choice stands.
  for (QRadioButton* RB : {RBFlat, RBhorizontal, RBvertical}) {
    connect(RB, &QRadioButton::toggled, this, Guarded(Cls, "RBOrientationClick", [this](bool Checked) {
              if (Checked) RBOrientationClick();
            }));
  }
  // textChanged also reports texts set by the program, so SetPanePercentage refreshes OK without a
  // call of its own.
  connect(EdtPanePercentage, &QLineEdit::textChanged, this,
          Guarded(Cls, "UpdateOkButton", [this] { UpdateOkButton(); }));
  connect(EdtDuration, &QComboBox::editTextChanged, this, Guarded(Cls, "UpdateOkButton", [this] { UpdateOkButton(); }));
  connect(BtnFitFont, &QPushButton::clicked, this, Guarded(Cls, "BtnFitFontClick", [this] { BtnFitFontClick(); }));
  connect(BtnOk, &QPushButton::clicked, this, Guarded(Cls, "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The dialog starts piled. This has to follow the connections and the creation of all controls,
  // because the handler shows, hides and checks them.
  RBhorizontal->setChecked(true);
  RBOrientationClick();
  resize(640, 480);
  // With no bars yet this disables the properties and the buttons that need a selected bar.
  ShowBar();
}

TFrmModifyAnnotationSignals::~TFrmModifyAnnotationSignals() = default;

const TAnnotationsSignalProperties& TFrmModifyAnnotationSignals::Bars(int32_t Index) const {
  if (Index < 0 || Index >= BarCount()) throw EProgram("List index out of bounds (" + std::to_string(Index) + ")");
  return *FBars[static_cast<size_t>(Index)];
}

// The row is -1 when nothing is selected; a row beyond FBars is reported as -1 too, so callers can
// index FBars with a result that is not negative.
int32_t TFrmModifyAnnotationSignals::SelectedIndex() const {
  const int32_t Row = LBAnnotationsBars->currentRow();
  return Row >= 0 && Row < BarCount() ? Row : -1;
}

// The bar stays owned by FBars. The pointer survives adding further bars, since the vector holds
// unique_ptr, but not the removal of this bar.
TAnnotationsSignalProperties* TFrmModifyAnnotationSignals::Selected() {
  const int32_t I = SelectedIndex();
  return I < 0 ? nullptr : FBars[static_cast<size_t>(I)].get();
}

int32_t TFrmModifyAnnotationSignals::AddBar(int32_t SourceId, const std::string& Definition, bool Editable,
                                            TColor TextColor, TColor BarColor, bool ShowText,
                                            const std::string& Filter) {
  auto Bar = std::make_unique<TAnnotationsSignalProperties>();
  Bar->ShowText = ShowText;
  Bar->Definition = Definition;
  Bar->Filter = Filter;
  Bar->BarColor = BarColor;
  Bar->TextColor = TextColor;
  Bar->SourceId = SourceId;
  Bar->Editable = Editable;
  // The bar goes in before its line, so that a line being painted or selected finds its data.
  FBars.push_back(std::move(Bar));
  LBAnnotationsBars->addItem(Q("Bar " + std::to_string(BarCount())));
  // SelectLine keeps the click handler quiet, so the bar is shown by the explicit ShowBar that
  // follows.
  SelectLine(BarCount() - 1);
  ShowBar();
  return BarCount() - 1;
}

// Changes the row without loading the bar; callers run ShowBar afterwards. An Index of -1 clears
// the current row.
void TFrmModifyAnnotationSignals::SelectLine(int32_t Index) {
  ++FUpdating;
  LBAnnotationsBars->setCurrentRow(Index);
  --FUpdating;
}

// Line texts follow the position: when the second of three bars is removed, "Bar 3" becomes "Bar
// 2".
void TFrmModifyAnnotationSignals::Renumber() {
  for (int32_t I = 0; I < LBAnnotationsBars->count(); ++I) {
    LBAnnotationsBars->item(I)->setText(Q("Bar " + std::to_string(I + 1)));
  }
}

void TFrmModifyAnnotationSignals::ShowBar() {
  // The controls are filled one by one. If the colour grid reported a change after the first
  // colour, an unguarded handler would save the previous bar's background and text flag into the
  // newly selected bar.
  ++FUpdating;
  const TAnnotationsSignalProperties* Bar = Selected();
  GBProperties->setEnabled(Bar != nullptr);
  if (Bar) {
    EdtFileSignal->setText(Q(CombinationDisplayText(FFilesList, Bar->Definition)));
    EdtFilter->setText(Q(Bar->Filter));
    // A bar that is not editable keeps its filter and signal, but its colours and text flag can
    // still be changed.
    EdtFilter->setReadOnly(!Bar->Editable);
    ColorGrid->SetForegroundColor(Bar->TextColor);
    ColorGrid->SetBackgroundColor(Bar->BarColor);
    CBShowAnnotationText->setChecked(Bar->ShowText);
  } else {
    EdtFileSignal->clear();
    EdtFilter->clear();
  }
  // False without a selection as well, which covers both cases for the three buttons.
  const bool Editable = Bar && Bar->Editable;
  BtnRemove->setEnabled(Editable);
  BtnSelectFileSignal->setEnabled(Editable);
  BtnBuildFilter->setEnabled(Editable);
  const bool Texts = CBShowAnnotationText->isChecked();
  ColorGrid->SetForegroundEnabled(Texts);
  LblColorGridHelp->setText(
      Q(std::string("Right click to select bar color") + (Texts ? ", left click to select text color." : "")));
  ShowExample();
  --FUpdating;
  UpdateOkButton();
}

void TFrmModifyAnnotationSignals::SaveSelected() {
  TAnnotationsSignalProperties* Bar = Selected();
  if (!Bar) return;
  // The definition is not saved here, since its field holds only the display text; the code that
  // picks a signal writes it straight into the bar.
  if (Bar->Editable) Bar->Filter = S(EdtFilter->text());
  Bar->TextColor = ColorGrid->ForegroundColor();
  Bar->BarColor = ColorGrid->BackgroundColor();
  Bar->ShowText = CBShowAnnotationText->isChecked();
  // The delegate paints from the bar and the list does not notice changes there, so the repaint
  // has to be asked for.
  LBAnnotationsBars->viewport()->update();
}

void TFrmModifyAnnotationSignals::ShowExample() {
  QPalette P = PnlExample->palette();
  P.setColor(QPalette::Window, ToQColor(ColorGrid->BackgroundColor()));
  P.setColor(QPalette::WindowText, ToQColor(ColorGrid->ForegroundColor()));
  PnlExample->setPalette(P);
  PnlExample->setText(CBShowAnnotationText->isChecked() ? "Example" : "");
}

void TFrmModifyAnnotationSignals::LBAnnotationsBarsClick() {
  // The row was changed by the program, which calls ShowBar itself once list and bars agree again.
  if (FUpdating > 0) return;
  ShowBar();
}

void TFrmModifyAnnotationSignals::BtnAddClick() {
  TColor Bar = clRed, Text = clBlack;
  // Called before the bar is added, so BarCount is the index the new bar will get. Red and black
  // are the starting values handed in.
  DefaultAnnotationBarColors(FSettings, BarCount(), Bar, Text);
  const int32_t Before = SelectedIndex();
  // The bar is added before the picker opens. Its definition is empty, which keeps OK disabled
  // until a signal is chosen.
  const int32_t Index = AddBar(-1, "", true, Text, Bar, true, "");
  TAnnotationSignalPickRequest Request;
  Request.FilesList = FFilesList;
  std::string Chosen;
  // Without a picker this counts as cancelled, and the new bar is taken out again.
  if (OnSelectFileSignal && OnSelectFileSignal(Request, Chosen)) {
    FBars[static_cast<size_t>(Index)]->Definition = Chosen;
    ShowBar();
    return;
  }
  // Cancelled: the new bar goes again.
  FBars.erase(FBars.begin() + Index);
  // takeItem hands the item over to the caller, so it has to be deleted here. It was the last
  // line, so the others keep their numbers.
  delete LBAnnotationsBars->takeItem(Index);
  // Back to the line selected before; -1 restores having no selection.
  SelectLine(Before);
  ShowBar();
}

void TFrmModifyAnnotationSignals::BtnRemoveClick() {
  const int32_t I = SelectedIndex();
  if (I < 0 || !FBars[static_cast<size_t>(I)]->Editable) return;
  // The index is meant for the list after the removal: taking out bar 2 selects 1, taking out bar
  // 0 of three selects 0 (the former second), and taking out the only one selects nothing.
  const int32_t Next = I > 0 ? I - 1 : (BarCount() == 1 ? -1 : 0);
  FBars.erase(FBars.begin() + I);
  // Taking an item out can move the current row, and the handler must not load a bar in the middle
  // of the removal.
  ++FUpdating;
  delete LBAnnotationsBars->takeItem(I);
  --FUpdating;
  Renumber();
  SelectLine(Next);
  ShowBar();
}

void TFrmModifyAnnotationSignals::BtnSelectFileSignalClick() {
  TAnnotationsSignalProperties* Bar = Selected();
  if (!Bar || !Bar->Editable || !OnSelectFileSignal) return;
  TAnnotationSignalPickRequest Request;
  Request.FilesList = FFilesList;
  // Lets the picker start from the present signal; when it is cancelled, the bar stays unchanged.
  Request.Definition = Bar->Definition;
  std::string Chosen;
  if (!OnSelectFileSignal(Request, Chosen)) return;
  Bar->Definition = Chosen;
  EdtFileSignal->setText(Q(CombinationDisplayText(FFilesList, Chosen)));
  SaveSelected();
  UpdateOkButton();
}

void TFrmModifyAnnotationSignals::BtnBuildFilterClick() {
  TAnnotationsSignalProperties* Bar = Selected();
  if (!Bar || !Bar->Editable || !OnEditFilter) return;
  std::string Result;
  if (!OnEditFilter(S(EdtFilter->text()), Result)) return;
  // setText does not run EdtFilterChange, so SaveSelected has to carry the new text into the bar
  // before UpdateOkButton checks it.
  EdtFilter->setText(Q(Result));
  SaveSelected();
  UpdateOkButton();
}

void TFrmModifyAnnotationSignals::EdtFilterChange() {
  // Typing changes the selected bar's filter at once, so that the check before OK sees it.
  if (FUpdating > 0) return;
  TAnnotationsSignalProperties* Bar = Selected();
  if (Bar && Bar->Editable) Bar->Filter = S(EdtFilter->text());
  UpdateOkButton();
}

void TFrmModifyAnnotationSignals::CBShowAnnotationTextClick() {
  const bool Texts = CBShowAnnotationText->isChecked();
  ColorGrid->SetForegroundEnabled(Texts);
  LblColorGridHelp->setText(
      Q(std::string("Right click to select bar color") + (Texts ? ", left click to select text color." : "")));
  ShowExample();
  if (FUpdating == 0) SaveSelected();
  LBAnnotationsBars->viewport()->update();
}

void TFrmModifyAnnotationSignals::ColorGridChange() {
  // The example follows the grid even while ShowBar loads a bar; only the saving waits.
  ShowExample();
  if (FUpdating == 0) SaveSelected();
}

void TFrmModifyAnnotationSignals::FillDurationItems(int32_t Orientation) {
  // Clearing and refilling would report each passing text and recheck OK every time. The caller
  // updates OK once after the refill.
  const QSignalBlocker Block(EdtDuration);
  EdtDuration->clear();
  // The same box holds an offset in percent when flat (preset 50) and a number of time units when
  // vertical (preset 10).
  if (Orientation == aoFlat) {
    for (const char* Item : {"0", "50", "100"}) EdtDuration->addItem(Item);
    EdtDuration->setCurrentIndex(1);
  } else {
    for (const char* Item : {"1", "10", "30", "60", "300", "600", "3600"}) EdtDuration->addItem(Item);
    EdtDuration->setCurrentIndex(1);
  }
}

void TFrmModifyAnnotationSignals::RBOrientationClick() {
  const int32_t O = GetOrientation();
  const bool Flat = O == aoFlat, Piled = O == aoPiled, Vertical = O == aoVertical;
  // Piled bars need neither offset nor duration, so the shared box disappears with its label.
  Label1->setVisible(!Piled);
  EdtDuration->setVisible(!Piled);
  ComboBox1->setVisible(Vertical);
  Label4->setVisible(Vertical);
  Label5->setVisible(Flat);
  for (QWidget* W : std::initializer_list<QWidget*>{Label2, Label3, EdtPanePercentage, BtnFitFont}) {
    W->setVisible(!Vertical);
  }
  ImageFlat->setEnabled(Flat);
  ImagePiled->setEnabled(Piled);
  ImageVertical->setEnabled(Vertical);
  // Refilled only when the orientation really changes, so a repeated call keeps what was typed. An
  // offset of 70 is lost, though, by going to piled and back: the list then starts again at 50.
  if (O != FShownOrientation && !Piled) FillDurationItems(O);
  FShownOrientation = O;
  UpdateOkButton();
}

void TFrmModifyAnnotationSignals::SetPanePercentage(int32_t Percent) {
  EdtPanePercentage->setText(Q(std::to_string(Percent)));
}

int32_t TFrmModifyAnnotationSignals::GetPanePercentage() const {
  int32_t V = 50;
  return ReadInteger(EdtPanePercentage->text(), V) ? V : 50;
}

void TFrmModifyAnnotationSignals::SetOrientation(int32_t Code) {
  (Code == aoPiled ? RBhorizontal : Code == aoVertical ? RBvertical : RBFlat)->setChecked(true);
  // Setting a button that is already checked emits no signal, so the controls are brought in line
  // by a direct call. Codes other than piled and vertical select flat.
  RBOrientationClick();
}

int32_t TFrmModifyAnnotationSignals::GetOrientation() const {
  if (RBhorizontal->isChecked()) return aoPiled;
  if (RBvertical->isChecked()) return aoVertical;
  return aoFlat;
}

void TFrmModifyAnnotationSignals::SetOffset(int32_t Percent) {
  // Switch first, write second: the switch refills the box with its preset and would overwrite the
  // offset.
  if (GetOrientation() != aoFlat) SetOrientation(aoFlat);
  EdtDuration->setEditText(Q(std::to_string(Percent)));
}

int32_t TFrmModifyAnnotationSignals::GetOffset() const {
  int32_t V = 50;
  return ReadInteger(EdtDuration->currentText(), V) ? V : 50;
}

void TFrmModifyAnnotationSignals::SetDuration(long double Seconds) {
  if (!std::isfinite(Seconds)) return;
  if (GetOrientation() != aoVertical) SetOrientation(aoVertical);
  // Tries days first and seconds last, never ms. 7200 gives 0 days, which fails, then 2 hours, and
  // 2 * 3600 = 7200 matches. For 90, minutes give 1.5, rounded to 2, and 120 is not 90, so it is
  // shown as 90 seconds.
  for (int32_t Unit = 4; Unit >= UnitSeconds; --Unit) {
    const long double Factor = UnitFactors[Unit];
    const int64_t Count = RoundHalfToEven(Seconds / Factor);
    if (Seconds == static_cast<long double>(Count) * Factor) {
      ComboBox1->setCurrentIndex(Unit);
      EdtDuration->setEditText(Q(std::to_string(Count)));
      return;
    }
  }
}

long double TFrmModifyAnnotationSignals::GetDuration() const {
  long double V = 1;
  if (!ReadNumber(EdtDuration->currentText(), V)) V = 1;
  const int32_t Unit = ComboBox1->currentIndex();
  // "1.5" with minutes gives 1.5 * 60 = 90 seconds. An index outside the array, such as -1 for no
  // selection, counts as seconds.
  return V * UnitFactors[Unit >= 0 && Unit < 5 ? Unit : UnitSeconds];
}

void TFrmModifyAnnotationSignals::SetFilterMode(bool On) {
  // A repeated call would shift the height of the dialog a second time.
  if (On == FFilterMode) return;
  FFilterMode = On;
  // Measured before the panel is hidden. While the panel is not visible, be it hidden or the
  // dialog not yet open, its size hint stands in for the height.
  const int32_t H = PnlTop->isVisible() ? PnlTop->height() : PnlTop->sizeHint().height();
  PnlTop->setVisible(!On);
  // The layout has to take in the changed panel before the resize, or its old minimum size could
  // hold the dialog at the former height.
  layout()->activate();
  const int32_t Delta = On ? -H : H;
  // With a panel 130 high, a dialog of 480 shrinks to 350 and the minimum height drops by the same
  // amount, but not below 0.
  setMinimumHeight(std::max(0, minimumHeight() + Delta));
  resize(width(), std::max(1, height() + Delta));
  GBAnnotationBars->setTitle(On ? "Annotations Filter(s)" : "Annotations Bar(s)");
  GBProperties->setTitle(On ? "Properties of the selected filter" : "Properties of the selected bar");
  CBShowAnnotationText->setVisible(!On);
  UpdateOkButton();
}

void TFrmModifyAnnotationSignals::SetAnnotationFont(const std::string& Name, int32_t Size) {
  FFontName = Name;
  FFontSize = Size;
}

void TFrmModifyAnnotationSignals::BtnFitFontClick() {
  // Without a known row height no share can be worked out (and the division below would be by
  // zero), so a fixed 20 is set.
  if (FRowHeight <= 0) {
    SetPanePercentage(20);
    return;
  }
  TFont Font;
  Font.Name = FFontName;
  Font.SetSize(FFontSize);
  const int32_t TextHeight = TextMeasurer().TextExtent(Font, "pP").cy;
  // The height of the text as a share of the row: 13 pixels in a row of 60 give 21.67, rounded to
  // 22.
  const int64_t Percent = RoundAwayFromZero(static_cast<long double>(TextHeight) * 100 / FRowHeight);
  // Text taller than the row would give more than 100, which LayoutValid refuses. The cap comes
  // before the narrowing to 32 bits, so the cast cannot overflow.
  SetPanePercentage(static_cast<int32_t>(std::min<int64_t>(Percent, 100)));
}

bool TFrmModifyAnnotationSignals::LayoutValid() const {
  // The layout controls are hidden in filter mode, so their texts must not block OK.
  if (FFilterMode) return true;
  int32_t Pane = 0;
  if (!ReadInteger(EdtPanePercentage->text(), Pane) || Pane < 0 || Pane > 100) return false;
  const int32_t O = GetOrientation();
  if (O == aoFlat) {
    int32_t Offset = 0;
    return ReadInteger(EdtDuration->currentText(), Offset) && Offset >= 0 && Offset <= 100;
  }
  if (O == aoVertical) {
    long double Duration = 0;
    // Zero is refused as well, unlike the offset, where 0 and 100 are both allowed.
    return ReadNumber(EdtDuration->currentText(), Duration) && Duration > 0;
  }
  return true;
}

void TFrmModifyAnnotationSignals::UpdateOkButton() {
  bool Ok = LayoutValid();
  std::string Message;
  // One bar without a signal, or with a filter that does not compile, is enough to disable OK,
  // even if it is not the selected one. An empty list passes. Message is not shown here.
  for (const auto& Bar : FBars) {
    if (Bar->Definition.empty() || !FilterCompiles(Bar->Filter, Message)) Ok = false;
  }
  BtnOk->setEnabled(Ok);
}

void TFrmModifyAnnotationSignals::BtnOkClick() {
  // The handler is public and may be called without a click, so the state of the button is worked
  // out afresh before it is relied on.
  UpdateOkButton();
  if (!BtnOk->isEnabled()) return;
  // Only piled bars add up in height: 3 bars of 40% make 120 and bring the question, 2 of 50% make
  // exactly 100 and do not. Any answer but Yes keeps the dialog open.
  if (!FFilterMode && GetOrientation() == aoPiled && GetPanePercentage() * BarCount() > 100) {
    if (MessageDlg(OverflowQuestion, TMsgDlgType::mtConfirmation, mbYes | mbNo, OverflowCaption) != mrYes) return;
  }
  // Brings the selected bar up to date with the controls before closing, so that Bars gives the
  // final values afterwards.
  SaveSelected();
  accept();
}

}  // namespace quorvel
