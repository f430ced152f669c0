// The page "Analysis/Automatic/Position".
#include "viewer/shell/options/analysis/FrmOptionsAnalysisAutomaticPosition.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/analyses/core/position/PositionAnalysisRangeItem.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

namespace {

// Edits a table of devices, each with its value ranges and their annotations, and a list of
// recently used signals. LoadControls reads the table into FDevices, the device list picks one
// entry, and the grid shows a sorted copy of its ranges. A finished cell edit goes back through
// DataSourceRangesDataChange, which writes all rows into the device and rebuilds the grid from it.
// FFillingRanges mutes the change handler while code alters the rows, and FEditPending holds an
// edit back until the cell's editor has closed. CollectChanges and ApplyChanges then compare and
// save FDevices, not the grid.
QString PositionQ(const std::string& Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The cells' editors: whole numbers of 32 bits for the bounds, at most 50 characters for the
// annotation. An emptied cell holds no value.
class TRangeCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override {
    auto* Edit = new QLineEdit(Parent);
    if (Index.column() == TFrmOptionsAnalysisAutomaticPosition::rcAnnotation) {
      Edit->setMaxLength(TFrmOptionsAnalysisAutomaticPosition::AnnotationMaxLength);
    } else {
      Edit->setValidator(
          new QIntValidator(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), Edit));
    }
    return Edit;
  }
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    static_cast<QLineEdit*>(Editor)->setText(Index.data(Qt::EditRole).toString());
  }
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
    const QString Text = static_cast<QLineEdit*>(Editor)->text();
    if (Index.column() == TFrmOptionsAnalysisAutomaticPosition::rcAnnotation) {
      // An emptied annotation becomes an invalid variant, the same state as a cell of a newly
      // inserted row.
      Model->setData(Index, Text.isEmpty() ? QVariant() : QVariant(Text), Qt::EditRole);
      return;
    }
    // Text that is no number, such as an empty one, clears the cell instead of storing 0, so the
    // row counts as unfinished rather than getting a bound nobody typed.
    bool Ok = false;
    const int Value = Text.toInt(&Ok);
    Model->setData(Index, Ok ? QVariant(Value) : QVariant(), Qt::EditRole);
  }
};

// The ranges grid, telling when an editor has closed: a finished edit rebuilds the rows, which
// must not happen while the view still holds the cell's editor.
class TRangesGrid : public QTableView {
 public:
  using QTableView::QTableView;
  std::function<void()> OnEditorClosed;
  // Whether a cell's editor is open.
  bool Editing() const { return state() == QAbstractItemView::EditingState; }

 protected:
  // The base class goes first because the hint may make it open the editor of another cell. The
  // view is then editing again, and ApplyPendingEdit leaves the change pending until that editor
  // closes too.
  void closeEditor(QWidget* Editor, QAbstractItemDelegate::EndEditHint Hint) override {
    QTableView::closeEditor(Editor, Hint);
    if (OnEditorClosed) OnEditorClosed();
  }
};

}  // namespace

