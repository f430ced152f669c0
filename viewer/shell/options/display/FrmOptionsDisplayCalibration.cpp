// The page "Display/Calibration (defaults)".
#include "viewer/shell/options/display/FrmOptionsDisplayCalibration.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/display/helpers/DefaultCalibrationValues.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

namespace {

// Edits a single setting, kvDefaultCalibrations, as rows of a four-column table whose cells are
// the page's working copy. LoadControls parses the stored text into a list and fills the cells;
// selecting a row copies it into the edits, and Set copies the edits back. GridText rebuilds a
// list from the cells, and both CollectChanges and ApplyChanges compare its text with the
// canonical form of the stored text. Typed text that was not taken over by Set is therefore no
// part of the result. Set and Remove use cell items without testing them, so LoadControls or
// ClearControls must have built the rows first.
QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// The list of a stored text; entries up to an unreadable one.
void ReadCalibrations(const std::string& Stored, TQVDefaultCalibrationValuesList& List) {
  // Filling the grid and the comparison in CanonicalCalibrationsText both read through here, so
  // they stop at the same entry. Only EConvertError is taken; another exception goes on to the
  // caller.
  try {
    List.SetAsText(Stored);
  } catch (const EConvertError&) {
    // The entries before the unreadable one stay.
  }
}

}  // namespace

// Sends the text through the list and out again by GetAsText, the same last step as GridText, so
// the two results can be compared as plain strings.
std::string CanonicalCalibrationsText(const std::string& Stored) {
  TQVDefaultCalibrationValuesList List;
  ReadCalibrations(Stored, List);
  return List.GetAsText();
}

