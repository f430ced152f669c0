// The annotation list editor.
#include "viewer/shell/scoring/FrmEditAnnotationsList.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

#include "foundation/ExceptionGuard.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/TextHelpers.h"
#include "viewer/shell/scoring/AnnotationTreeModel.h"
#include "viewer/shell/scoring/FrmEditShortcuts.h"

namespace quorvel {

namespace {

// One fixed width for both buttons of a pair, so that CentreEditorButtons gives rows that look
// alike whatever the captions.
constexpr int cEditorButtonWidth = 90;
constexpr int32_t cMaxCategoryLength = 30;

// Makes the key of FExpandedNodes. Folding goes through QString and not byte by byte, so letters
// outside ASCII fold too, and groups whose paths differ only in case share one expanded state.
std::string EditorLowerPath(const std::string& Path) { return QString::fromStdString(Path).toLower().toStdString(); }

// Uses the user's format settings, so the decimal separator is the one the user types. The general
// format adds no trailing zeros: 3.0 shows as 3.
std::string DurationText(double Value) {
  return FloatToStrF(Value, TFloatFormat::ffGeneral, 18, 0, UserDefaultFormatSettings());
}

// Call it only for text that IsValidAnnotationDuration has accepted; ValidateDetails and
// BtnSaveChangesClick both keep to that order.
double DurationValue(const QLineEdit* Edit) {
  return static_cast<double>(StrToFloatDetect(Edit->text().toStdString(), true));
}

// A category or subcategory: not empty after trimming, at most 30 characters (not bytes).
bool IsValidCategoryText(const QString& Text) {
  // The limit counts code points of the trimmed text: 30 letters that take two bytes each in UTF-8
  // pass, although the string is 60 bytes long.
  const std::string Trimmed = Trim(Text.toStdString());
  return !Trimmed.empty() && QString::fromStdString(Trimmed).toUcs4().size() <= cMaxCategoryLength;
}

// Equal stretches on both sides keep the pair centred at any panel width, with a gap of 20 pixels
// between the buttons. The layout belongs to Panel.
void CentreEditorButtons(QWidget* Panel, QPushButton* Left, QPushButton* Right) {
  Left->setFixedWidth(cEditorButtonWidth);
  Right->setFixedWidth(cEditorButtonWidth);
  auto* Row = new QHBoxLayout(Panel);
  Row->setContentsMargins(0, 4, 0, 4);
  Row->setSpacing(0);
  Row->addStretch(1);
  Row->addWidget(Left);
  Row->addSpacing(20);
  Row->addWidget(Right);
  Row->addStretch(1);
}

}  // namespace

// Accepts -1 as a special value, and otherwise any number from 0 up. The default of -2 lies in the
// refused range, so text that is no number fails by the same comparison: "abc" gives -2 and is
// refused, as is "-0.5", while "0" and "-1" pass. An exception while parsing also counts as
// invalid.
bool IsValidAnnotationDuration(const std::string& Text) {
  try {
    const long double Value = StrToFloatDetectDef(Text, true, -2);
    // The tolerance lets a -1 pass that picked up a tiny rounding error in conversion.
    if (std::fabs(Value - -1.0L) <= 1e-12L) return true;
    return Value >= 0;
  } catch (...) {
    return false;
  }
}

// Builds the controls, then the layouts, then connects the signals, and only then sets the first
// state. The model is a child of the dialog, with two columns, and its nodes point at items owned
// by FItems or are groups without an item.
TFrmEditAnnotationsList::TFrmEditAnnotationsList(QWidget* Parent)
    : QDialog(Parent), FModel(new TAnnotationTreeModel({"Annotation", "Key(s)"}, 1, this)) {
  setObjectName("FrmEditAnnotationsList");
  setModal(true);
  resize(760, 440);
  // BtnEditShortCutsClick runs its dialog through this hook, so a caller can replace the modal
  // loop.
  ExecDialog = [](QDialog& D) { return D.exec(); };
  const auto MakePanel = [](const char* Name, QWidget* Owner) {
    auto* Panel = new QWidget(Owner);
    Panel->setObjectName(Name);
    return Panel;
  };
  const auto MakeButton = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Button = new QPushButton(Caption, Owner);
    Button->setObjectName(Name);
    return Button;
  };
  const auto MakeLabel = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Label = new QLabel(Caption, Owner);
    Label->setObjectName(Name);
    return Label;
  };
  const auto MakeEdit = [](const char* Name, QWidget* Owner) {
    auto* Edit = new QLineEdit(Owner);
    Edit->setObjectName(Name);
    return Edit;
  };
  const auto MakeCombo = [](const char* Name, QWidget* Owner) {
    auto* Box = new QComboBox(Owner);
    Box->setObjectName(Name);
    Box->setEditable(true);
    // Pressing Enter in a box must not add the typed text to its list; the lists are filled from
    // FItems alone, by FillCategories and CBCategoryChange.
    Box->setInsertPolicy(QComboBox::NoInsert);
    return Box;
  };

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  Splitter->setChildrenCollapsible(false);
  PnlAnnotationsList = MakePanel("PnlAnnotationsList", Splitter);
  GBAnnotationList = new QGroupBox("Annotations", PnlAnnotationsList);
  GBAnnotationList->setObjectName("GBAnnotationList");
  VTAnnotations = new QTreeView(GBAnnotationList);
  VTAnnotations->setObjectName("VTAnnotations");
  VTAnnotations->setModel(FModel);
  VTAnnotations->setSelectionMode(QAbstractItemView::SingleSelection);
  VTAnnotations->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VTAnnotations->setUniformRowHeights(true);
  VTAnnotations->header()->setStretchLastSection(true);
  VTAnnotations->header()->setSectionsClickable(true);
  VTAnnotations->header()->resizeSection(0, 170);
  // The header's own click signals do not tell which mouse button was used, and sorting depends on
  // it, so eventFilter watches the presses.
  VTAnnotations->header()->viewport()->installEventFilter(this);
  // The model asks the dialog for each cell. Shortcuts and hints are read from the item at that
  // moment, so a repaint is enough to show a change to them.
  FModel->CellData = [this](const TAnnotationTreeNode& Node, int Column, int Role) {
    return CellData(Node, Column, Role);
  };
  PnlAddRemove = MakePanel("PnlAddRemove", PnlAnnotationsList);
  BtnAdd = MakeButton("BtnAdd", "Add", PnlAddRemove);
  BtnRemove = MakeButton("BtnRemove", "Remove", PnlAddRemove);

  PnlEdit = MakePanel("PnlEdit", Splitter);
  PnlDetails = MakePanel("PnlDetails", PnlEdit);
  GBDetails = new QGroupBox("Details", PnlDetails);
  GBDetails->setObjectName("GBDetails");
  LblCategory = MakeLabel("LblCategory", "Category:", GBDetails);
  CBCategory = MakeCombo("CBCategory", GBDetails);
  LblSubCategory = MakeLabel("LblSubCategory", "Subcategory:", GBDetails);
  CBSubCategory = MakeCombo("CBSubCategory", GBDetails);
  LblText = MakeLabel("LblText", "Text:", GBDetails);
  EdtText = MakeEdit("EdtText", GBDetails);
  LblDefDuration = MakeLabel("LblDefDuration", "Duration (s):", GBDetails);
  EdtDefDuration = MakeEdit("EdtDefDuration", GBDetails);
  LblMinDuration = MakeLabel("LblMinDuration", "Min. duration (s):", GBDetails);
  EdtDurationMin = MakeEdit("EdtDurationMin", GBDetails);
  LblMaxDuration = MakeLabel("LblMaxDuration", "Max. duration (s):", GBDetails);
  EdtDurationMax = MakeEdit("EdtDurationMax", GBDetails);
  LblShortcut = MakeLabel("LblShortcut", "Shortcut(s):", GBDetails);
  EdtShortcuts = MakeEdit("EdtShortcuts", GBDetails);
  // The keys can be changed only through the shortcut editor, but setText on this box still emits
  // textChanged and so starts an edit like typing elsewhere.
  EdtShortcuts->setReadOnly(true);
  BtnEditShortCuts = MakeButton("BtnEditShortCuts", "...", GBDetails);
  BtnEditShortCuts->setToolTip("Edit the shortcut keys");
  LblHint = MakeLabel("LblHint", "Hint:", GBDetails);
  EdtHint = MakeEdit("EdtHint", GBDetails);
  CBSticky = new QCheckBox("Sticky (can be locked in the palette)", GBDetails);
  CBSticky->setObjectName("CBSticky");
  PnlEditButtons = MakePanel("PnlEditButtons", PnlEdit);
  BtnSaveChanges = MakeButton("BtnSaveChanges", "Save changes", PnlEditButtons);
  BtnCancel = MakeButton("BtnCancel", "Cancel", PnlEditButtons);
  auto* CloseRow = MakePanel("PnlClose", this);
  BtnClose = MakeButton("BtnClose", "Close", CloseRow);
  // Push buttons in a QDialog are auto-default unless told otherwise. Without this, Enter could
  // close the dialog when the focus is on Close; SetEditState decides which button Enter presses.
  BtnClose->setAutoDefault(false);

  auto* ListBox = new QVBoxLayout(GBAnnotationList);
  ListBox->addWidget(VTAnnotations);
  CentreEditorButtons(PnlAddRemove, BtnAdd, BtnRemove);
  auto* ListColumn = new QVBoxLayout(PnlAnnotationsList);
  ListColumn->setContentsMargins(4, 4, 4, 0);
  ListColumn->addWidget(GBAnnotationList, 1);
  ListColumn->addWidget(PnlAddRemove);
  auto* Grid = new QGridLayout(GBDetails);
  int Row = 0;
  // Row is captured by reference and moves on with each call. Fields span columns 1 and 2; the
  // shortcut row is laid out by hand because its button needs column 2.
  const auto AddRow = [&](QLabel* Label, QWidget* Field) {
    Grid->addWidget(Label, Row, 0);
    Grid->addWidget(Field, Row, 1, 1, 2);
    ++Row;
  };
  AddRow(LblCategory, CBCategory);
  AddRow(LblSubCategory, CBSubCategory);
  AddRow(LblText, EdtText);
  AddRow(LblDefDuration, EdtDefDuration);
  AddRow(LblMinDuration, EdtDurationMin);
  AddRow(LblMaxDuration, EdtDurationMax);
  Grid->addWidget(LblShortcut, Row, 0);
  Grid->addWidget(EdtShortcuts, Row, 1);
  Grid->addWidget(BtnEditShortCuts, Row, 2);
  ++Row;
  AddRow(LblHint, EdtHint);
  Grid->addWidget(CBSticky, Row, 1, 1, 2);
  // Row is still that of the check box here. The empty row below it takes all spare height, which
  // keeps the fields together at the top.
  Grid->setRowStretch(Row + 1, 1);
  Grid->setColumnStretch(1, 1);
  auto* DetailsColumn = new QVBoxLayout(PnlDetails);
  DetailsColumn->setContentsMargins(0, 0, 0, 0);
  DetailsColumn->addWidget(GBDetails);
  CentreEditorButtons(PnlEditButtons, BtnSaveChanges, BtnCancel);
  auto* EditColumn = new QVBoxLayout(PnlEdit);
  EditColumn->setContentsMargins(4, 4, 4, 0);
  EditColumn->addWidget(PnlDetails, 1);
  EditColumn->addWidget(PnlEditButtons);
  auto* BottomRow = new QHBoxLayout(CloseRow);
  BottomRow->setContentsMargins(4, 4, 8, 8);
  BottomRow->addStretch(1);
  BottomRow->addWidget(BtnClose);
  auto* Column = new QVBoxLayout(this);
  Column->setContentsMargins(0, 0, 0, 0);
  Column->addWidget(Splitter, 1);
  Column->addWidget(CloseRow);
  Splitter->setSizes({330, 430});

  // Any change of the list rebuilds the tree, unless FBusy is set by a method that updates the
  // tree itself.
  FItems.OnChange = [this](TUserAnnotationList*) { ListChanged(); };
  connect(VTAnnotations, &QTreeView::clicked, this,
          Guarded("FrmEditAnnotationsList", "VTAnnotationsClick", [this] { VTAnnotationsClick(); }));
  connect(VTAnnotations, &QTreeView::collapsed, this, [this] { VTAnnotations->clearSelection(); });
  // This signal also comes when the code sets the text, not only when the user types. FBusy tells
  // the two apart in EdtTextChange.
  connect(CBCategory, &QComboBox::currentTextChanged, this,
          Guarded("FrmEditAnnotationsList", "CBCategoryChange", [this] { CBCategoryChange(); }));
  connect(CBSubCategory, &QComboBox::currentTextChanged, this,
          Guarded("FrmEditAnnotationsList", "EdtTextChange", [this] { EdtTextChange(); }));
  // textChanged is used rather than textEdited so that keys set from the shortcut editor count as
  // a change; ShowItem fills the same boxes under FBusy and starts no edit.
  for (QLineEdit* Edit : {EdtText, EdtDefDuration, EdtDurationMin, EdtDurationMax, EdtShortcuts, EdtHint}) {
    connect(Edit, &QLineEdit::textChanged, this,
            Guarded("FrmEditAnnotationsList", "EdtTextChange", [this] { EdtTextChange(); }));
  }
  // clicked comes only from the user, not from setChecked in ShowItem.
  connect(CBSticky, &QCheckBox::clicked, this,
          Guarded("FrmEditAnnotationsList", "CBStickyClick", [this] { EdtTextChange(); }));
  connect(BtnAdd, &QPushButton::clicked, this,
          Guarded("FrmEditAnnotationsList", "BtnAddClick", [this] { BtnAddClick(); }));
  connect(BtnRemove, &QPushButton::clicked, this,
          Guarded("FrmEditAnnotationsList", "BtnRemoveClick", [this] { BtnRemoveClick(); }));
  connect(BtnSaveChanges, &QPushButton::clicked, this,
          Guarded("FrmEditAnnotationsList", "BtnSaveChangesClick", [this] { BtnSaveChangesClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this,
          Guarded("FrmEditAnnotationsList", "BtnCancelClick", [this] { BtnCancelClick(); }));
  connect(BtnEditShortCuts, &QPushButton::clicked, this,
          Guarded("FrmEditAnnotationsList", "BtnEditShortCutsClick", [this] { BtnEditShortCutsClick(); }));
  connect(BtnClose, &QPushButton::clicked, this,
          Guarded("FrmEditAnnotationsList", "BtnCloseClick", [this] { BtnCloseClick(); }));

  // SetEditState returns at once when the state does not change. Starting from 1 makes the call
  // with 0 really set up the buttons and the tree.
  FEditState = 1;
  SetEditState(0);
  ShowItem(nullptr);
  // The user list is the starting kind; this also sets the title and builds the first tree.
  SetListKind(ualtUser);
}

// Child objects such as the model and the view are deleted by the base class, after the members of
// this class. The tree is therefore emptied here, so no node points at an item FItems has already
// freed, and the change event is cut so that nothing calls back into a half-destroyed dialog.
TFrmEditAnnotationsList::~TFrmEditAnnotationsList() {
  FItems.OnChange = nullptr;
  FCurrentItem = nullptr;
  FModel->BeginRebuild();
  FModel->EndRebuild();
}

void TFrmEditAnnotationsList::SetListKind(TUserAnnotationsListType Kind) {
  FListKind = Kind;
  const std::string Name = UserAnnotationsListTypeName(Kind);
  // Names longer than four characters lose their first four, so a name "ualtUser" gives the title
  // "User Annotations List Editor". Shorter names are used whole.
  setWindowTitle(QString::fromStdString((Name.size() > 4 ? Name.substr(4) : Name) + " Annotations List Editor"));
  RebuildTree();
}

// ---- The tree ----

void TFrmEditAnnotationsList::StoreExpandedStates() {
  // Must run while the view still shows the old nodes. Entries of groups that are not in the tree
  // now are left alone, so a group gets its state back when it returns, for example after a change
  // of list kind.
  for (const TAnnotationTreeNode* Group : FModel->GroupNodes()) {
    FExpandedNodes[EditorLowerPath(Group->Path)] = VTAnnotations->isExpanded(FModel->IndexOfNode(Group));
  }
}

// Rebuilds categories, subcategories and items from FItems. The selection is not restored here;
// callers that need it call SelectItem afterwards.
void TFrmEditAnnotationsList::RebuildTree() {
  StoreExpandedStates();
  // A group with no stored state starts expanded.
  const auto Stored = [this](const std::string& Path) {
    const auto Found = FExpandedNodes.find(EditorLowerPath(Path));
    return Found == FExpandedNodes.end() || Found->second;
  };
  const auto OfKind = [this](const TUserAnnotationListItem& Item) {
    return FListKind == ualtAll || Item.ListKind == FListKind;
  };
  FModel->BeginRebuild();
  TAnnotationTreeNode& Root = FModel->Root();
  if (FItems.Count() > 0) {
    for (const std::string& Category : FItems.GetCategories(FListKind)) {
      TAnnotationTreeNode* CategoryNode = Root.AddChild(Category, nullptr, Category);
      CategoryNode->Expanded = Stored(Category);
      const std::vector<std::string> Subs = FItems.GetSubCategories(Category, FListKind);
      // Items hang directly under a category only when it has no subcategories. If it has some,
      // Subs.empty() ends this loop before its first pass, and the loop below places the items
      // instead.
      for (int32_t I = 0; Subs.empty() && I < FItems.Count(); ++I) {
        TUserAnnotationListItem* Item = FItems.Items(I);
        if (OfKind(*Item) && SameText(Item->Category, Category)) CategoryNode->AddChild(Item->Text, Item);
      }
      for (const std::string& Sub : Subs) {
        // The path includes the category, so two subcategories of the same name in different
        // categories keep separate expanded states.
        const std::string Path = AnnotationGroupPath(Category, Sub);
        TAnnotationTreeNode* SubNode = CategoryNode->AddChild(Sub, nullptr, Path);
        SubNode->Expanded = Stored(Path);
        for (int32_t I = 0; I < FItems.Count(); ++I) {
          TUserAnnotationListItem* Item = FItems.Items(I);
          // SameText ignores case, so items that spell a group differently, such as "Apnea" and
          // "apnea", land under the same node.
          if (OfKind(*Item) && SameText(Item->Category, Category) && SameText(Item->SubCategory, Sub)) {
            SubNode->AddChild(Item->Text, Item);
          }
        }
      }
    }
  }
  VTAnnotations->setRootIsDecorated(true);
  FModel->EndRebuild();
  // The view can expand only indexes of the finished model, so the states kept in the nodes are
  // applied after EndRebuild.
  for (const TAnnotationTreeNode* Group : FModel->GroupNodes()) {
    VTAnnotations->setExpanded(FModel->IndexOfNode(Group), Group->Expanded);
  }
  VTAnnotations->scrollToTop();
  FillCategories();
}

void TFrmEditAnnotationsList::FillCategories() {
  // The old value is put back at the end, not false, so that the method can run inside another one
  // that has FBusy set.
  const bool WasBusy = FBusy;
  FBusy = true;
  // Clearing the box also empties its edit text. What the user typed is saved and written back, so
  // refilling the list does not lose it.
  const QString Typed = CBCategory->currentText();
  CBCategory->clear();
  for (const std::string& Category : FItems.GetCategories(FListKind)) {
    CBCategory->addItem(QString::fromStdString(Category));
  }
  CBCategory->setEditText(Typed);
  FBusy = WasBusy;
}

void TFrmEditAnnotationsList::ListChanged() {
  // BtnSaveChangesClick and BtnRemoveClick set FBusy around their own list changes, as they update
  // the tree themselves.
  if (!FBusy) RebuildTree();
}

// Groups have no item, so they show text in the first column only. The tooltip of an item is its
// hint, that of a group its name, useful when the column is narrow.
QVariant TFrmEditAnnotationsList::CellData(const TAnnotationTreeNode& Node, int Column, int Role) const {
  const TUserAnnotationListItem* Item = Node.Item;
  if (Role == Qt::DisplayRole) {
    if (Column == 0) return QString::fromStdString(Node.Text);
    if (Column == 1 && Item != nullptr) return QString::fromStdString(Item->ShortCuts);
  } else if (Role == Qt::ToolTipRole) {
    if (Column == 0) return QString::fromStdString(Item != nullptr ? Item->Hint : Node.Text);
    if (Column == 1 && Item != nullptr) return QString::fromStdString(Item->ShortCuts);
  }
  return {};
}

void TFrmEditAnnotationsList::VTAnnotationsHeaderClick(int Column, Qt::MouseButton Button) {
  if (Button != Qt::LeftButton) {
    // Sorting has reordered the nodes, so the order of the list comes back only by building the
    // tree anew; that loses the selection, which is then set again.
    FModel->SetSort(-1, true);
    RebuildTree();
    SelectItem(FCurrentItem);
    return;
  }
  // A new column starts ascending, and the same column flips. With column 0 sorted ascending, a
  // press on 0 gives descending, while a press on 1 gives ascending by 1.
  const bool Ascending = FModel->SortColumn() != Column || !FModel->Ascending();
  FModel->SetSort(Column, Ascending);
  FModel->Resort();
}

// Does nothing for an item that has no node in the tree. Selecting from code emits no clicked
// signal, so the details are not loaded again by this.
void TFrmEditAnnotationsList::SelectItem(const TUserAnnotationListItem* Item) {
  const TAnnotationTreeNode* Node = FModel->FindItemNode(Item);
  if (Node == nullptr) return;
  const QModelIndex Index = FModel->IndexOfNode(Node);
  VTAnnotations->selectionModel()->setCurrentIndex(Index,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  VTAnnotations->scrollTo(Index);
}

bool TFrmEditAnnotationsList::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == VTAnnotations->header()->viewport() && Event->type() == QEvent::MouseButtonPress) {
    const auto* Press = static_cast<QMouseEvent*>(Event);
    const int Column = VTAnnotations->header()->logicalIndexAt(Press->position().toPoint());
    // Right of the last section logicalIndexAt gives -1, and such a press does not sort.
    if (Column >= 0) {
      GuardCall("FrmEditAnnotationsList", "VTAnnotationsHeaderClick",
                [&] { VTAnnotationsHeaderClick(Column, Press->button()); });
    }
  }
  // The press is passed on and not consumed, so the header still handles resizing its sections.
  return QDialog::eventFilter(Watched, Event);
}