TFrmOptionsAnalysisAutomaticPosition::TFrmOptionsAnalysisAutomaticPosition(TFrmOptions& Dialog)
    : TFrmOptionsFramework(Dialog) {
  // Made without a parent: the dialog takes the sheet over when InitializePage registers it. The
  // widgets below are its descendants and go with it.
  TSAutomaticPostionAnalysis = new QWidget;
  TSAutomaticPostionAnalysis->setObjectName("TSAutomaticPostionAnalysis");
  TSAutomaticPostionAnalysis->setWindowTitle("Automatic body position analysis");
  SetSheet(TSAutomaticPostionAnalysis);
  // Returns the widget in its own type, so that naming it fits inside the assignment to the
  // member.
  const auto Named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  GBDefaultAnalysisParameters =
      Named(new QGroupBox("Default analysis parameters", TSAutomaticPostionAnalysis), "GBDefaultAnalysisParameters");
  PnlAnalysisParameters = Named(new QWidget(GBDefaultAnalysisParameters), "PnlAnalysisParameters");

  GBDevices = Named(new QGroupBox("Devices", PnlAnalysisParameters), "GBDevices");
  LBDevices = Named(new QListWidget(GBDevices), "LBDevices");
  PnlDevicesBottom = Named(new QWidget(GBDevices), "PnlDevicesBottom");
  BtnAddDevice = Named(new QPushButton("Add...", PnlDevicesBottom), "BtnAddDevice");
  BtnRemoveDevice = Named(new QPushButton("Remove", PnlDevicesBottom), "BtnRemoveDevice");
  BtnRemoveDevice->setVisible(false);
  auto* DeviceButtons = new QHBoxLayout(PnlDevicesBottom);
  DeviceButtons->setContentsMargins(0, 0, 0, 0);
  DeviceButtons->addWidget(BtnAddDevice);
  DeviceButtons->addWidget(BtnRemoveDevice);
  DeviceButtons->addStretch(1);
  auto* DevicesLayout = new QVBoxLayout(GBDevices);
  DevicesLayout->addWidget(LBDevices, 1);
  DevicesLayout->addWidget(PnlDevicesBottom);

  GBRanges = Named(new QGroupBox("Ranges", PnlAnalysisParameters), "GBRanges");
  // The columns follow the order in which FillRanges appends the values of a row: lower bound,
  // upper bound, annotation. The page owns the model, while the grid showing it belongs to the
  // sheet.
  CDSRanges = Named(new QStandardItemModel(0, 3, this), "CDSRanges");
  CDSRanges->setHorizontalHeaderLabels({"Minimum", "Maximum", "Position"});
  // The local pointer keeps the derived type, which is needed below to set OnEditorClosed.
  auto* Grid = Named(new TRangesGrid(GBRanges), "DBGridRanges");
  DBGridRanges = Grid;
  DBGridRanges->setModel(CDSRanges);
  DBGridRanges->setItemDelegate(new TRangeCellDelegate(DBGridRanges));
  DBGridRanges->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGridRanges->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
  DBGridRanges->verticalHeader()->setVisible(false);
  // The annotation column takes the grid's width beyond the two bounds.
  DBGridRanges->horizontalHeader()->setStretchLastSection(true);
  PnlRangesBottom = Named(new QWidget(GBRanges), "PnlRangesBottom");
  DBNavigatorRanges = Named(new QToolBar(PnlRangesBottom), "DBNavigatorRanges");
  ActInsertRange = Named(DBNavigatorRanges->addAction("Insert"), "ActInsertRange");
  ActInsertRange->setToolTip("Insert a range");
  ActDeleteRange = Named(DBNavigatorRanges->addAction("Delete"), "ActDeleteRange");
  ActDeleteRange->setToolTip("Delete the current range");
  auto* Navigator = new QHBoxLayout(PnlRangesBottom);
  Navigator->setContentsMargins(0, 0, 0, 0);
  Navigator->addWidget(DBNavigatorRanges);
  Navigator->addStretch(1);
  auto* RangesLayout = new QVBoxLayout(GBRanges);
  RangesLayout->addWidget(DBGridRanges, 1);
  RangesLayout->addWidget(PnlRangesBottom);

  auto* Parameters = new QHBoxLayout(PnlAnalysisParameters);
  Parameters->setContentsMargins(0, 0, 0, 0);
  Parameters->addWidget(GBDevices, 1);
  Parameters->addWidget(GBRanges, 2);
  (new QVBoxLayout(GBDefaultAnalysisParameters))->addWidget(PnlAnalysisParameters);

  GBRecentlyUsedSignals =
      Named(new QGroupBox("Recently used signals", TSAutomaticPostionAnalysis), "GBRecentlyUsedSignals");
  PnlRecentlyUsedSignalsClient = Named(new QWidget(GBRecentlyUsedSignals), "PnlRecentlyUsedSignalsClient");
  PnlRecentlyUsedSignalsBottom = Named(new QWidget(GBRecentlyUsedSignals), "PnlRecentlyUsedSignalsBottom");
  TRecentSignalsWidgets Position =
      MakeRecentSignalsWidgets("LblPosition", "Body position:", "LBPosition", "BtnRemoveRecent");
  LblPosition = Position.Label;
  LBPosition = Position.List;
  BtnRemoveRecent = Position.Remove;
  auto* Client = new QHBoxLayout(PnlRecentlyUsedSignalsClient);
  Client->setContentsMargins(0, 0, 0, 0);
  Client->addWidget(Position.Column);
  auto* Recent = new QVBoxLayout(GBRecentlyUsedSignals);
  Recent->addWidget(PnlRecentlyUsedSignalsClient, 1);
  Recent->addWidget(PnlRecentlyUsedSignalsBottom);

  auto* Sheet = new QVBoxLayout(TSAutomaticPostionAnalysis);
  Sheet->addWidget(GBDefaultAnalysisParameters, 2);
  Sheet->addWidget(GBRecentlyUsedSignals, 1);

  const char* Sender = "TFrmOptionsAnalysisAutomaticPosition";
  connect(BtnAddDevice, &QPushButton::clicked, this,
          Guarded(Sender, "BtnAddDeviceClick", [this] { BtnAddDeviceClick(); }));
  // This signal comes for changes made by code as well, which is why FillDevices blocks it while
  // it rebuilds the list.
  connect(LBDevices, &QListWidget::currentRowChanged, this,
          Guarded(Sender, "LBDevicesClick", [this] { LBDevicesClick(); }));
  connect(CDSRanges, &QStandardItemModel::itemChanged, this,
          Guarded(Sender, "DataSourceRangesDataChange", [this] { RangesCellChanged(); }));
  // After the view has finished with the closed editor (it may move on to another cell first).
  Grid->OnEditorClosed = [this, Sender] {
    // The zero timer runs once control is back in the event loop. With the page as its context,
    // the call is dropped if the page is destroyed first.
    if (FEditPending)
      QTimer::singleShot(0, this, Guarded(Sender, "DataSourceRangesDataChange", [this] { ApplyPendingEdit(); }));
  };
  connect(ActInsertRange, &QAction::triggered, this,
          Guarded(Sender, "DBNavigatorRangesClick", [this] { InsertRange(); }));
  connect(ActDeleteRange, &QAction::triggered, this,
          Guarded(Sender, "DBNavigatorRangesClick", [this] { DeleteRange(); }));
}

