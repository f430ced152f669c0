// The signal chooser: the tree of offered signals, the list of chosen ones and the buttons' rules.
#include "viewer/analyses/dialogs/FrmSelectSignalToAnalyse.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/CombinationDefinition.h"
#include "recording/signals/EDFCombiSignal.h"

namespace quorvel {

namespace {

// Reads the bytes as UTF-8 and passes the length, so the text need not end at a null character.
QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

template <class T>
T* Named(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

}  // namespace

// Builds the controls, connects them and only then calls FormCreate, which sizes the panels, fills
// the tree and sets the buttons, and so needs them all to exist.
TFrmSelectSignalToAnalyse::TFrmSelectSignalToAnalyse(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSelectSignalToAnalyse");
  setWindowTitle("Select signal");
  SplitterVertical = Named(new QSplitter(Qt::Horizontal, this), "SplitterVertical");
  PnlAvailableSignals = Named(new QWidget(SplitterVertical), "PnlAvailableSignals");
  PnlSelectedSignals = Named(new QWidget(SplitterVertical), "PnlSelectedSignals");
  PnlAvailableSignals->setMinimumWidth(260);
  PnlSelectedSignals->setMinimumWidth(260);
  SplitterVertical->addWidget(PnlAvailableSignals);
  SplitterVertical->addWidget(PnlSelectedSignals);
  // Keeps the user from dragging a panel down to nothing; each stays at least 260 pixels wide.
  SplitterVertical->setChildrenCollapsible(false);
  GBAvailableSignals = Named(new QGroupBox("Available signals", PnlAvailableSignals), "GBAvailableSignals");
  TVAvailableSignals = Named(new QTreeWidget(GBAvailableSignals), "TVAvailableSignals");
  TVAvailableSignals->setHeaderHidden(true);
  TVAvailableSignals->setSelectionMode(QAbstractItemView::ExtendedSelection);
  PnlBtnAdd = Named(new QWidget(PnlAvailableSignals), "PnlBtnAdd");
  BtnAdd = Named(new QPushButton("Add >>", PnlBtnAdd), "BtnAdd");
  GBSelectedSignals = Named(new QGroupBox("Selected signals", PnlSelectedSignals), "GBSelectedSignals");
  LBSelectedSignals = Named(new QListWidget(GBSelectedSignals), "LBSelectedSignals");
  LBSelectedSignals->setSelectionMode(QAbstractItemView::ExtendedSelection);
  PnlBtnRemove = Named(new QWidget(PnlSelectedSignals), "PnlBtnRemove");
  BtnRemove = Named(new QPushButton("Remove", PnlBtnRemove), "BtnRemove");
  PnlBottom = Named(new QWidget(this), "PnlBottom");
  BtnOk = Named(new QPushButton("OK", PnlBottom), "BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = Named(new QPushButton("Cancel", PnlBottom), "BtnCancel");

  (new QVBoxLayout(GBAvailableSignals))->addWidget(TVAvailableSignals);
  auto* AddRow = new QHBoxLayout(PnlBtnAdd);
  AddRow->addStretch(1);
  AddRow->addWidget(BtnAdd);
  auto* Available = new QVBoxLayout(PnlAvailableSignals);
  Available->addWidget(GBAvailableSignals, 1);
  Available->addWidget(PnlBtnAdd);
  (new QVBoxLayout(GBSelectedSignals))->addWidget(LBSelectedSignals);
  // The remove button centred in its panel.
  auto* RemoveRow = new QHBoxLayout(PnlBtnRemove);
  RemoveRow->addStretch(1);
  RemoveRow->addWidget(BtnRemove);
  RemoveRow->addStretch(1);
  auto* Selected = new QVBoxLayout(PnlSelectedSignals);
  Selected->addWidget(GBSelectedSignals, 1);
  Selected->addWidget(PnlBtnRemove);
  // OK ends 10 pixels left of the bottom panel's middle, Cancel starts 10 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  auto* Left = new QHBoxLayout;
  Left->addStretch(1);
  Left->addWidget(BtnOk);
  auto* Right = new QHBoxLayout;
  Right->addWidget(BtnCancel);
  Right->addStretch(1);
  Buttons->addLayout(Left, 1);
  Buttons->addSpacing(20);
  Buttons->addLayout(Right, 1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(SplitterVertical, 1);
  Main->addWidget(PnlBottom);
  resize(560, 420);

  connect(BtnAdd, &QPushButton::clicked, this,
          Guarded("TFrmSelectSignalToAnalyse", "BtnAddClick", [this] { BtnAddClick(); }));
  connect(BtnRemove, &QPushButton::clicked, this,
          Guarded("TFrmSelectSignalToAnalyse", "BtnRemoveClick", [this] { BtnRemoveClick(); }));
  connect(BtnOk, &QPushButton::clicked, this,
          Guarded("TFrmSelectSignalToAnalyse", "BtnOkClick", [this] { BtnOkClick(); }));
  // Cancel only closes the dialog as rejected; FSelected stays as the clicks left it.
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(LBSelectedSignals, &QListWidget::itemSelectionChanged, this,
          Guarded("TFrmSelectSignalToAnalyse", "LBSelectedSignalsClick", [this] { LBSelectedSignalsClick(); }));
  connect(TVAvailableSignals, &QTreeWidget::itemClicked, this,
          Guarded("TFrmSelectSignalToAnalyse", "TVAvailableSignalsClick", [this] { TVAvailableSignalsClick(); }));
  // Moving the selection with the keys emits no itemClicked, so this connection keeps the buttons
  // right in that case.
  connect(TVAvailableSignals, &QTreeWidget::itemSelectionChanged, this,
          Guarded("TFrmSelectSignalToAnalyse", "UpdateButtons", [this] { UpdateButtons(); }));
  connect(TVAvailableSignals, &QTreeWidget::itemDoubleClicked, this,
          Guarded("TFrmSelectSignalToAnalyse", "TVAvailableSignalsDblClick", [this] { TVAvailableSignalsDblClick(); }));
  FormCreate();
}

TFrmSelectSignalToAnalyse::~TFrmSelectSignalToAnalyse() = default;

// Sets the flags directly and not through the setters, so the tree is filled once, after the
// layout is known.
void TFrmSelectSignalToAnalyse::FormCreate() {
  FShowAnnotationSignals = FShowSampledSignals = FShowFileSignals = FMultiSelect = FShowScreenSignals = true;
  ApplyMultiSelectLayout();
  RefillTree();
}

void TFrmSelectSignalToAnalyse::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  GuardCall("TFrmSelectSignalToAnalyse", "FormShow", [this] { FormShow(); });
}

// The list widget is only a view of FSelected, so it is rebuilt whenever the dialog is shown.
void TFrmSelectSignalToAnalyse::FormShow() { RefillSelectedList(); }

// An unchanged value returns early, here and in the other setters, because a refill discards the
// user's selection and expanded nodes.
void TFrmSelectSignalToAnalyse::SetShowAnnotationSignals(bool Value) {
  if (Value == FShowAnnotationSignals) return;
  FShowAnnotationSignals = Value;
  RefillTree();
}

void TFrmSelectSignalToAnalyse::SetShowFileSignals(bool Value) {
  if (Value == FShowFileSignals) return;
  FShowFileSignals = Value;
  RefillTree();
}

void TFrmSelectSignalToAnalyse::SetShowScreenSignals(bool Value) {
  if (Value == FShowScreenSignals) return;
  FShowScreenSignals = Value;
  RefillTree();
}

// The layout comes first because it sets the tree's selection mode, which should be in place when
// RefillTree selects a node and updates the buttons.
void TFrmSelectSignalToAnalyse::SetMultiSelect(bool Value) {
  if (Value == FMultiSelect) return;
  FMultiSelect = Value;
  ApplyMultiSelectLayout();
  RefillTree();
}

// Compares only the pointer, so passing the same list again does not refill the tree. A null list
// leaves out the file signals.
void TFrmSelectSignalToAnalyse::SetFilesList(TCustomEDFFilesList* List) {
  if (List == FFilesList) return;
  FFilesList = List;
  RefillTree();
}

// Rebuilds the whole tree on each call, so signals are best added before the user starts
// selecting.
void TFrmSelectSignalToAnalyse::AddScreenSignal(const std::string& Label, const std::string& Definition,
                                                const std::string& FilterText) {
  // The true marks a screen signal; the file signals and the "none" entry are made with false in
  // RefillTree.
  FScreenSignals.push_back(std::make_unique<TAnalysisSignalInfo>(Label, true, FilterText, Definition));
  RefillTree();
}

// Single mode hides the right panel and the Add button and narrows the window to match. With
// panels of 260 and a splitter handle of 5 pixels the width is 525 in multiple mode and 265 in
// single mode; the height is kept.
void TFrmSelectSignalToAnalyse::ApplyMultiSelectLayout() {
  PnlSelectedSignals->setVisible(FMultiSelect);
  PnlBtnAdd->setVisible(FMultiSelect);
  TVAvailableSignals->setSelectionMode(FMultiSelect ? QAbstractItemView::ExtendedSelection
                                                    : QAbstractItemView::SingleSelection);
  const int Handle = SplitterVertical->handleWidth();
  // A panel that has not been laid out yet can report less than its minimum width, hence the
  // larger of the two.
  const int Panel = std::max(PnlAvailableSignals->width(), PnlAvailableSignals->minimumWidth());
  // One panel and the splitter, or the two panels side by side.
  resize(FMultiSelect ? 2 * Panel + Handle : Panel + Handle, height());
}

// A signal that is neither an annotation nor a sampled signal is not shown, whatever the flags.
bool TFrmSelectSignalToAnalyse::ShowKind(int32_t Kind) const {
  return (Kind == CombiKindAnnotationSignal && FShowAnnotationSignals) ||
         (Kind == CombiKindSamplesSignal && FShowSampledSignals);
}

// Adds a node under Parent, or at the top level when it is null. Info is copied into FNodeSignals,
// so callers may pass a local object; a null Info makes a heading that cannot be chosen.
QTreeWidgetItem* TFrmSelectSignalToAnalyse::AddNode(QTreeWidgetItem* Parent, const std::string& Text,
                                                    const TAnalysisSignalInfo* Info) {
  auto* Item = Parent != nullptr ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(TVAvailableSignals);
  Item->setText(0, Q(Text));
  int Index = 0;
  if (Info != nullptr) {
    FNodeSignals.push_back(std::make_unique<TAnalysisSignalInfo>(*Info));
    // The size after the push is the signal's position counted from 1: the first signal gets 1,
    // which leaves 0 to mean a heading.
    Index = static_cast<int>(FNodeSignals.size());
  }
  Item->setData(0, Qt::UserRole, Index);
  return Item;
}

// Turns the number stored by AddNode back into its signal: 3 gives FNodeSignals[2]. Headings and
// numbers out of range give null. The pointer holds only until the next RefillTree, so callers
// copy what they keep.
const TAnalysisSignalInfo* TFrmSelectSignalToAnalyse::NodeSignal(const QTreeWidgetItem* Item) const {
  if (Item == nullptr) return nullptr;
  const int Index = Item->data(0, Qt::UserRole).toInt();
  return Index > 0 && Index <= static_cast<int>(FNodeSignals.size())
             ? FNodeSignals[static_cast<size_t>(Index - 1)].get()
             : nullptr;
}

// Tree and FNodeSignals are emptied together, because the numbers in the nodes are positions in
// that vector. FSelected is left alone, as it holds its own copies.
void TFrmSelectSignalToAnalyse::RefillTree() {
  TVAvailableSignals->setUpdatesEnabled(false);
  TVAvailableSignals->clear();
  FNodeSignals.clear();
  const TAnalysisSignalInfo None("", false, "", "");
  // Unlike a heading this entry carries a signal record, so TreeSelectionUsable accepts it and the
  // user can pick no signal.
  AddNode(nullptr, "none", &None);
  QTreeWidgetItem* ScreenNode = nullptr;
  if (FShowScreenSignals && !FScreenSignals.empty()) {
    ScreenNode = AddNode(nullptr, "Screen signals", nullptr);
    for (const auto& S : FScreenSignals)
      if (ShowKind(CombinationSignalKind(S->Definition, FFilesList))) AddNode(ScreenNode, S->Label, S.get());
    ScreenNode->setExpanded(true);
    // The selected node is a heading, so Add, and OK in single mode, stay disabled until the user
    // picks a signal.
    ScreenNode->setSelected(true);
  }
  if (FFilesList != nullptr && FShowFileSignals) {
    for (int32_t F = 0; F < FFilesList->Count(); ++F) {
      const TCustomBaseEDFFile* File = FFilesList->Files(F);
      QTreeWidgetItem* FileNode =
          AddNode(nullptr, std::filesystem::path(File->FileName()).filename().string(), nullptr);
      for (int32_t S = 0; S < File->SignalCount(); ++S) {
        // Both numbers count from 0, so the third signal of the second file becomes "1:(2)". The
        // definition is then classified by the same function as those of the screen signals.
        const std::string Definition = Format("%d:(%d)", {F, S});
        if (!ShowKind(CombinationSignalKind(Definition, FFilesList))) continue;
        const TAnalysisSignalInfo Info(File->SignalInfo(S).Label(), false, "", Definition);
        AddNode(FileNode, Info.Label, &Info);
      }
      // Files open by themselves only when there is no screen group to draw attention to first. A
      // file whose signals were all filtered out remains as a closed heading.
      FileNode->setExpanded(FileNode->childCount() > 0 && ScreenNode == nullptr);
    }
  }
  TVAvailableSignals->setUpdatesEnabled(true);
  UpdateButtons();
}

void TFrmSelectSignalToAnalyse::RefillSelectedList() {
  LBSelectedSignals->clear();
  for (const auto& S : FSelected) LBSelectedSignals->addItem(Q(S->Label));
  UpdateButtons();
}

// Every selected node must carry a signal: two signals selected together with a file heading make
// the selection unusable, and so does an empty selection.
bool TFrmSelectSignalToAnalyse::TreeSelectionUsable() const {
  const QList<QTreeWidgetItem*> Items = TVAvailableSignals->selectedItems();
  if (Items.isEmpty()) return false;
  for (const QTreeWidgetItem* Item : Items)
    if (NodeSignal(Item) == nullptr) return false;
  return true;
}

// In multiple mode OK depends on the chosen list, in single mode on the tree, because a selection
// made with the keys reaches FSelected only when OK is clicked.
void TFrmSelectSignalToAnalyse::UpdateButtons() {
  const bool Usable = TreeSelectionUsable();
  BtnAdd->setEnabled(FMultiSelect && Usable);
  BtnRemove->setEnabled(!LBSelectedSignals->selectedItems().isEmpty());
  BtnOk->setEnabled(FMultiSelect ? !FSelected.empty() : Usable);
}

// Appends copies of the selected signals, skipping headings, and then drops duplicates by
// definition and not by label: A, B with B, C added becomes A, B, B, C and then A, B, C. The inner
// loop runs backwards so that an erase does not shift entries it has yet to check.
void TFrmSelectSignalToAnalyse::BtnAddClick() {
  // Tree order, so that the list follows what the user sees.
  QList<QTreeWidgetItem*> Items;
  for (QTreeWidgetItemIterator It(TVAvailableSignals, QTreeWidgetItemIterator::Selected); *It != nullptr; ++It)
    Items.push_back(*It);
  for (const QTreeWidgetItem* Item : Items)
    if (const TAnalysisSignalInfo* S = NodeSignal(Item)) FSelected.push_back(std::make_unique<TAnalysisSignalInfo>(*S));
  // A definition chosen twice stays at its first place.
  for (size_t I = 0; I < FSelected.size(); ++I)
    for (size_t J = FSelected.size(); J-- > I + 1;)
      if (FSelected[J]->Definition == FSelected[I]->Definition)
        FSelected.erase(FSelected.begin() + static_cast<std::ptrdiff_t>(J));
  RefillSelectedList();
  // With nothing selected Add is disabled again, so a second click does not add the same signals.
  TVAvailableSignals->clearSelection();
  UpdateButtons();
}

// Goes from the last row to the first so that the remaining row numbers still match FSelected.
// With rows 1 and 3 selected, 3 is erased and then 1; upwards, erasing 1 would move the other
// entry to 2.
void TFrmSelectSignalToAnalyse::BtnRemoveClick() {
  for (int Row = LBSelectedSignals->count() - 1; Row >= 0; --Row)
    if (LBSelectedSignals->item(Row)->isSelected()) FSelected.erase(FSelected.begin() + Row);
  RefillSelectedList();
}

void TFrmSelectSignalToAnalyse::BtnOkClick() {
  // In single mode the tree's selection is the choice, however it was made (click or keys).
  if (!FMultiSelect) TVAvailableSignalsClick();
  // In multiple mode FSelected is already complete, since Add and Remove work on it directly.
  accept();
}

void TFrmSelectSignalToAnalyse::LBSelectedSignalsClick() { UpdateButtons(); }

// In single mode the choice is replaced by the first selected node that carries a signal, so
// FSelected holds at most one entry, and none when a heading is selected. In multiple mode a click
// only updates the buttons.
void TFrmSelectSignalToAnalyse::TVAvailableSignalsClick() {
  if (!FMultiSelect) {
    FSelected.clear();
    for (QTreeWidgetItemIterator It(TVAvailableSignals, QTreeWidgetItemIterator::Selected); *It != nullptr; ++It)
      if (const TAnalysisSignalInfo* S = NodeSignal(*It)) {
        FSelected.push_back(std::make_unique<TAnalysisSignalInfo>(*S));
        break;
      }
  }
  UpdateButtons();
}

// In multiple mode a double-click acts as Add, in single mode as choosing and pressing OK.
void TFrmSelectSignalToAnalyse::TVAvailableSignalsDblClick() {
  if (FMultiSelect) {
    if (BtnAdd->isEnabled()) BtnAddClick();
    return;
  }
  // Runs before the test because it updates the state of OK; on a heading OK is disabled, so the
  // dialog stays open.
  TVAvailableSignalsClick();
  if (BtnOk->isEnabled()) BtnOkClick();
}

}  // namespace quorvel