// ---- Details ----

void TFrmEditAnnotationsList::VTAnnotationsClick() {
  // A click on a group gives a node without an item; ShowItem then empties and disables the
  // details.
  const QModelIndexList Selected = VTAnnotations->selectionModel()->selectedRows();
  const TAnnotationTreeNode* Node = Selected.isEmpty() ? nullptr : FModel->NodeOf(Selected.first());
  ShowItem(Node != nullptr ? Node->Item : nullptr);
}

// Makes Item the current one and loads the fields, or empties them for null. FBusy stays set
// meanwhile, so the text changes this causes do not count as edits by the user.
void TFrmEditAnnotationsList::ShowItem(TUserAnnotationListItem* Item) {
  const bool WasBusy = FBusy;
  FBusy = true;
  FCurrentItem = Item;
  if (Item != nullptr) {
    CBCategory->setEditText(QString::fromStdString(Item->Category));
    // Called directly because setEditText emits nothing when the text stays the same, yet the
    // subcategory list may be out of date. It must come before the subcategory text is set, since
    // it refills that box.
    CBCategoryChange();
    CBSubCategory->setEditText(QString::fromStdString(Item->SubCategory));
    EdtText->setText(QString::fromStdString(Item->Text));
    EdtDefDuration->setText(QString::fromStdString(DurationText(Item->Duration)));
    EdtDurationMin->setText(QString::fromStdString(DurationText(Item->DurationMin)));
    EdtDurationMax->setText(QString::fromStdString(DurationText(Item->DurationMax)));
    EdtShortcuts->setText(QString::fromStdString(Item->ShortCuts));
    EdtShortcuts->setToolTip(QString::fromStdString(Item->ShortCuts));
    EdtHint->setText(QString::fromStdString(Item->Hint));
    CBSticky->setChecked(Item->Sticky);
  } else {
    CBCategory->setEditText("");
    CBSubCategory->clear();
    CBSubCategory->setEditText("");
    for (QLineEdit* Edit : {EdtText, EdtDefDuration, EdtDurationMin, EdtDurationMax, EdtShortcuts, EdtHint}) {
      Edit->clear();
    }
    EdtShortcuts->setToolTip("");
    CBSticky->setChecked(false);
  }
  // Removing needs an item and the browsing state; during an edit it stays off until
  // SetEditState(0).
  BtnRemove->setEnabled(Item != nullptr && FEditState == 0);
  GBDetails->setEnabled(Item != nullptr);
  FBusy = WasBusy;
}

