// The filter chain editor: the chain's list with its own drag and drop, the settings panel
// with its validation, the edit states and the apply buttons.
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"

#include <QAction>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/DialogPlacement.h"
#include "recording/edf/EDFSignalInfo.h"
#include "recording/filters/FilterFactory.h"
#include "recording/filters/PointFilters.h"
#include "recording/signals/EDFCombiSignal.h"
#include "recording/signals/EDFCombiSignalSource.h"
#include "viewer/display/dialogs/FrmSelectFilterToAdd.h"

namespace quorvel {

namespace {

// The quick-add menu offers the first five filters of the table (LP, HP, NOTCH, ABS, BP).
constexpr int32_t QuickAddCount = 5;

}  // namespace

// ---- TFilterListBox ----

TFilterListBox::TFilterListBox(QWidget* Parent) : QListWidget(Parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

// The flag is set before the base handler runs, so it is ready when a later mouse move leads to
// startDrag; a press on the blank area clears it.
void TFilterListBox::mousePressEvent(QMouseEvent* Event) {
  FDragValid = itemAt(Event->position().toPoint()) != nullptr;
  QListWidget::mousePressEvent(Event);
}

void TFilterListBox::startDrag(Qt::DropActions /*Actions*/) {
  if (!FDragValid) return;
  // Our own drag: Qt's would remove the dragged rows after a move.
  auto* Data = new QMimeData;
  // The payload stays empty and serves as a mark: the drag events test the format, and the row to
  // move is the list's current row, read at the drop.
  Data->setData(MimeType, QByteArray());
  auto* Drag = new QDrag(this);
  Drag->setMimeData(Data);
  Drag->exec(Qt::MoveAction);
}

void TFilterListBox::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasFormat(MimeType))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TFilterListBox::dragMoveEvent(QDragMoveEvent* Event) {
  if (Event->mimeData()->hasFormat(MimeType))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TFilterListBox::dropEvent(QDropEvent* Event) {
  if (!Event->mimeData()->hasFormat(MimeType)) {
    Event->ignore();
    return;
  }
  // Accepted before the row is looked up: a drop on the blank area ends the drag normally but
  // leaves the chain as it is. The base handler is not called, so Qt inserts no rows of its own.
  Event->acceptProposedAction();
  QListWidgetItem* Target = itemAt(Event->position().toPoint());
  if (Target == nullptr || !OnDropAt) return;
  const int32_t Row = row(Target);
  GuardCall("TFrameSampledSignalFilter", "LBSelectedFiltersDragDrop", [&] { OnDropAt(Row); });
}

// ---- TFrameSampledSignalFilter ----

TFrameSampledSignalFilter::TFrameSampledSignalFilter(QWidget* Parent) : QWidget(Parent) {
  setObjectName("FrameSampledSignalFilter");
  const auto MakeButton = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Button = new QPushButton(Caption, Owner);
    Button->setObjectName(Name);
    return Button;
  };
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  PnlLeft = new QWidget(Splitter);
  PnlLeft->setObjectName("PnlLeft");
  PnlRight = new QWidget(Splitter);
  PnlRight->setObjectName("PnlRight");

  GBFilters = new QGroupBox("Filters", PnlLeft);
  GBFilters->setObjectName("GBFilters");
  LBSelectedFilters = new TFilterListBox(GBFilters);
  LBSelectedFilters->setObjectName("LBSelectedFilters");
  PnlLeftBottom = new QWidget(PnlLeft);
  PnlLeftBottom->setObjectName("PnlLeftBottom");
  BtnAddQuick = MakeButton("BtnAddQuick", "Quick add", PnlLeftBottom);
  BtnAdd = MakeButton("BtnAdd", "Add...", PnlLeftBottom);
  BtnRemove = MakeButton("BtnRemove", "Remove", PnlLeftBottom);
  BtnRemoveAll = MakeButton("BtnRemoveAll", "Remove all", PnlLeftBottom);
  Bevel = new QFrame(PnlLeftBottom);
  Bevel->setObjectName("Bevel");
  Bevel->setFrameShape(QFrame::HLine);
  Bevel->setFrameShadow(QFrame::Sunken);
  BtnApply = MakeButton("BtnApply", "Apply", PnlLeftBottom);
  BtnApplyTo = MakeButton("BtnApplyTo", "Apply to...", PnlLeftBottom);
  BtnCancelChanges = MakeButton("BtnCancelChanges", "Cancel changes", PnlLeftBottom);

  GBFilterSettings = new QGroupBox("Filter settings", PnlRight);
  GBFilterSettings->setObjectName("GBFilterSettings");
  auto* Settings = new QGridLayout(GBFilterSettings);
  for (size_t I = 0; I < 4; ++I) {
    const std::string Number = std::to_string(I + 1);
    LblSetting[I] = new QLabel(GBFilterSettings);
    LblSetting[I]->setObjectName(QString::fromStdString("LblSetting" + Number));
    EdtSetting[I] = new QLineEdit(GBFilterSettings);
    EdtSetting[I]->setObjectName(QString::fromStdString("EdtSetting" + Number));
    LblDimension[I] = new QLabel(GBFilterSettings);
    LblDimension[I]->setObjectName(QString::fromStdString("LblDimension" + Number));
    // A field takes two grid rows: I = 0 uses rows 0 and 1, I = 3 uses rows 6 and 7, with the
    // label above the edit and its unit. Row 8 is the first free one, and its stretch pushes the
    // fields to the top.
    const int GridRow = static_cast<int>(I) * 2;
    Settings->addWidget(LblSetting[I], GridRow, 0, 1, 2);
    Settings->addWidget(EdtSetting[I], GridRow + 1, 0);
    Settings->addWidget(LblDimension[I], GridRow + 1, 1);
  }
  Settings->setColumnStretch(0, 1);
  Settings->setRowStretch(8, 1);
  PnlRightBottom = new QWidget(PnlRight);
  PnlRightBottom->setObjectName("PnlRightBottom");
  BtnSet = MakeButton("BtnSet", "Set", PnlRightBottom);
  BtnCancel = MakeButton("BtnCancel", "Cancel", PnlRightBottom);
  pmQuickAdd = new QMenu(this);
  pmQuickAdd->setObjectName("pmQuickAdd");

  auto* FiltersLayout = new QVBoxLayout(GBFilters);
  FiltersLayout->addWidget(LBSelectedFilters);
  auto* LeftBottom = new QGridLayout(PnlLeftBottom);
  LeftBottom->setContentsMargins(0, 0, 0, 0);
  LeftBottom->addWidget(BtnAddQuick, 0, 0);
  LeftBottom->addWidget(BtnAdd, 0, 1);
  LeftBottom->addWidget(BtnRemove, 1, 0);
  LeftBottom->addWidget(BtnRemoveAll, 1, 1);
  LeftBottom->addWidget(Bevel, 2, 0, 1, 2);
  LeftBottom->addWidget(BtnApply, 3, 0);
  LeftBottom->addWidget(BtnApplyTo, 3, 1);
  LeftBottom->addWidget(BtnCancelChanges, 4, 0, 1, 2);
  auto* Left = new QVBoxLayout(PnlLeft);
  Left->setContentsMargins(0, 0, 0, 0);
  Left->addWidget(GBFilters, 1);
  Left->addWidget(PnlLeftBottom);
  auto* RightBottom = new QHBoxLayout(PnlRightBottom);
  RightBottom->setContentsMargins(0, 0, 0, 0);
  RightBottom->addStretch(1);
  RightBottom->addWidget(BtnSet);
  RightBottom->addWidget(BtnCancel);
  auto* Right = new QVBoxLayout(PnlRight);
  Right->setContentsMargins(0, 0, 0, 0);
  Right->addWidget(GBFilterSettings, 1);
  Right->addWidget(PnlRightBottom);
  Splitter->setStretchFactor(1, 1);
  auto* Main = new QHBoxLayout(this);
  Main->setContentsMargins(0, 0, 0, 0);
  Main->addWidget(Splitter);

  const auto Connect = [this](QPushButton* Button, const char* Method, void (TFrameSampledSignalFilter::*Handler)()) {
    connect(Button, &QPushButton::clicked, this,
            Guarded("TFrameSampledSignalFilter", Method, [this, Handler] { (this->*Handler)(); }));
  };
  Connect(BtnAddQuick, "BtnAddQuickClick", &TFrameSampledSignalFilter::BtnAddQuickClick);
  Connect(BtnAdd, "BtnAddClick", &TFrameSampledSignalFilter::BtnAddClick);
  Connect(BtnRemove, "BtnRemoveClick", &TFrameSampledSignalFilter::BtnRemoveClick);
  Connect(BtnRemoveAll, "BtnRemoveAllClick", &TFrameSampledSignalFilter::BtnRemoveAllClick);
  Connect(BtnSet, "BtnSetClick", &TFrameSampledSignalFilter::BtnSetClick);
  Connect(BtnCancel, "BtnCancelClick", &TFrameSampledSignalFilter::BtnCancelClick);
  Connect(BtnApply, "BtnApplyClick", &TFrameSampledSignalFilter::BtnApplyClick);
  Connect(BtnApplyTo, "BtnApplyToClick", &TFrameSampledSignalFilter::BtnApplyToClick);
  Connect(BtnCancelChanges, "BtnCancelChangesClick", &TFrameSampledSignalFilter::BtnCancelChangesClick);
  connect(LBSelectedFilters, &QListWidget::itemSelectionChanged, this,
          Guarded("TFrameSampledSignalFilter", "LBSelectedFiltersClick", [this] {
            // Code that changes the list raises FListUpdating and, where the panel has to follow,
            // calls LBSelectedFiltersClick itself once the list is complete. Without the test the
            // filter would be rebuilt from a half-changed list.
            if (FListUpdating == 0) LBSelectedFiltersClick();
          }));
  LBSelectedFilters->OnDropAt = [this](int32_t Target) { LBSelectedFiltersDragDrop(Target); };
  // Typing (and every load of the fields) opens the values for Set or Cancel.
  for (QLineEdit* Edit : EdtSetting)
    connect(Edit, &QLineEdit::textChanged, this,
            Guarded("TFrameSampledSignalFilter", "EdtSettingChange", [this] { SetEditState(2); }));

  SetShowApplyButtons(true);
  LoadSettings();
  SetEditState(0);
  BuildQuickAddMenu();
  UpdateApplyButtons();
}

// Defined here since the unique_ptr member needs the complete TCustomFilter to delete it, while
// the header only declares that class.
TFrameSampledSignalFilter::~TFrameSampledSignalFilter() = default;

void TFrameSampledSignalFilter::BuildQuickAddMenu() {
  for (int32_t I = 0; I < QuickAddCount; ++I) {
    const std::string Name = FilterShortName(I);
    // The tab puts the description right-aligned in the menu.
    QAction* Item = pmQuickAdd->addAction(QString::fromStdString(Name + " \t(" + FilterDescriptionOfName(Name) + ")"));
    // The tool tip keeps the bare short name for the triggered handler to read back; the visible
    // text also holds the description.
    Item->setToolTip(QString::fromStdString(Name));
    connect(Item, &QAction::triggered, this, Guarded("TFrameSampledSignalFilter", "pmQuickAddClick", [this, Item] {
              AddFilter(Item->toolTip().toStdString());
            }));
  }
}

// ---- The chain ----

void TFrameSampledSignalFilter::SetFilterText(const std::string& Text) {
  // The list is refilled with the click handling held off; the explicit call afterwards finds no
  // current item and drops the filter that was shown. A load does not call OnFiltersChanged,
  // though it does call OnEditStateChange.
  ++FListUpdating;
  LBSelectedFilters->clear();
  std::string Rest = Trim(Text);
  while (!Rest.empty()) {
    std::string Token;
    NextToken(Rest, " ", true, Token);
    // Several blanks in a row separate two filters, not an empty one.
    if (!Token.empty()) LBSelectedFilters->addItem(QString::fromStdString(Token));
  }
  --FListUpdating;
  SetCurrentItem(-1);
  LBSelectedFiltersClick();
  if (LBSelectedFilters->count() > 0) LBSelectedFilters->setEnabled(true);
  SetEditState(0);
  SetChanged(false);
}

// Reads the item texts, not the filter being edited, so typed values count only after Set has
// written them into the item. An empty list gives an empty text.
std::string TFrameSampledSignalFilter::GetFilterText() const {
  std::string Text;
  for (int I = 0; I < LBSelectedFilters->count(); ++I) Text += LBSelectedFilters->item(I)->text().toStdString() + " ";
  return Trim(Text);
}

// The pointer is kept for PrepareFilter, so the signal has to stay alive until it is replaced.
// Null keeps the frequency, dimension and chain that are already loaded.
void TFrameSampledSignalFilter::SetSamplesSignal(TEDFSamplesCombiSignal* Signal) {
  FSamplesSignal = Signal;
  if (Signal == nullptr) return;
  FSampleFrequency = static_cast<double>(Signal->SampleFrequency());
  FDimension = Signal->GetPhysicalDimension();
  SetFilterText(Signal->FilterText());
}

void TFrameSampledSignalFilter::SetShowApplyButtons(bool Value) {
  FShowApplyButtons = Value;
  Bevel->setVisible(Value);
  BtnApply->setVisible(Value);
  BtnApplyTo->setVisible(Value);
  BtnCancelChanges->setVisible(Value);
}

// A button without a handler stays disabled, so setting or clearing one of the three handlers
// recomputes the buttons.
void TFrameSampledSignalFilter::SetOnApply(TNotify Handler) {
  FOnApply = std::move(Handler);
  UpdateApplyButtons();
}

void TFrameSampledSignalFilter::SetOnApplyTo(TNotify Handler) {
  FOnApplyTo = std::move(Handler);
  UpdateApplyButtons();
}

void TFrameSampledSignalFilter::SetOnCancelChanges(TNotify Handler) {
  FOnCancelChanges = std::move(Handler);
  UpdateApplyButtons();
}

// ---- Operations ----

void TFrameSampledSignalFilter::SetCurrentItem(int32_t Row) {
  // Changes the list without loading the filter: callers that want the panel to follow call
  // LBSelectedFiltersClick next.
  ++FListUpdating;
  // A row out of range means none, so RemoveFilter may pass 0 even after it took out the only
  // item.
  if (Row < 0 || Row >= LBSelectedFilters->count()) {
    LBSelectedFilters->clearSelection();
    LBSelectedFilters->setCurrentRow(-1);
  } else {
    LBSelectedFilters->setCurrentRow(Row, QItemSelectionModel::ClearAndSelect);
  }
  --FListUpdating;
}

// Appends the text, lets LBSelectedFiltersClick build a filter from it and ends in state 1. The
// item holds the text as given until Set replaces it.
void TFrameSampledSignalFilter::AddFilter(const std::string& Name) {
  ++FListUpdating;
  LBSelectedFilters->addItem(QString::fromStdString(Name));
  --FListUpdating;
  const int32_t Row = LBSelectedFilters->count() - 1;
  SetCurrentItem(Row);
  LBSelectedFiltersClick();
  // SettingCount includes setting 1, which has no field: a count of 3 means two fields, and the
  // second gets the focus; a count of 2 means one field, which gets it. A text that yields no
  // filter skips this step.
  if (FCurrentFilter != nullptr) {
    PrepareFilter(*FCurrentFilter);
    (FCurrentFilter->SettingCount() > 2 ? EdtSetting[1] : EdtSetting[0])->setFocus();
  }
  // Has to follow the steps above: LBSelectedFiltersClick ends in state 0, and new texts written
  // by LoadSettings raise state 2. In neither state would Cancel take the added item out again.
  SetEditState(1);
  SetCurrentItem(Row);
  FiltersChanged();
}

void TFrameSampledSignalFilter::RemoveFilter(int32_t Index) {
  if (Index < 0 || Index >= LBSelectedFilters->count()) return;
  ++FListUpdating;
  delete LBSelectedFilters->takeItem(Index);
  --FListUpdating;
  // The item above becomes current: removing row 3 selects row 2. Removing row 0 selects the item
  // that moved up into row 0, or none if the list is now empty.
  SetCurrentItem(Index > 0 ? Index - 1 : 0);
  SetEditState(0);
  LBSelectedFiltersClick();
  LoadSettings();
  FiltersChanged();
}

// May be called again with an unchanged state, as changeEvent does; the callback then runs again
// too, after the controls have been updated.
void TFrameSampledSignalFilter::SetEditState(uint8_t State) {
  FEditState = State;
  const bool Enabled = isEnabled();
  if (State == 1 || State == 2) {
    // While a filter waits for Set or Cancel the chain is locked, so FSelectedIndex keeps pointing
    // at the item that BtnSetClick writes to or BtnCancelClick removes.
    for (QWidget* Control :
         {static_cast<QWidget*>(BtnAdd), static_cast<QWidget*>(BtnAddQuick), static_cast<QWidget*>(BtnRemove),
          static_cast<QWidget*>(BtnRemoveAll), static_cast<QWidget*>(LBSelectedFilters)})
      Control->setEnabled(false);
    BtnSet->setEnabled(Enabled);
    BtnCancel->setEnabled(Enabled);
  } else if (State == 0) {
    const bool HasItems = LBSelectedFilters->count() > 0;
    BtnAdd->setEnabled(Enabled);
    BtnAddQuick->setEnabled(Enabled);
    BtnRemove->setEnabled(HasItems && LBSelectedFilters->currentRow() >= 0);
    BtnRemoveAll->setEnabled(HasItems);
    BtnSet->setEnabled(false);
    BtnCancel->setEnabled(false);
    LBSelectedFilters->setEnabled(Enabled);
  }
  UpdateApplyButtons();
  if (OnEditStateChange) OnEditStateChange(this, State);
}

// A child switched off explicitly stays off when its parent is enabled again, so a SetEditState
// that ran while the frame was disabled has to be repeated once it is enabled.
void TFrameSampledSignalFilter::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // The controls that follow the frame's enabled state follow it now.
  if (Event->type() == QEvent::EnabledChange)
    GuardCall("TFrameSampledSignalFilter", "SetEnabled", [this] { SetEditState(FEditState); });
}