TFrmOptionsAnalysisAutomaticPosition::~TFrmOptionsAnalysisAutomaticPosition() = default;

// Both helper objects must exist before the base class subscribes the page to the dialog's events:
// SetSettings hands the storage only to those that are there.
void TFrmOptionsAnalysisAutomaticPosition::InitializePage() {
  FDevices = std::make_unique<TPositionAnalysisRangeItemStorage>();
  FRecent = std::make_unique<TRecentSignalsList>(*this, kvMRUAutomaticPositionAnalysisSignal, LblPosition, LBPosition,
                                                 BtnRemoveRecent);
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSAutomaticPostionAnalysis, "Analysis/Automatic/Position", 0);
}

// The page leaves the dialog's events before the table goes. Afterwards the methods that need
// FDevices return early or treat it as holding no devices.
void TFrmOptionsAnalysisAutomaticPosition::FinalizePage() {
  TFrmOptionsFramework::FinalizePage();
  FDevices.reset();
}

// The table and the recent signals are bound before the base class takes the settings, so whatever
// that call sets off already finds them on the new storage.
void TFrmOptionsAnalysisAutomaticPosition::SetSettings(TQuorvelSettingsINIStorage* NewSettings) {
  if (FDevices != nullptr) FDevices->SetStorage(NewSettings);
  if (FRecent != nullptr) FRecent->Bind(NewSettings);
  TFrmOptionsFramework::SetSettings(NewSettings);
}

TQuorvelKeyValueIds TFrmOptionsAnalysisAutomaticPosition::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  Ids.Include(kvAutomaticPositionAnalysisDevices);
  Ids.Include(kvMRUAutomaticPositionAnalysisSignal);
  return Ids;
}