// Offers the subcategories of the category now typed, keeping the typed subcategory even if it is
// not among them.
void TFrmEditAnnotationsList::CBCategoryChange() {
  const bool WasBusy = FBusy;
  FBusy = true;
  const QString Typed = CBSubCategory->currentText();
  CBSubCategory->clear();
  for (const std::string& Sub : FItems.GetSubCategories(CBCategory->currentText().toStdString(), FListKind)) {
    CBSubCategory->addItem(QString::fromStdString(Sub));
  }
  CBSubCategory->setEditText(Typed);
  // FBusy is restored before EdtTextChange. After typing by the user it is false again and an edit
  // starts; inside ShowItem or FillCategories it is still true and none does.
  FBusy = WasBusy;
  EdtTextChange();
}

void TFrmEditAnnotationsList::EdtTextChange() {
  // Only browsing changes to editing. State 2, a new item, must stay 2, because BtnCancelClick
  // uses it to know that the item has to be freed.
  if (FEditState == 0 && !FBusy) SetEditState(1);
}

// State 0 is browsing, 1 is changing the current item and 2 is entering a new one. In 1 and 2 the
// tree and Add are disabled, so FCurrentItem cannot be replaced while its fields hold unsaved
// input. Enter presses Add while browsing and Save changes otherwise.
void TFrmEditAnnotationsList::SetEditState(uint8_t State) {
  if (State == FEditState) return;
  FEditState = State;
  const bool Browsing = State == 0;
  BtnAdd->setEnabled(Browsing);
  BtnAdd->setDefault(Browsing);
  BtnRemove->setEnabled(Browsing && FCurrentItem != nullptr);
  BtnSaveChanges->setEnabled(!Browsing);
  BtnSaveChanges->setDefault(!Browsing);
  BtnCancel->setEnabled(!Browsing);
  VTAnnotations->setEnabled(Browsing);
}

