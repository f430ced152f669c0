// The page "Display/Marker size (defaults)".
#include "viewer/shell/options/display/FrmOptions_Display_Marker.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/display/dialogs/FrmRegExprBuilder.h"
#include "viewer/display/helpers/DefaultMarkerSizes.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

namespace {

// Edits a single setting, kvDefaultMarkerSizes, as table rows of signal type, expression, height,
// dimension and width. The cells are the working copy: LoadControls fills them from the parsed
// list, ShowSelectedRow copies the selected row into the edits, Set checks the edits and copies
// them back, and GridText turns the cells into the list's text for CollectChanges and
// ApplyChanges. A height is one cell text in which a closing "%" tells a percentage from an
// absolute value, so the methods that write or read it must keep to that form. Filling the edits
// is bracketed as loading, because the percentage box also signals changes made by code.
constexpr int Columns = 5;

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// The page's numbers: English (United States) whatever the user's locale.
const TFormatSettings& PageFormat() {
  // Built at the first call and then shared. LoadControls writes cells with this format, and
  // IsNumber, ShowSelectedRow and GridText read with it, so one half is 0.5 on both ways.
  static const TFormatSettings Settings = LocaleFormatSettings(EnglishLCID);
  return Settings;
}

// Trims first, as GridText does when it reads the cells, so " 0.5 " is accepted here and later
// read as 0.5.
bool IsNumber(const QString& Text) { return IsFloatStrFS(Trim(Text.toStdString()), PageFormat()); }

}  // namespace

// Reads the text into a list and writes it out by GetAsText, which is also how GridText ends.
// Differences in mere spelling thus drop out before the two strings are compared.
std::string CanonicalMarkerSizesText(const std::string& Stored) {
  TQVDefaultMarkerSizeList List;
  List.SetAsText(Stored);
  return List.GetAsText();
}