// A row can be current without being selected; that counts as no device. The empty text stands for
// none, which works because BtnAddDeviceClick refuses blank names.
std::string TFrmOptionsAnalysisAutomaticPosition::SelectedDevice() const {
  const QListWidgetItem* Item = LBDevices->currentItem();
  return Item == nullptr || !Item->isSelected() ? std::string() : Item->text().toStdString();
}

// Selects the device named Selected, or the first one when the name is empty or not found; an
// empty table leaves no current row. As the list's signals are blocked throughout, the caller has
// to run LBDevicesClick afterwards to bring the grid in line.
void TFrmOptionsAnalysisAutomaticPosition::FillDevices(const std::string& Selected) {
  LBDevices->blockSignals(true);
  LBDevices->clear();
  int Current = -1;
  if (FDevices != nullptr) {
    for (int32_t I = 0; I < FDevices->Count(); ++I) {
      LBDevices->addItem(PositionQ(FDevices->GetItem(I).Name()));
      if (Current < 0 && !Selected.empty() && SameText(FDevices->GetItem(I).Name(), Selected)) Current = I;
    }
  }
  if (Current < 0 && LBDevices->count() > 0) Current = 0;
  if (Current >= 0) LBDevices->setCurrentRow(Current);
  LBDevices->blockSignals(false);
}

void TFrmOptionsAnalysisAutomaticPosition::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  if (Settings() == nullptr || FDevices == nullptr || (Sheet != nullptr && Sheet != TSAutomaticPostionAnalysis)) return;
  BeginLoad();
  // Remembers that only part of the stored table came in; TableModified uses this to keep the
  // partial table from replacing the stored one.
  FLoadIncomplete = !FDevices->Load(Mask);
  // A fresh load discards earlier edits, so the table counts as untouched again.
  FTableEdited = false;
  FillDevices("");
  LBDevicesClick();
  if (FRecent != nullptr) FRecent->Load(IsAdminMode());
  EndLoad();
  // Comes after EndLoad because NotifyChanged does nothing while the load count is above zero.
  NotifyChanged();
  // Said once: the page reloads on every change of mode.
  if (FLoadIncomplete && !FLoadWarned) {
    // Set before the box opens, so that a reload arriving while it is shown does not bring up a
    // second one.
    FLoadWarned = true;
    MessageDlg(
        "The stored body position devices could not all be read; only those before the first unreadable one are "
        "shown.\r\nThe stored table is kept unless you change it.",
        TMsgDlgType::mtWarning, mbOK, "Body position devices");
  }
}

// Empties only what is shown; FDevices keeps its content. Both guards keep the handlers from
// taking the emptied controls for an edit by the user.
void TFrmOptionsAnalysisAutomaticPosition::ClearControls() {
  LBDevices->blockSignals(true);
  LBDevices->clear();
  LBDevices->blockSignals(false);
  FFillingRanges = true;
  CDSRanges->removeRows(0, CDSRanges->rowCount());
  FFillingRanges = false;
  LBPosition->clear();
}