// ---- Buttons ----

void TFrmEditAnnotationsList::BtnAddClick() {
  auto Item = std::make_unique<TUserAnnotationListItem>();
  Item->ListKind = FListKind;
  Item->ActionId = -1;
  Item->UserEditable = true;
  // The new item takes its group from the boxes before ShowItem reloads them, so several items can
  // be added to the same group without retyping it.
  Item->Category = CBCategory->currentText().toStdString();
  Item->SubCategory = CBSubCategory->currentText().toStdString();
  // Until it is saved the item belongs to FNewItem and is not in FItems, so cancelling leaves the
  // list untouched.
  FNewItem = std::move(Item);
  ShowItem(FNewItem.get());
  SetEditState(2);
  GBDetails->setEnabled(true);
  // With the category already filled in, the user goes straight to the text.
  if (!CBCategory->currentText().isEmpty()) {
    EdtText->setFocus();
  } else {
    CBCategory->setFocus();
  }
}

void TFrmEditAnnotationsList::BtnCancelClick() {
  if (FEditState == 2) {
    // FCurrentItem points at the new item, so it is set to null before that item is freed.
    ShowItem(nullptr);
    FNewItem.reset();
  }
  SetEditState(0);
  // In state 1 this loads the stored values over the typed ones, which is the actual undo; after a
  // cancelled new item it shows empty fields.
  ShowItem(FCurrentItem);
}