TFrmOptionsDisplayCalibration::TFrmOptionsDisplayCalibration(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  TSCalibration = new QWidget;
  TSCalibration->setObjectName("TSCalibration");
  TSCalibration->setWindowTitle("Default calibrations");
  SetSheet(TSCalibration);
  // Returns the widget it names, so that creating, naming and assigning fit in one expression.
  const auto Named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  PnlTop = Named(new QWidget(TSCalibration), "PnlTop");
  LblDefAmplitudeTypes = Named(new QLabel("The range a new signal row is drawn with, by the start of its label "
                                          "and its unit:",
                                          PnlTop),
                               "LblDefAmplitudeTypes");
  LblDefAmplitudeTypes->setWordWrap(true);
  auto* Top = new QVBoxLayout(PnlTop);
  Top->setContentsMargins(0, 0, 0, 0);
  Top->addWidget(LblDefAmplitudeTypes);
  PnlCalibrations = Named(new QWidget(TSCalibration), "PnlCalibrations");
  // Starts without rows; they come from SetRowCount, which also gives the cells their items.
  DefCalibStringGrid = Named(new QTableWidget(0, 4, PnlCalibrations), "DefCalibStringGrid");
  // This column order (0 label, 1 minimum, 2 maximum, 3 unit) is repeated by index in
  // LoadControls, GridText and the Edits arrays, so it must change in all of them together.
  DefCalibStringGrid->setHorizontalHeaderLabels(QString("Signaltype\nMin value\nMax value\nDimension").split('\n'));
  DefCalibStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  DefCalibStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells can't be typed into: a new value has to pass the number check in BtnCalibSetClick.
  DefCalibStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DefCalibStringGrid->horizontalHeader()->setStretchLastSection(true);
  DefCalibStringGrid->verticalHeader()->setVisible(false);
  auto* Grid = new QVBoxLayout(PnlCalibrations);
  Grid->setContentsMargins(0, 0, 0, 0);
  Grid->addWidget(DefCalibStringGrid);

  PnlBottom = Named(new QWidget(TSCalibration), "PnlBottom");
  GBSelectedCalibrationDetails =
      Named(new QGroupBox("Selected calibration", PnlBottom), "GBSelectedCalibrationDetails");
  // The labels, edits and buttons are made without a parent; Qt gives them one when their layout
  // is attached to the group box or panel.
  LblSignalType = Named(new QLabel("Signal type:"), "LblSignalType");
  EdtCalibSignalType = Named(new QLineEdit, "EdtCalibSignalType");
  LblPhysicalMin = Named(new QLabel("Minimum:"), "LblPhysicalMin");
  EdtCalibPhysiMin = Named(new QLineEdit, "EdtCalibPhysiMin");
  LblPhysicalMax = Named(new QLabel("Maximum:"), "LblPhysicalMax");
  EdtCalibPhysiMax = Named(new QLineEdit, "EdtCalibPhysiMax");
  LblPhysicalDimension = Named(new QLabel("Dimension:"), "LblPhysicalDimension");
  EdtCalibPhysiDim = Named(new QLineEdit, "EdtCalibPhysiDim");
  auto* Details = new QGridLayout(GBSelectedCalibrationDetails);
  Details->addWidget(LblSignalType, 0, 0);
  Details->addWidget(EdtCalibSignalType, 0, 1);
  Details->addWidget(LblPhysicalDimension, 0, 2);
  Details->addWidget(EdtCalibPhysiDim, 0, 3);
  Details->addWidget(LblPhysicalMin, 1, 0);
  Details->addWidget(EdtCalibPhysiMin, 1, 1);
  Details->addWidget(LblPhysicalMax, 1, 2);
  Details->addWidget(EdtCalibPhysiMax, 1, 3);
  BtnCalibAdd = Named(new QPushButton("Add"), "BtnCalibAdd");
  BtnCalibRemove = Named(new QPushButton("Remove"), "BtnCalibRemove");
  BtnCalibSet = Named(new QPushButton("Set"), "BtnCalibSet");
  auto* Buttons = new QVBoxLayout;
  Buttons->addWidget(BtnCalibAdd);
  Buttons->addWidget(BtnCalibRemove);
  Buttons->addWidget(BtnCalibSet);
  Buttons->addStretch(1);
  auto* Bottom = new QHBoxLayout(PnlBottom);
  Bottom->setContentsMargins(0, 0, 0, 0);
  Bottom->addWidget(GBSelectedCalibrationDetails, 1);
  Bottom->addLayout(Buttons);
  auto* Sheet = new QVBoxLayout(TSCalibration);
  Sheet->addWidget(PnlTop);
  Sheet->addWidget(PnlCalibrations, 1);
  Sheet->addWidget(PnlBottom);

  const auto Click = [this](QPushButton* Button, const char* Name, void (TFrmOptionsDisplayCalibration::*Handler)()) {
    connect(Button, &QPushButton::clicked, this,
            Guarded("TFrmOptionsDisplayCalibration", Name, [this, Handler] { (this->*Handler)(); }));
  };
  Click(BtnCalibAdd, "BtnCalibAddClick", &TFrmOptionsDisplayCalibration::BtnCalibAddClick);
  Click(BtnCalibRemove, "BtnCalibRemoveClick", &TFrmOptionsDisplayCalibration::BtnCalibRemoveClick);
  Click(BtnCalibSet, "BtnCalibSetClick", &TFrmOptionsDisplayCalibration::BtnCalibSetClick);
  // Follows the current cell rather than mouse clicks, so moving by keyboard refreshes the edits
  // too.
  connect(DefCalibStringGrid, &QTableWidget::currentCellChanged, this,
          Guarded("TFrmOptionsDisplayCalibration", "DefCalibStringGridClick", [this] { DefCalibStringGridClick(); }));
  // textEdited fires for the user's typing but not for setText, so ShowSelectedRow can fill the
  // edits without enabling Set.
  for (QLineEdit* Edit : {EdtCalibSignalType, EdtCalibPhysiMin, EdtCalibPhysiMax, EdtCalibPhysiDim})
    connect(Edit, &QLineEdit::textEdited, this,
            Guarded("TFrmOptionsDisplayCalibration", "EdtCalibChange", [this] { EdtCalibChange(); }));
}

void TFrmOptionsDisplayCalibration::InitializePage() {
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSCalibration, "Display/Calibration (defaults)", rdAlways);
  // While the grid has no rows this selects row -1, which blanks the edits and disables Set.
  SelectRow(0);
}

TQuorvelKeyValueIds TFrmOptionsDisplayCalibration::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  Ids.Include(kvDefaultCalibrations);
  return Ids;
}

// Gives -1 when no cell is current. ShowSelectedRow tests for that, and Set and Remove raise it to
// row 0.
int TFrmOptionsDisplayCalibration::SelectedRow() const { return DefCalibStringGrid->currentRow(); }

void TFrmOptionsDisplayCalibration::SelectRow(int Row) {
  // With 3 rows, a request for row 5 becomes 2; with no rows, it becomes -1, which means no
  // selection.
  if (Row >= DefCalibStringGrid->rowCount()) Row = DefCalibStringGrid->rowCount() - 1;
  DefCalibStringGrid->setCurrentCell(Row, 0);
  // Called directly because currentCellChanged stays silent when the current cell is the same as
  // before, as when Remove moves other text into the selected row.
  DefCalibStringGridClick();
}