// Rebuilds the grid from the selected device. Unfinished rows exist only in the grid, so a rebuild
// drops them.
void TFrmOptionsAnalysisAutomaticPosition::FillRanges() {
  FFillingRanges = true;
  CDSRanges->removeRows(0, CDSRanges->rowCount());
  const int32_t Index = FDevices == nullptr ? -1 : FDevices->IndexOf(SelectedDevice());
  if (Index >= 0) {
    // The grid is ordered by RangeMin whatever the stored order.
    const TPositionAnalysisRangeItemList& Device = FDevices->GetItem(Index);
    // Pointers are sorted instead of the items, which leaves the device's own order alone; they
    // hold because the device does not change during the fill. The stable sort keeps ranges with
    // equal lower bounds in their stored order.
    std::vector<const TPositionAnalysisRangeItem*> Ranges;
    for (int32_t I = 0; I < Device.Count(); ++I) Ranges.push_back(&Device.GetItem(I));
    std::stable_sort(Ranges.begin(), Ranges.end(),
                     [](const TPositionAnalysisRangeItem* A, const TPositionAnalysisRangeItem* B) {
                       return A->DigiMin < B->DigiMin;
                     });
    for (const TPositionAnalysisRangeItem* RangePtr : Ranges) {
      const TPositionAnalysisRangeItem& Range = *RangePtr;
      QList<QStandardItem*> Row;
      for (const QVariant& Value :
           {QVariant(Range.DigiMin), QVariant(Range.DigiMax), QVariant(PositionQ(Range.Annotation))}) {
        auto* Item = new QStandardItem;
        // The bounds are stored as integers, not as text, so a lower bound can later be matched by
        // value when the edited row is looked up again.
        Item->setData(Value, Qt::EditRole);
        Row.append(Item);
      }
      CDSRanges->appendRow(Row);
    }
    if (CDSRanges->rowCount() > 0) DBGridRanges->setCurrentIndex(CDSRanges->index(0, rcRangeMin));
  }
  FFillingRanges = false;
}

// Runs when the selection changes and is called directly after FillDevices. Without a device the
// grid and its toolbar are disabled, since a range would have nowhere to go.
void TFrmOptionsAnalysisAutomaticPosition::LBDevicesClick() {
  FillRanges();
  const bool HasDevice = !SelectedDevice().empty();
  DBGridRanges->setEnabled(HasDevice);
  DBNavigatorRanges->setEnabled(HasDevice);
  if (FRecent != nullptr) FRecent->UpdateButton(IsAdminMode());
}

// A row is complete when all three cells hold text. A bound of 0 reads as "0" and counts as
// filled, while 0, 49 and an empty annotation make an unfinished row.
bool TFrmOptionsAnalysisAutomaticPosition::IsIncompleteRow(int Row) const {
  for (int Column = rcRangeMin; Column <= rcAnnotation; ++Column) {
    const QVariant Value = CDSRanges->index(Row, Column).data(Qt::EditRole);
    if (!Value.isValid() || Value.toString().isEmpty()) return true;
  }
  return false;
}

bool TFrmOptionsAnalysisAutomaticPosition::HasIncompleteRow() const {
  for (int Row = 0; Row < CDSRanges->rowCount(); ++Row) {
    if (IsIncompleteRow(Row)) return true;
  }
  return false;
}

// Joins the finished rows into the text form the device reads, ordered by lower bound. Rows 50,
// 90, Left and 0, 49, Back give "(0,49,Back)(50,90,Left)".
std::string TFrmOptionsAnalysisAutomaticPosition::RangesText() const {
  struct TRow {
    int RangeMin;
    std::string Text;
  };
  std::vector<TRow> Rows;
  for (int Row = 0; Row < CDSRanges->rowCount(); ++Row) {
    if (IsIncompleteRow(Row)) continue;
    const int Min = CDSRanges->index(Row, rcRangeMin).data(Qt::EditRole).toInt();
    const int Max = CDSRanges->index(Row, rcRangeMax).data(Qt::EditRole).toInt();
    const std::string Annotation = CDSRanges->index(Row, rcAnnotation).data(Qt::EditRole).toString().toStdString();
    Rows.push_back({Min, Format("(%d,%d,%s)", {Min, Max, Annotation})});
  }
  std::stable_sort(Rows.begin(), Rows.end(), [](const TRow& A, const TRow& B) { return A.RangeMin < B.RangeMin; });
  std::string Text;
  for (const TRow& Row : Rows) Text += Row.Text;
  return Text;
}

// Receives every cell change of the model. Changes made while code fills the rows are ignored;
// those from an open editor are only noted in FEditPending.
void TFrmOptionsAnalysisAutomaticPosition::RangesCellChanged() {
  if (FFillingRanges) return;
  // A cell's editor commits its text while the view still holds it: the rows are rebuilt once
  // the editor has closed.
  if (static_cast<TRangesGrid*>(DBGridRanges)->Editing()) {
    FEditPending = true;
    return;
  }
  DataSourceRangesDataChange();
}