// Checks the fields from the bottom of the form to the top. Fail puts each line before the earlier
// ones and takes the focus, so the message reads in form order and the focus ends in the topmost
// wrong field. With a bad duration and an empty text, the text is listed first and gets the focus.
bool TFrmEditAnnotationsList::ValidateDetails() {
  std::string Errors;
  const auto Fail = [&](const char* Line, QWidget* Control) {
    Errors = Line + Errors;
    Control->setFocus();
  };
  const bool MaxValid = IsValidAnnotationDuration(EdtDurationMax->text().toStdString());
  if (!MaxValid) Fail("- Invalid Max Duration\r\n", EdtDurationMax);
  const bool MinValid = IsValidAnnotationDuration(EdtDurationMin->text().toStdString());
  if (!MinValid) Fail("- Invalid Min Duration\r\n", EdtDurationMin);
  if (MaxValid && MinValid) {
    const double Max = DurationValue(EdtDurationMax);
    // A maximum of -1 is not compared. With a minimum of 5, a maximum of 3 fails, while -1 passes.
    if (Max >= 0 && Max < DurationValue(EdtDurationMin)) Fail("- Min Duration > Max Duration\r\n", EdtDurationMin);
  }
  if (!IsValidAnnotationDuration(EdtDefDuration->text().toStdString())) Fail("- Invalid Duration\r\n", EdtDefDuration);
  if (Trim(EdtText->text().toStdString()).empty()) Fail("- Invalid Annotations text\r\n", EdtText);
  if (!IsValidCategoryText(CBSubCategory->currentText())) Fail("- Invalid SubCategory\r\n", CBSubCategory);
  if (!IsValidCategoryText(CBCategory->currentText())) Fail("- Invalid Category\r\n", CBCategory);
  if (Errors.empty()) return true;
  MessageDlg("The following errors were found:\r\n\r\n" + Errors + "\r\n" + "Please correct and try again.",
             TMsgDlgType::mtError, mbOK, "Invalid input");
  return false;
}