void TFrameSampledSignalFilter::SetChanged(bool Value) {
  FChanged = Value;
  UpdateApplyButtons();
}

void TFrameSampledSignalFilter::FiltersChanged() {
  SetChanged(true);
  if (OnFiltersChanged) OnFiltersChanged(this);
}

void TFrameSampledSignalFilter::UpdateApplyButtons() {
  // A filter that waits for Set has not been checked yet: it is not applied to any signal.
  BtnApply->setEnabled(FChanged && FOnApply && FEditState == 0);
  // Apply and Apply to exclude each other: the first needs pending changes, the second none, so
  // changes have to be applied or cancelled before Apply to opens.
  BtnApplyTo->setEnabled(FOnApplyTo && FEditState == 0 && !FChanged);
  // Ignores the edit state, so changes can be dropped while a filter still waits for Set.
  BtnCancelChanges->setEnabled(FChanged && FOnCancelChanges);
}

void TFrameSampledSignalFilter::LoadSettings() {
  const TCustomFilter* Filter = FCurrentFilter.get();
  const int32_t Count = Filter != nullptr ? Filter->SettingCount() : 0;
  for (int32_t I = 1; I <= 4; ++I) {
    const auto Field = static_cast<size_t>(I - 1);
    const bool Shown = Filter != nullptr && I < Count;
    LblSetting[Field]->setVisible(Shown || (I == 1 && Filter == nullptr));
    EdtSetting[Field]->setVisible(Shown);
    LblDimension[Field]->setVisible(Shown);
  }
  if (Filter == nullptr) {
    LblSetting[0]->setText("No filter selected");
    return;
  }
  for (int32_t S = 2; S <= Count && S <= 5; ++S) {
    const auto Field = static_cast<size_t>(S - 2);
    LblSetting[Field]->setText(QString::fromStdString(Filter->SettingName(S)));
    // A text that differs from the old one emits textChanged, which puts the frame in state 2, so
    // callers set the state they want after the load.
    EdtSetting[Field]->setText(
        QString::fromStdString(FormatFloatG(Filter->GetSetting(S), UserDefaultFormatSettings())));
    EdtSetting[Field]->setEnabled(!Filter->IsSettingReadOnly(S));
    LblDimension[Field]->setText(QString::fromStdString(Filter->SettingUnit(S)));
  }
}