// Called by the timer, and also before changes are collected or the page is validated, so that an
// edit still waiting for the timer is not missed. Whichever call comes first clears the flag and
// the later one does nothing.
void TFrmOptionsAnalysisAutomaticPosition::ApplyPendingEdit() {
  if (FEditPending && !static_cast<TRangesGrid*>(DBGridRanges)->Editing()) DataSourceRangesDataChange();
}

// Takes the whole grid over into the selected device, or nothing at all. While any row is
// unfinished the device keeps its old ranges; nothing is lost by that, because completing the last
// cell brings the call again and all rows are read anew.
void TFrmOptionsAnalysisAutomaticPosition::DataSourceRangesDataChange() {
  FEditPending = false;
  if (FFillingRanges || FDevices == nullptr || HasIncompleteRow()) return;
  const int32_t Index = FDevices->IndexOf(SelectedDevice());
  if (Index < 0) return;
  TPositionAnalysisRangeItemList& Device = FDevices->GetItem(Index);
  // Kept to restore the device when the new text is refused.
  const std::string Before = Device.GetAsText();
  const int CurrentRow = DBGridRanges->currentIndex().row();
  const int CurrentColumn = std::max(DBGridRanges->currentIndex().column(), 0);
  // The row is remembered by its lower bound because its number may change: with rows starting at
  // 0 and 50, raising the 0 to 100 moves the edited row from first to second. Without a current
  // row the value is invalid and the search below is skipped.
  const QVariant CurrentMin = CDSRanges->index(CurrentRow, rcRangeMin).data(Qt::EditRole);
  std::string Error;
  try {
    // Each row alone first, so that an annotation holding brackets or commas cannot make
    // bands of its own in the joined text.
    for (int Row = 0; Row < CDSRanges->rowCount(); ++Row) {
      // A throwaway item: it is parsed only so that a bad row raises before the device is touched.
      TPositionAnalysisRangeItem Range;
      Range.SetAsText(
          Format("(%d,%d,%s)", {CDSRanges->index(Row, rcRangeMin).data(Qt::EditRole).toInt(),
                                CDSRanges->index(Row, rcRangeMax).data(Qt::EditRole).toInt(),
                                CDSRanges->index(Row, rcAnnotation).data(Qt::EditRole).toString().toStdString()}));
    }
    Device.SetAsText(RangesText());
    // Reached only when the device accepted the text, so a refused edit does not mark the table as
    // edited.
    FTableEdited = true;
  } catch (const std::exception& E) {
    Error = E.what();
    Device.SetAsText(Before);
  }
  // The grid shows the device's ranges, in RangeMin order; the edited row stays current.
  FillRanges();
  if (Error.empty() && CurrentMin.isValid()) {
    for (int Row = 0; Row < CDSRanges->rowCount(); ++Row) {
      // With equal lower bounds the first match becomes current.
      if (CDSRanges->index(Row, rcRangeMin).data(Qt::EditRole) == CurrentMin) {
        DBGridRanges->setCurrentIndex(CDSRanges->index(Row, CurrentColumn));
        break;
      }
    }
  }
  NotifyChanged();
  // Shown last, when the device, the grid and the dialog's state agree again, since the box may
  // let other events run.
  if (!Error.empty()) MessageDlg(ErrorBoxText(Error), TMsgDlgType::mtError, mbOK, "");
}

// Appends an empty row and opens its first cell. The device learns of the range only when all
// three cells are filled; the rebuild then moves the row to its sorted place.
void TFrmOptionsAnalysisAutomaticPosition::InsertRange() {
  if (SelectedDevice().empty()) return;
  QList<QStandardItem*> Row;
  for (int Column = rcRangeMin; Column <= rcAnnotation; ++Column) Row.append(new QStandardItem);
  FFillingRanges = true;
  CDSRanges->appendRow(Row);
  FFillingRanges = false;
  const QModelIndex First = CDSRanges->index(CDSRanges->rowCount() - 1, rcRangeMin);
  DBGridRanges->setCurrentIndex(First);
  DBGridRanges->edit(First);
  NotifyChanged();
}