TFrmOptions_Display_Marker::TFrmOptions_Display_Marker(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  TSMarker = new QWidget;
  TSMarker->setObjectName("TSMarker");
  TSMarker->setWindowTitle("Default mouse-marker sizes");
  SetSheet(TSMarker);
  const auto Named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  PnlTop = Named(new QWidget(TSMarker), "PnlTop");
  LblDefAmplitudeTypes =
      Named(new QLabel("The size of the mouse marker by the signal's label and unit:", PnlTop), "LblDefAmplitudeTypes");
  auto* Top = new QVBoxLayout(PnlTop);
  Top->setContentsMargins(0, 0, 0, 0);
  Top->addWidget(LblDefAmplitudeTypes);
  PnlCalibrations = Named(new QWidget(TSMarker), "PnlCalibrations");
  // Has no rows yet; SetRowCount adds them together with their cell items.
  DefMarkerSizeStringGrid = Named(new QTableWidget(0, Columns, PnlCalibrations), "DefMarkerSizeStringGrid");
  DefMarkerSizeStringGrid->setHorizontalHeaderLabels(
      QString("Signaltype\nExpression\nHeight\nDimension\nWidth (s)").split('\n'));
  DefMarkerSizeStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  DefMarkerSizeStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Keeps typing out of the cells, so a new value goes through the edits and the check in
  // BtnMarkerSizeSetClick.
  DefMarkerSizeStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DefMarkerSizeStringGrid->horizontalHeader()->setStretchLastSection(true);
  DefMarkerSizeStringGrid->verticalHeader()->setVisible(false);
  auto* Grid = new QVBoxLayout(PnlCalibrations);
  Grid->setContentsMargins(0, 0, 0, 0);
  Grid->addWidget(DefMarkerSizeStringGrid);

  PnlBottom = Named(new QWidget(TSMarker), "PnlBottom");
  GBSelectedMarkerDetails = Named(new QGroupBox("Selected marker size", PnlBottom), "GBSelectedMarkerDetails");
  LblMarkerSignalType = Named(new QLabel("Signal type:"), "LblMarkerSignalType");
  EdtMarkerSignalType = Named(new QLineEdit, "EdtMarkerSignalType");
  LblMarkerExpression = Named(new QLabel("Signal labels:"), "LblMarkerExpression");
  EdtMarkerExpression = Named(new QLineEdit, "EdtMarkerExpression");
  BtnBuildExpression = Named(new QPushButton("Rules..."), "BtnBuildExpression");
  LblMarkerHeight = Named(new QLabel("Height:"), "LblMarkerHeight");
  // This button and RBHeightPercentage end up with the group box as common parent, which makes Qt
  // treat them as an exclusive pair.
  RBHeightAbsolute = Named(new QRadioButton("Absolute"), "RBHeightAbsolute");
  EdtMarkerHeightAbsolute = Named(new QLineEdit, "EdtMarkerHeightAbsolute");
  LblMarkerHeightDimension = Named(new QLabel("Dimension:"), "LblMarkerHeightDimension");
  EdtMarkerHeightDim = Named(new QLineEdit, "EdtMarkerHeightDim");
  RBHeightPercentage = Named(new QRadioButton("Percentage"), "RBHeightPercentage");
  EdtMarkerHeightPercentage = Named(new QSpinBox, "EdtMarkerHeightPercentage");
  // Values set by code are held to this range too: a stored 1500% shows as 1000.
  EdtMarkerHeightPercentage->setRange(0, 1000);
  EdtMarkerHeightPercentage->setSuffix(" %");
  lblMarkerWidth = Named(new QLabel("Width (s):"), "lblMarkerWidth");
  EdtMarkerWidth = Named(new QLineEdit, "EdtMarkerWidth");
  auto* Details = new QGridLayout(GBSelectedMarkerDetails);
  Details->addWidget(LblMarkerSignalType, 0, 0);
  Details->addWidget(EdtMarkerSignalType, 0, 1, 1, 3);
  Details->addWidget(LblMarkerExpression, 1, 0);
  Details->addWidget(EdtMarkerExpression, 1, 1, 1, 2);
  Details->addWidget(BtnBuildExpression, 1, 3);
  Details->addWidget(LblMarkerHeight, 2, 0);
  Details->addWidget(RBHeightAbsolute, 2, 1);
  Details->addWidget(EdtMarkerHeightAbsolute, 2, 2);
  Details->addWidget(LblMarkerHeightDimension, 3, 1, Qt::AlignRight);
  Details->addWidget(EdtMarkerHeightDim, 3, 2);
  Details->addWidget(RBHeightPercentage, 4, 1);
  Details->addWidget(EdtMarkerHeightPercentage, 4, 2);
  Details->addWidget(lblMarkerWidth, 5, 0);
  Details->addWidget(EdtMarkerWidth, 5, 1, 1, 2);
  BtnMarkerSizeAdd = Named(new QPushButton("Add"), "BtnMarkerSizeAdd");
  BtnMarkerSizeRemove = Named(new QPushButton("Remove"), "BtnMarkerSizeRemove");
  BtnMarkerSizeSet = Named(new QPushButton("Set"), "BtnMarkerSizeSet");
  auto* Buttons = new QVBoxLayout;
  Buttons->addWidget(BtnMarkerSizeAdd);
  Buttons->addWidget(BtnMarkerSizeRemove);
  Buttons->addWidget(BtnMarkerSizeSet);
  Buttons->addStretch(1);
  auto* Bottom = new QHBoxLayout(PnlBottom);
  Bottom->setContentsMargins(0, 0, 0, 0);
  Bottom->addWidget(GBSelectedMarkerDetails, 1);
  Bottom->addLayout(Buttons);
  auto* Sheet = new QVBoxLayout(TSMarker);
  Sheet->addWidget(PnlTop);
  Sheet->addWidget(PnlCalibrations, 1);
  Sheet->addWidget(PnlBottom);

  const auto Click = [this](QPushButton* Button, const char* Name, void (TFrmOptions_Display_Marker::*Handler)()) {
    connect(Button, &QPushButton::clicked, this,
            Guarded("TFrmOptions_Display_Marker", Name, [this, Handler] { (this->*Handler)(); }));
  };
  Click(BtnBuildExpression, "BtnBuildExpressionClick", &TFrmOptions_Display_Marker::BtnBuildExpressionClick);
  Click(BtnMarkerSizeAdd, "BtnMarkerSizeAddClick", &TFrmOptions_Display_Marker::BtnMarkerSizeAddClick);
  Click(BtnMarkerSizeRemove, "BtnMarkerSizeRemoveClick", &TFrmOptions_Display_Marker::BtnMarkerSizeRemoveClick);
  Click(BtnMarkerSizeSet, "BtnMarkerSizeSetClick", &TFrmOptions_Display_Marker::BtnMarkerSizeSetClick);
  // Reacts to the current cell and not to the mouse, so the arrow keys also bring a row into the
  // edits.
  connect(DefMarkerSizeStringGrid, &QTableWidget::currentCellChanged, this,
          Guarded("TFrmOptions_Display_Marker", "DefMarkerSizeStringGridClick",
                  [this] { DefMarkerSizeStringGridClick(); }));
  const auto Changed = Guarded("TFrmOptions_Display_Marker", "EdtMarkerSizeChange", [this] { EdtMarkerSizeChange(); });
  // textEdited is emitted for typing only, so setText in ShowSelectedRow does not reach the
  // handler.
  for (QLineEdit* Edit :
       {EdtMarkerSignalType, EdtMarkerExpression, EdtMarkerHeightAbsolute, EdtMarkerHeightDim, EdtMarkerWidth})
    connect(Edit, &QLineEdit::textEdited, this, Changed);
  // Unlike textEdited, valueChanged also fires when code calls setValue. This is why
  // EdtMarkerSizeChange asks IsLoading.
  connect(EdtMarkerHeightPercentage, &QSpinBox::valueChanged, this, Changed);
  // clicked is used for both radio buttons because setChecked does not emit it: showing a row does
  // not count as an edit.
  connect(RBHeightAbsolute, &QRadioButton::clicked, this,
          Guarded("TFrmOptions_Display_Marker", "RBHeightAbsoluteClick", [this] { RBHeightAbsoluteClick(); }));
  connect(RBHeightPercentage, &QRadioButton::clicked, this,
          Guarded("TFrmOptions_Display_Marker", "RBHeightPercentageClick", [this] { RBHeightPercentageClick(); }));
}