void TFrmOptionsDisplayCalibration::SetRowCount(int Rows) {
  DefCalibStringGrid->setRowCount(Rows);
  for (int Row = 0; Row < Rows; ++Row) {
    for (int Column = 0; Column < 4; ++Column) {
      // Rows added by setRowCount have null items. Only those gaps are filled, so existing rows
      // keep their text.
      if (DefCalibStringGrid->item(Row, Column) == nullptr)
        DefCalibStringGrid->setItem(Row, Column, new QTableWidgetItem);
    }
  }
}

void TFrmOptionsDisplayCalibration::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  // Goes on for a null Sheet or for this page's own sheet; a load meant for another sheet leaves
  // the grid alone.
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSCalibration)) return;
  BeginLoad();
  TQVDefaultCalibrationValuesList List;
  ReadCalibrations(Settings()->GetValue(kvDefaultCalibrations, Mask, ""), List);
  // Dropping all rows first discards the old items. Otherwise an empty list would leave the former
  // first entry standing in row 0.
  DefCalibStringGrid->setRowCount(0);
  // An empty list still gets one blank row, so that there is a row for Set to fill. GridText skips
  // it.
  SetRowCount(std::max(1, List.Count()));
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TQVDefaultCalibrationValues& Item = List.GetItem(I);
    DefCalibStringGrid->item(I, 0)->setText(Q(Item.Label));
    // Written without a format argument, like the StrToFloatDef calls in GridText that read these
    // cells back; both sides have to use the same number format.
    DefCalibStringGrid->item(I, 1)->setText(Q(FloatToStr(Item.Minimum)));
    DefCalibStringGrid->item(I, 2)->setText(Q(FloatToStr(Item.Maximum)));
    DefCalibStringGrid->item(I, 3)->setText(Q(Item.Unit));
  }
  SelectRow(0);
  EndLoad();
}

void TFrmOptionsDisplayCalibration::ClearControls() {
  BeginLoad();
  // Leaves one fresh blank row, the same state that LoadControls gives for an empty list.
  DefCalibStringGrid->setRowCount(0);
  SetRowCount(1);
  SelectRow(0);
  for (QLineEdit* Edit : {EdtCalibSignalType, EdtCalibPhysiMin, EdtCalibPhysiMax, EdtCalibPhysiDim}) Edit->clear();
  EndLoad();
}

std::string TFrmOptionsDisplayCalibration::GridText() const {
  TQVDefaultCalibrationValuesList List;
  for (int Row = 0; Row < DefCalibStringGrid->rowCount(); ++Row) {
    std::string Cells[4];
    bool Blank = true;
    for (int Column = 0; Column < 4; ++Column) {
      const QTableWidgetItem* Item = DefCalibStringGrid->item(Row, Column);
      Cells[Column] = Item != nullptr ? Item->text().toStdString() : std::string();
      // Stays true only while each cell so far is empty or just spaces.
      Blank = Blank && Trim(Cells[Column]).empty();
    }
    if (Blank) continue;
    // The constructor takes label and unit before the numbers, hence cells 0, 3, 1, 2: a row
    // "EEG", "-100", "100", "uV" becomes ("EEG", "uV", -100, 100). A blank or unreadable number
    // counts as 0.
    List.Add(std::make_unique<TQVDefaultCalibrationValues>(Cells[0], Cells[3],
                                                           static_cast<double>(StrToFloatDef(Trim(Cells[1]), 0)),
                                                           static_cast<double>(StrToFloatDef(Trim(Cells[2]), 0))));
  }
  return List.GetAsText();
}

// Only records the id in ChangedSet; the setting itself is written by ApplyChanges.
void TFrmOptionsDisplayCalibration::CollectChanges() {
  if (Settings() == nullptr) return;
  // Compared with what the list makes of the stored text, so that an untouched page whose
  // stored text is written differently reports nothing.
  if (GridText() != CanonicalCalibrationsText(Settings()->GetValue(kvDefaultCalibrations, ReadMask(), "")))
    ChangedSet().Include(kvDefaultCalibrations);
}