void TFrmEditAnnotationsList::BtnSaveChangesClick() {
  TUserAnnotationListItem* Item = FCurrentItem;
  // A refusal changes neither the item nor FEditState. BtnCloseClick and FormCloseQuery rely on
  // this: a state other than 0 after the call means that nothing was saved.
  if (Item == nullptr || !ValidateDetails()) return;
  const std::string Category = CBCategory->currentText().toStdString();
  const std::string SubCategory = CBSubCategory->currentText().toStdString();
  // Compared before the fields are overwritten. The comparison is exact, so a mere change of case
  // also rebuilds the tree.
  const bool Moved = Item->Category != Category || Item->SubCategory != SubCategory;
  // All three numbers are parsed before the first write, so an exception here leaves the item as
  // it was.
  const double Duration = DurationValue(EdtDefDuration);
  const double DurationMin = DurationValue(EdtDurationMin);
  const double DurationMax = DurationValue(EdtDurationMax);
  Item->Category = Category;
  Item->SubCategory = SubCategory;
  Item->Text = EdtText->text().toStdString();
  Item->Duration = Duration;
  Item->DurationMin = DurationMin;
  Item->DurationMax = DurationMax;
  Item->ShortCuts = EdtShortcuts->text().toStdString();
  Item->Sticky = CBSticky->isChecked();
  Item->Hint = EdtHint->text().toStdString();
  // Must be worked out before the move below, which empties FNewItem. Item itself stays usable as
  // a plain pointer.
  const bool IsNew = FNewItem != nullptr && FNewItem.get() == Item;
  FBusy = true;
  if (IsNew) FItems.Add(std::move(FNewItem));
  FBusy = false;
  if (Moved || IsNew) {
    RebuildTree();
    SelectItem(Item);
  } else {
    // A node holds its own copy of the text, so it is updated by hand. The group is unchanged, and
    // without a rebuild the selection and scroll position stay.
    if (TAnnotationTreeNode* Node = FModel->FindItemNode(Item)) Node->Text = Item->Text;
    VTAnnotations->viewport()->update();
  }
  SetEditState(0);
  FillCategories();
  MarkListChanged();
}