void TFrmOptions_Display_Marker::InitializePage() {
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSMarker, "Display/Marker size (defaults)", rdAlways);
  // As long as the grid is empty the row becomes -1, and the edits are shown blank with Set
  // disabled.
  SelectRow(0);
}

TQuorvelKeyValueIds TFrmOptions_Display_Marker::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  Ids.Include(kvDefaultMarkerSizes);
  return Ids;
}

// -1 when there is no current cell; ShowSelectedRow then shows blanks, while Set and Remove fall
// back to row 0.
int TFrmOptions_Display_Marker::SelectedRow() const { return DefMarkerSizeStringGrid->currentRow(); }

void TFrmOptions_Display_Marker::SelectRow(int Row) {
  // Asking for row 4 of 4 rows gives 3, and an empty grid gives -1.
  if (Row >= DefMarkerSizeStringGrid->rowCount()) Row = DefMarkerSizeStringGrid->rowCount() - 1;
  DefMarkerSizeStringGrid->setCurrentCell(Row, 0);
  // Called in any case, since the grid sends no signal when the current cell stays the same
  // although its text has changed, as after Set or Remove.
  DefMarkerSizeStringGridClick();
}

void TFrmOptions_Display_Marker::SetRowCount(int Rows) {
  DefMarkerSizeStringGrid->setRowCount(Rows);
  for (int Row = 0; Row < Rows; ++Row) {
    for (int Column = 0; Column < Columns; ++Column) {
      // Fills only the missing items that setRowCount leaves as null, so earlier rows keep their
      // text. SetCell depends on this.
      if (DefMarkerSizeStringGrid->item(Row, Column) == nullptr)
        DefMarkerSizeStringGrid->setItem(Row, Column, new QTableWidgetItem);
    }
  }
}