void TFrameSampledSignalFilter::PrepareFilter(TCustomFilter& Filter) {
  // AddFilter runs this for a new filter. LBSelectedFiltersClick passes on just the frequency and
  // dimension, so a filter already in the chain keeps the settings from its text.
  Filter.SetSampleFrequency(FSampleFrequency);
  Filter.SetInputSignalPhysicalDimension(FDimension);
  if (dynamic_cast<TEDFFloatLogFilter*>(&Filter) == nullptr || FSamplesSignal == nullptr) return;
  // The coding comes from the first source of the combined signal. With no source, or a
  // prefiltering text that cannot be parsed, the filter keeps its settings.
  const TCustomEDFCombinationSignalSource* Source = FSamplesSignal->GetSource(0);
  if (Source == nullptr) return;
  const TCustomEDFSignalInfo& Header = Source->SignalInfo();
  long double Ymin = 0, A = 0;
  std::string Dimension;
  if (!ParseLogFloatPrefilter(Header.Prefiltering(), Ymin, A, '\0', '.', Dimension)) return;
  if (SameText(Trim(Header.GetPhysicalDimension()), "dBA") && SameText(Trim(Header.Label()), "Sound SPL")) {
    // A sound level in dB becomes a pressure: 20 uPa reference, ln(10) / 20 per dB (the
    // constant as the program has always stored it, two units in the last place above the
    // nearest double of ln(10) / 20).
    Filter.SetSetting(3, 2e-05);
    Filter.SetSetting(4, 0.1151292546497023);
    Filter.SetOutputSignalPhysicalDimension("Pa");
  } else {
    Filter.SetSetting(3, static_cast<double>(Ymin));
    Filter.SetSetting(4, static_cast<double>(A));
    Filter.SetOutputSignalPhysicalDimension(Dimension);
  }
  // The panel was loaded before these settings changed, so it is filled again.
  LoadSettings();
}