void TFrmEditAnnotationsList::BtnRemoveClick() {
  const QModelIndexList Selected = VTAnnotations->selectionModel()->selectedRows();
  TAnnotationTreeNode* Node = Selected.isEmpty() ? nullptr : FModel->NodeOf(Selected.first());
  if (Node == nullptr) return;
  if (TUserAnnotationListItem* Item = Node->Item) {
    FBusy = true;
    // The nodes go before the item they point at; then every group left empty.
    TAnnotationTreeNode* Parent = Node->Parent;
    FModel->RemoveNode(Node);
    while (Parent != nullptr && Parent != &FModel->Root() && Parent->Children.empty()) {
      // Read the parent before RemoveNode drops the group. When the last item of a category's only
      // subcategory goes, the climb removes both groups and stops at the root.
      TAnnotationTreeNode* Up = Parent->Parent;
      FModel->RemoveNode(Parent);
      Parent = Up;
    }
    // Must not outlast the item, which the next line deletes.
    if (FCurrentItem == Item) FCurrentItem = nullptr;
    FItems.Delete(FItems.IndexOf(Item));
    FBusy = false;
    ShowItem(nullptr);
  }
  MarkListChanged();
  FillCategories();
}

void TFrmEditAnnotationsList::BtnEditShortCutsClick() {
  TFrmEditShortcuts Editor(this);
  Editor.SetItems(&FItems);
  Editor.SetShortcutsText(EdtShortcuts->text().toStdString());
  // Only the box is changed; the item gets the keys when the user saves, and Cancel still brings
  // the old ones back.
  if (ExecDialog(Editor) == QDialog::Accepted) EdtShortcuts->setText(QString::fromStdString(Editor.GetShortcutsText()));
}