void TFrmOptionsDisplayCalibration::ApplyChanges() {
  if (Settings() == nullptr) return;
  // Taken once, so the text that was compared is exactly the text that is stored. When it equals
  // the canonical stored text, nothing is written to the write layer.
  const std::string Text = GridText();
  if (Text != CanonicalCalibrationsText(Settings()->GetValue(kvDefaultCalibrations, ReadMask(), "")))
    Settings()->SetValue(kvDefaultCalibrations, Text, WriteLayer());
}

void TFrmOptionsDisplayCalibration::ShowSelectedRow() {
  const int Row = SelectedRow();
  // Same order as the grid's columns, so one index serves both the cell and its edit.
  QLineEdit* Edits[4] = {EdtCalibSignalType, EdtCalibPhysiMin, EdtCalibPhysiMax, EdtCalibPhysiDim};
  for (int Column = 0; Column < 4; ++Column) {
    const QTableWidgetItem* Item = Row >= 0 ? DefCalibStringGrid->item(Row, Column) : nullptr;
    Edits[Column]->setText(Item != nullptr ? Item->text() : QString());
  }
  // The edits now equal the row, so there is nothing to take over until the user types.
  BtnCalibSet->setEnabled(false);
}

void TFrmOptionsDisplayCalibration::DefCalibStringGridClick() {
  // Remove is disabled only when a single blank row is left. With two or more rows the loop is
  // skipped and Remove stays enabled, whatever they contain.
  bool OnlyRowBlank = DefCalibStringGrid->rowCount() == 1;
  for (int Column = 0; OnlyRowBlank && Column < 4; ++Column) {
    const QTableWidgetItem* Item = DefCalibStringGrid->item(0, Column);
    OnlyRowBlank = Item == nullptr || Item->text().trimmed().isEmpty();
  }
  BtnCalibRemove->setEnabled(!OnlyRowBlank);
  ShowSelectedRow();
}

void TFrmOptionsDisplayCalibration::EdtCalibChange() { BtnCalibSet->setEnabled(true); }

// Sends no change notice: the new row is blank and GridText leaves it out until Set fills it.
void TFrmOptionsDisplayCalibration::BtnCalibAddClick() {
  SetRowCount(DefCalibStringGrid->rowCount() + 1);
  SelectRow(DefCalibStringGrid->rowCount() - 1);
}

void TFrmOptionsDisplayCalibration::BtnCalibRemoveClick() {
  const int Row = std::max(0, SelectedRow());
  const int Rows = DefCalibStringGrid->rowCount();
  // Moves the texts below the removed row up by one. With rows A, B, C and row 1 removed, row 1
  // takes C, then the last row is cleared and dropped, which leaves A, C.
  for (int R = Row; R + 1 < Rows; ++R) {
    for (int Column = 0; Column < 4; ++Column)
      DefCalibStringGrid->item(R, Column)->setText(DefCalibStringGrid->item(R + 1, Column)->text());
  }
  // Matters when only one row exists: that row is kept, and clearing it is what removes the entry.
  for (int Column = 0; Column < 4; ++Column) DefCalibStringGrid->item(Rows - 1, Column)->setText(QString());
  if (Rows > 1) DefCalibStringGrid->setRowCount(Rows - 1);
  // The same index now holds the following entry; if the last row was removed, SelectRow steps
  // back to the new last one.
  SelectRow(Row);
  NotifyChanged();
}

void TFrmOptionsDisplayCalibration::BtnCalibSetClick() {
  // Both numbers must be readable before any cell is touched, so a refused Set leaves the row as
  // it was and the typed text in the edits.
  if (IsFloatStr(EdtCalibPhysiMin->text().toStdString()) && IsFloatStr(EdtCalibPhysiMax->text().toStdString())) {
    const int Row = std::max(0, SelectedRow());
    QLineEdit* Edits[4] = {EdtCalibSignalType, EdtCalibPhysiMin, EdtCalibPhysiMax, EdtCalibPhysiDim};
    for (int Column = 0; Column < 4; ++Column) DefCalibStringGrid->item(Row, Column)->setText(Edits[Column]->text());
    BtnCalibSet->setEnabled(false);
    // Shows the row again and re-enables Remove if this was the only row and had been blank.
    SelectRow(Row);
  } else {
    MessageDlg("Invalid Physical Minimum and/or Physical Maximum value.\r\n\r\nPlease retype the value(s)",
               TMsgDlgType::mtError, mbOK, "Invalid value");
  }
  NotifyChanged();
}

}  // namespace quorvel