// ---- Handlers ----

void TFrameSampledSignalFilter::BtnAddClick() {
  // window() returns the frame itself when it has no parent; the dialog is then created without an
  // owner.
  QWidget* Owner = window() != this ? window() : nullptr;
  TFrmSelectFilterToAdd Dialog(Owner);
  const int Result = ShowModal ? ShowModal(Dialog) : ExecPlacedDialog(Dialog);
  if (Result != QDialog::Accepted) return;
  const std::string Name = Dialog.GetSelectedFilterName();
  if (!Name.empty()) AddFilter(Name);
}

void TFrameSampledSignalFilter::BtnAddQuickClick() { pmQuickAdd->popup(QCursor::pos()); }

void TFrameSampledSignalFilter::BtnRemoveClick() { RemoveFilter(LBSelectedFilters->currentRow()); }

void TFrameSampledSignalFilter::BtnRemoveAllClick() {
  ++FListUpdating;
  LBSelectedFilters->clear();
  --FListUpdating;
  SetCurrentItem(-1);
  LBSelectedFiltersClick();
  LoadSettings();
  SetEditState(0);
  FiltersChanged();
}

void TFrameSampledSignalFilter::BtnSetClick() {
  if (FCurrentFilter == nullptr) return;
  // Stops at the first hidden field, as the shown ones come first. isHidden tests the field's own
  // flag, whereas isVisible would also be false while the window is not shown.
  for (size_t I = 0; I < EdtSetting.size() && !EdtSetting[I]->isHidden(); ++I) {
    const std::string Text = EdtSetting[I]->text().toStdString();
    // "0.5" and "0,5" both read 0.5, whatever the user's decimal separator.
    TFormatSettings Settings;
    DefaultFormatSettingsWithSeparators(DetectDecimalSeparatorFS(Text, UserDefaultFormatSettings(), true), '\0',
                                        Settings);
    double Value = 0;
    if (!TryStrToFloat(Text, Value, Settings)) {
      EdtSetting[I]->setFocus();
      MessageDlg("The value you typed is not a valid number.\r\n\r\nPlease try again.", TMsgDlgType::mtError, mbOK,
                 "Invalid format");
      return;
    }
    FCurrentFilter->SetSetting(static_cast<int32_t>(I) + 2, Value);
  }
  // Runs after all shown fields have been handed over, so the check sees the new values together.
  // 0 means none is invalid; 2 and above is the number of a setting.
  const int32_t Invalid = FCurrentFilter->FirstInvalidSetting();
  if (Invalid == 0) {
    // The filter's own text replaces the item's. FSelectedIndex still names the right item because
    // the list was locked while the values were open.
    if (QListWidgetItem* Item = LBSelectedFilters->item(FSelectedIndex))
      Item->setText(QString::fromStdString(FCurrentFilter->GetFilterString()));
    SetEditState(0);
  } else if (Invalid >= 2) {
    // Setting 2 maps to field index 0 and setting 5 to index 3; a number beyond that has no field
    // to focus, but the message still names it.
    if (Invalid - 2 < static_cast<int32_t>(EdtSetting.size())) EdtSetting[static_cast<size_t>(Invalid - 2)]->setFocus();
    MessageDlg("The value for \"" + FCurrentFilter->SettingName(Invalid) + "\" is invalid\r\n\r\nPlease try again",
               TMsgDlgType::mtError, mbOK, "Invalid filter setting");
    return;
  }
  // Selects the item again without calling LBSelectedFiltersClick, so the filter object that was
  // just set stays in use.
  SetCurrentItem(FSelectedIndex);
  FiltersChanged();
}