// A missing item reads as empty text, so callers can treat it like a blank cell.
QString TFrmOptions_Display_Marker::Cell(int Row, int Column) const {
  const QTableWidgetItem* Item = DefMarkerSizeStringGrid->item(Row, Column);
  return Item != nullptr ? Item->text() : QString();
}

void TFrmOptions_Display_Marker::SetCell(int Row, int Column, const QString& Text) {
  // The cell must already have its item, which SetRowCount makes for each row it covers.
  DefMarkerSizeStringGrid->item(Row, Column)->setText(Text);
}

void TFrmOptions_Display_Marker::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  // Leaves the grid untouched when the load is for another page's sheet; a null Sheet includes
  // this one.
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSMarker)) return;
  BeginLoad();
  TQVDefaultMarkerSizeList List;
  List.SetAsText(Settings()->GetValue(kvDefaultMarkerSizes, Mask, ""));
  // Removes the old items first, so no text of an earlier load survives in the rows made next.
  DefMarkerSizeStringGrid->setRowCount(0);
  // Keeps one blank row for an empty list, which gives Set a place to write. GridText does not
  // count it as an entry.
  SetRowCount(std::max(1, List.Count()));
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TQVDefaultMarkerSize& Item = List.GetItem(I);
    SetCell(I, 0, Q(Item.Name));
    SetCell(I, 1, Q(Item.SignalRegex));
    // A height of 50 is written as "50%" when it is a percentage and as "50" when it is absolute;
    // the suffix is all that tells them apart in the grid.
    SetCell(I, 2, Q(FloatToStr(Item.Height, PageFormat()) + (Item.IsPercentage ? "%" : "")));
    SetCell(I, 3, Q(Item.Dimension));
    SetCell(I, 4, Q(FloatToStr(Item.Width, PageFormat())));
  }
  SelectRow(0);
  EndLoad();
}

void TFrmOptions_Display_Marker::ClearControls() {
  BeginLoad();
  DefMarkerSizeStringGrid->setRowCount(0);
  // One blank row remains, as after loading an empty list.
  SetRowCount(1);
  SelectRow(0);
  for (QLineEdit* Edit :
       {EdtMarkerSignalType, EdtMarkerExpression, EdtMarkerHeightAbsolute, EdtMarkerHeightDim, EdtMarkerWidth})
    Edit->clear();
  RBHeightAbsolute->setChecked(true);
  // setChecked emits no clicked signal, so the enabled state of the height edits has to be set by
  // hand.
  UpdateHeightEdits();
  EndLoad();
}

std::string TFrmOptions_Display_Marker::GridText() const {
  TQVDefaultMarkerSizeList List;
  for (int Row = 0; Row < DefMarkerSizeStringGrid->rowCount(); ++Row) {
    bool Blank = true;
    // A row counts as blank when its cells hold nothing but spaces; one filled cell is enough to
    // make it an entry.
    for (int Column = 0; Column < Columns; ++Column) Blank = Blank && Cell(Row, Column).trimmed().isEmpty();
    if (Blank) continue;
    std::string Height = Trim(Cell(Row, 2).toStdString());
    // Takes the "%" off before the number is read: "50%" gives Percentage true and the text "50".
    const bool Percentage = !Height.empty() && Height.back() == '%';
    if (Percentage) Height.pop_back();
    // The constructor's order differs from the columns: name, percentage flag, width, dimension,
    // height, expression, so cells 0, 4, 3, 2, 1 after the flag is set apart. Width "0.5" and
    // height "75" give 0.5 and 75; unreadable numbers become 0.
    List.Add(std::make_unique<TQVDefaultMarkerSize>(
        Cell(Row, 0).toStdString(), Percentage,
        static_cast<double>(StrToFloatDef(Trim(Cell(Row, 4).toStdString()), 0, PageFormat())),
        Cell(Row, 3).toStdString(), static_cast<double>(StrToFloatDef(Trim(Height), 0, PageFormat())),
        Cell(Row, 1).toStdString()));
  }
  return List.GetAsText();
}