// Once this is set, FormCloseQuery asks before the window closes, even with no edit open.
void TFrmEditAnnotationsList::MarkListChanged() { FListChanged = true; }

// ---- Closing ----

void TFrmEditAnnotationsList::BtnCloseClick() {
  // Settles an open edit first: Yes saves it, No drops it, and Cancel keeps the dialog as it is.
  if (FEditState != 0) {
    const TModalResult Answer = MessageDlg("Do you want to save changes for current annotation?",
                                           TMsgDlgType::mtConfirmation, mbYesNoCancel, "Current annotation changed");
    if (Answer == mrCancel) return;
    if (Answer == mrYes) {
      BtnSaveChangesClick();
    } else {
      BtnCancelClick();
    }
    // Saving was refused by ValidateDetails, so the dialog stays open for the user to correct the
    // input.
    if (FEditState != 0) return;
  }
  // Tells FormCloseQuery not to ask again; closing with this button accepts the changes made to
  // the list.
  FClosing = true;
  close();
}

// Decides both whether the dialog may close and with which result. Without changes, or after the
// Close button, it closes as OK. No also closes it, but as cancelled, and Cancel keeps it open.
void TFrmEditAnnotationsList::FormCloseQuery(bool& CanClose) {
  FModalResult = mrOk;
  if ((FEditState == 0 && !FListChanged) || FClosing) return;
  const TModalResult Answer =
      MessageDlg("Do you want to save changes?", TMsgDlgType::mtConfirmation, mbYesNoCancel, "Annotation(s) changed");
  if (Answer == mrYes) {
    if (FEditState != 0) BtnSaveChangesClick();
    // An edit whose input was refused keeps the dialog open instead of being dropped.
    CanClose = FEditState == 0;
  } else if (Answer == mrNo) {
    FModalResult = mrCancel;
  } else {
    CanClose = false;
  }
}

// Escape calls reject, which in QDialog hides the window without a close event. Going through
// close() makes Escape ask the same question as the window's close button.
void TFrmEditAnnotationsList::reject() { close(); }

void TFrmEditAnnotationsList::closeEvent(QCloseEvent* Event) {
  bool CanClose = true;
  GuardCall("FrmEditAnnotationsList", "FormCloseQuery", [&] { FormCloseQuery(CanClose); });
  if (!CanClose) {
    FClosing = false;
    Event->ignore();
    return;
  }
  Event->accept();
  // done ends the modal loop with the result without calling reject, which would start another
  // close. Callers see Accepted unless the user answered No.
  done(FModalResult == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace quorvel