void TFrameSampledSignalFilter::BtnCancelClick() {
  // Copied first, since RemoveFilter sets FEditState to 0 and the later test would fail.
  const uint8_t State = FEditState;
  if (State == 1) {
    RemoveFilter(FSelectedIndex);
    // RemoveFilter has moved on to a neighbouring item; a cancelled addition ends with no item
    // current and no filter shown.
    SetCurrentItem(-1);
    LBSelectedFiltersClick();
  }
  if (State == 1 || State == 2) {
    LoadSettings();
    // Must follow LoadSettings, whose new texts would raise state 2 again.
    SetEditState(0);
  }
}

void TFrameSampledSignalFilter::BtnApplyClick() {
  // The handler runs before the flag is cleared: if it throws, the chain still counts as changed.
  // The two methods below keep the same order.
  if (FOnApply) FOnApply(this);
  SetChanged(false);
  SetEditState(0);
}

void TFrameSampledSignalFilter::BtnApplyToClick() {
  if (FOnApplyTo) FOnApplyTo(this);
  SetChanged(false);
  SetEditState(0);
}

void TFrameSampledSignalFilter::BtnCancelChangesClick() {
  // The frame puts nothing back itself; bringing back the earlier chain is left to the handler.
  if (FOnCancelChanges) FOnCancelChanges(this);
  SetChanged(false);
  SetEditState(0);
}