// Works on unfinished rows as well, which is how the user gets rid of one that blocks the page.
void TFrmOptionsAnalysisAutomaticPosition::DeleteRange() {
  const int Row = DBGridRanges->currentIndex().row();
  if (Row < 0 || SelectedDevice().empty()) return;
  FFillingRanges = true;
  CDSRanges->removeRow(Row);
  FFillingRanges = false;
  DataSourceRangesDataChange();
  // Repeated because DataSourceRangesDataChange returns without notifying when another unfinished
  // row remains.
  NotifyChanged();
}

void TFrmOptionsAnalysisAutomaticPosition::BtnAddDeviceClick() {
  if (FDevices == nullptr) return;
  std::string Name;
  if (!Prompter().InputQuery("Add device", "Device name", Name)) return;
  // Trimmed before the test, so a name differing from an existing one only by outer blanks is
  // refused as a duplicate.
  Name = Trim(Name);
  if (Name.empty() || FDevices->IndexOf(Name) >= 0) {
    MessageDlg("Please enter a non-empty, non-existing devicename.", TMsgDlgType::mtError, mbOK, "Invalid device name");
    return;
  }
  FDevices->Add(Name);  // raises on a name that would break the settings file
  FTableEdited = true;
  // Selects the new device; its grid then comes from the direct call to LBDevicesClick.
  FillDevices(Name);
  LBDevicesClick();
  NotifyChanged();
}

// After an incomplete load the table differs from the stored one without any edit. If only two of
// five devices could be read, those two must not overwrite the rest, so the table counts as
// modified only once the user has changed it. FDevices must not be null here; both callers check
// it.
bool TFrmOptionsAnalysisAutomaticPosition::TableModified() const {
  return (FTableEdited || !FLoadIncomplete) && FDevices->IsModified(ReadMask());
}

void TFrmOptionsAnalysisAutomaticPosition::CollectChanges() {
  if (Settings() == nullptr || FDevices == nullptr) return;
  // Must precede the comparison, which looks at FDevices and would not see an edit still held in
  // the grid.
  ApplyPendingEdit();
  if (TableModified()) ChangedSet().Include(kvAutomaticPositionAnalysisDevices);
  if (!IsAdminMode() && FRecent != nullptr && FRecent->Changed())
    ChangedSet().Include(kvMRUAutomaticPositionAnalysisSignal);
}

void TFrmOptionsAnalysisAutomaticPosition::ApplyChanges() {
  if (Settings() == nullptr || FDevices == nullptr) return;
  // Compared through the layer written and those below it, so that an unchanged table read
  // from the program layer is not copied into the user layer.
  if (TableModified()) FDevices->Save(WriteLayer());
  // The recent signals are written in user mode only, matching the condition under which
  // CollectChanges marks them.
  if (!IsAdminMode() && FRecent != nullptr) FRecent->Apply();
}

void TFrmOptionsAnalysisAutomaticPosition::UpdateEditRights() {
  if (FRecent != nullptr) FRecent->UpdateButton(IsAdminMode());
}

void TFrmOptionsAnalysisAutomaticPosition::PageResize() {
  // The annotation column fills what the two bounds leave of the grid.
  if (CDSRanges->columnCount() == 3) DBGridRanges->horizontalHeader()->setStretchLastSection(true);
}

// Only unfinished rows make the page invalid, because a complete row with refused values has
// already been rolled back by DataSourceRangesDataChange. The pending edit is applied first, so a
// row whose last cell was just filled passes.
QWidget* TFrmOptionsAnalysisAutomaticPosition::FindInvalidSheet() {
  ApplyPendingEdit();
  if (!HasIncompleteRow()) return nullptr;
  Errors()->Add("Complete or delete the unfinished range");
  OptionsDialog()->ShowSheet(TSAutomaticPostionAnalysis);
  DBGridRanges->setFocus();
  return TSAutomaticPostionAnalysis;
}

}  // namespace quorvel