// Marks the id only; no setting is written until ApplyChanges.
void TFrmOptions_Display_Marker::CollectChanges() {
  if (Settings() == nullptr) return;
  // Compared with what the list makes of the stored text: the built-in default is written
  // in another form than the list writes, and an untouched page reports nothing.
  if (GridText() != CanonicalMarkerSizesText(Settings()->GetValue(kvDefaultMarkerSizes, ReadMask(), "")))
    ChangedSet().Include(kvDefaultMarkerSizes);
}

void TFrmOptions_Display_Marker::ApplyChanges() {
  if (Settings() == nullptr) return;
  // The compared text is kept and is the one written. If it matches what is stored, the write
  // layer gets no entry of its own.
  const std::string Text = GridText();
  if (Text != CanonicalMarkerSizesText(Settings()->GetValue(kvDefaultMarkerSizes, ReadMask(), "")))
    Settings()->SetValue(kvDefaultMarkerSizes, Text, WriteLayer());
}

// Only the edits of the chosen kind of height are enabled. It reads the radio buttons, so it has
// to run after they are set.
void TFrmOptions_Display_Marker::UpdateHeightEdits() {
  const bool Percentage = RBHeightPercentage->isChecked();
  EdtMarkerHeightPercentage->setEnabled(Percentage);
  EdtMarkerHeightAbsolute->setEnabled(!Percentage);
  EdtMarkerHeightDim->setEnabled(!Percentage);
}

void TFrmOptions_Display_Marker::ShowSelectedRow() {
  const int Row = SelectedRow();
  // Setting the percentage box below emits valueChanged, which would otherwise look like an edit.
  // When LoadControls or ClearControls selects a row, this pair lies inside theirs.
  BeginLoad();
  EdtMarkerSignalType->setText(Row >= 0 ? Cell(Row, 0) : QString());
  EdtMarkerExpression->setText(Row >= 0 ? Cell(Row, 1) : QString());
  const QString Height = Row >= 0 ? Cell(Row, 2).trimmed() : QString();
  // The cell's closing "%" chooses the radio button, and the edits of the other kind are emptied
  // so that no value of the previous row stays visible.
  if (Height.endsWith('%')) {
    RBHeightPercentage->setChecked(true);
    // The box holds whole numbers: "12.7%" is read as 12.7 and shown as 12. Unreadable text shows
    // as 0.
    EdtMarkerHeightPercentage->setValue(
        static_cast<int>(StrToFloatDef(Height.chopped(1).toStdString(), 0, PageFormat())));
    EdtMarkerHeightAbsolute->clear();
    EdtMarkerHeightDim->clear();
  } else {
    RBHeightAbsolute->setChecked(true);
    EdtMarkerHeightPercentage->setValue(0);
    EdtMarkerHeightAbsolute->setText(Height);
    EdtMarkerHeightDim->setText(Row >= 0 ? Cell(Row, 3) : QString());
  }
  EdtMarkerWidth->setText(Row >= 0 ? Cell(Row, 4) : QString());
  UpdateHeightEdits();
  EndLoad();
  // The edits now show the row as it stands, so Set waits for a real edit.
  BtnMarkerSizeSet->setEnabled(false);
}

void TFrmOptions_Display_Marker::DefMarkerSizeStringGridClick() {
  // Remove is off only for a single row whose cells are all blank. With more rows the loop does
  // not run and Remove is enabled.
  bool OnlyRowBlank = DefMarkerSizeStringGrid->rowCount() == 1;
  for (int Column = 0; OnlyRowBlank && Column < Columns; ++Column) OnlyRowBlank = Cell(0, Column).trimmed().isEmpty();
  BtnMarkerSizeRemove->setEnabled(!OnlyRowBlank);
  ShowSelectedRow();
}

void TFrmOptions_Display_Marker::EdtMarkerSizeChange() {
  // Ignores the signals that come from ShowSelectedRow filling the edits; only a change by the
  // user makes Set available.
  if (!IsLoading()) BtnMarkerSizeSet->setEnabled(true);
}

void TFrmOptions_Display_Marker::RBHeightAbsoluteClick() {
  // Switches the edits over at once, while the grid row keeps its old height until Set.
  UpdateHeightEdits();
  EdtMarkerSizeChange();
}