void TFrameSampledSignalFilter::LBSelectedFiltersClick() {
  FCurrentFilter.reset();
  // With several items selected no filter is built and FSelectedIndex keeps its former value. With
  // no current item the row is -1, item() gives null and the panel shows its message.
  if (LBSelectedFilters->selectedItems().size() <= 1) {
    FSelectedIndex = LBSelectedFilters->currentRow();
    if (QListWidgetItem* Item = LBSelectedFilters->item(FSelectedIndex)) {
      try {
        FCurrentFilter = CreateFilterFromString(Item->text().toStdString());
      } catch (const EFilter&) {
        // A text with a word where a number belongs gives no filter, like any other
        // malformed text: the panel says so and the item stays as it is.
        FCurrentFilter.reset();
      }
      if (FCurrentFilter != nullptr) {
        FCurrentFilter->SetSampleFrequency(FSampleFrequency);
        FCurrentFilter->SetInputSignalPhysicalDimension(FDimension);
      }
    }
  }
  LoadSettings();
  SetEditState(0);
}

void TFrameSampledSignalFilter::LBSelectedFiltersDragDrop(int32_t Target) {
  const int32_t Current = LBSelectedFilters->currentRow();
  if (Current < 0 || Target < 0 || Target >= LBSelectedFilters->count()) return;
  ++FListUpdating;
  // The item lands at row Target in both directions. With A B C D, moving A (row 0) to 2 gives B C
  // A D, and moving D (row 3) to 1 gives A D B C.
  QListWidgetItem* Item = LBSelectedFilters->takeItem(Current);
  LBSelectedFilters->insertItem(Target, Item);
  --FListUpdating;
  SetCurrentItem(Target);
  LBSelectedFiltersClick();
  FiltersChanged();
}

}  // namespace quorvel