void TFrmOptions_Display_Marker::RBHeightPercentageClick() {
  UpdateHeightEdits();
  EdtMarkerSizeChange();
}

// No change notice is sent, because a blank row adds nothing to GridText.
void TFrmOptions_Display_Marker::BtnMarkerSizeAddClick() {
  SetRowCount(DefMarkerSizeStringGrid->rowCount() + 1);
  SelectRow(DefMarkerSizeStringGrid->rowCount() - 1);
}

void TFrmOptions_Display_Marker::BtnMarkerSizeRemoveClick() {
  const int Row = std::max(0, SelectedRow());
  const int Rows = DefMarkerSizeStringGrid->rowCount();
  // Copies each following row one place up. Removing row 0 of A, B gives B, B; the last row is
  // then cleared and dropped, and B remains.
  for (int R = Row; R + 1 < Rows; ++R) {
    for (int Column = 0; Column < Columns; ++Column) SetCell(R, Column, Cell(R + 1, Column));
  }
  // When only one row exists it is not dropped, so this clearing is what deletes its entry.
  for (int Column = 0; Column < Columns; ++Column) SetCell(Rows - 1, Column, QString());
  if (Rows > 1) DefMarkerSizeStringGrid->setRowCount(Rows - 1);
  // Shows the entry that moved into this place, or the new last row if the removed one was the
  // last.
  SelectRow(Row);
  NotifyChanged();
}

void TFrmOptions_Display_Marker::BtnMarkerSizeSetClick() {
  const bool Absolute = RBHeightAbsolute->isChecked();
  // The absolute height is checked only when it is the chosen kind, as the spin box can hold
  // nothing but a number. The width is checked in both cases, and no cell has been written yet
  // when the check fails.
  if ((Absolute && !IsNumber(EdtMarkerHeightAbsolute->text())) || !IsNumber(EdtMarkerWidth->text())) {
    MessageDlg("Invalid height and/or width value\r\n\r\nPlease retype the value(s)", TMsgDlgType::mtError, mbOK,
               "Invalid value");
    NotifyChanged();
    return;
  }
  // Without a selection the values go to row 0, which exists once the page has been loaded or
  // cleared.
  const int Row = std::max(0, SelectedRow());
  SetCell(Row, 0, EdtMarkerSignalType->text());
  SetCell(Row, 1, EdtMarkerExpression->text());
  if (Absolute) {
    SetCell(Row, 2, EdtMarkerHeightAbsolute->text());
    SetCell(Row, 3, EdtMarkerHeightDim->text());
  } else {
    // Adds the "%" that ShowSelectedRow and GridText look for: a box value of 40 is stored in the
    // cell as "40%".
    SetCell(Row, 2, QString::number(EdtMarkerHeightPercentage->value()) + "%");
    // A percentage has no dimension of its own, so one left from an absolute height is removed.
    SetCell(Row, 3, QString());
  }
  SetCell(Row, 4, EdtMarkerWidth->text());
  BtnMarkerSizeSet->setEnabled(false);
  // Reads the row back into the edits and enables Remove again if this was the only row and had
  // been blank.
  SelectRow(Row);
  NotifyChanged();
}

void TFrmOptions_Display_Marker::BtnBuildExpressionClick() {
  TFrmRegExprBuilder Builder(OptionsDialog());
  // The dialog starts from the text in the edit, including typing that Set has not yet taken over.
  Builder.SetFilterExpression(EdtMarkerExpression->text().toStdString());
  Builder.SetQuickRuleSetVisible(false);
  Builder.SetLinkedToSignalOptionVisible(false);
  Builder.SetSubjectName("Apply to all signals");
  Builder.setWindowTitle("Edit the rules that define which signallabel is affected");
  // Any result but Accepted leaves the expression as it was and Set in its present state.
  if (OptionsDialog()->ExecDialog(Builder) != QDialog::Accepted) return;
  EdtMarkerExpression->setText(Q(Builder.Expression()));
  // setText does not emit textEdited, so the handler is called directly to enable Set. The new
  // expression reaches the grid only when Set is pressed.
  EdtMarkerSizeChange();
}

}  // namespace quorvel
