// The annotation palette.
#include "viewer/shell/scoring/FrmAddUserAnnotationList.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/WidgetPlacement.h"
#include "viewer/shell/scoring/AnnotationTreeModel.h"
#include "viewer/shell/scoring/FrmEditAnnotationsList.h"

namespace quorvel {

namespace {

// Shows a floating palette of annotations as a tree filtered by tab, category and shortcut, and
// passes the item the user picks to OnUseAnnotation. FItems owns the items while the tree nodes
// and FLockedItem merely point at them, so operations that may delete items first empty the tree
// and then drop or recheck the lock. FTreeUpdateCount holds back RefreshTree during such steps.
// Clicks, Enter, shortcut keys and free text all end in Use. Keys arrive through the event filter
// or the form's own key handlers, and the palette fades when the mouse leaves it.
constexpr int cLockColumnWidth = 22;
constexpr int cShortcutColumnWidth = 70;

struct TPaletteTab {
  const char* Caption;
  TUserAnnotationsListType Kind;
};
// The position here is the tab index that TabKind looks up. Actions must stay last: the
// constructor adds the tabs before it, and AddAction appends the last entry when the first action
// arrives.
constexpr std::array<TPaletteTab, 5> PaletteTabs{{{"All", ualtAll},
                                                  {"Default", ualtProgramDefault},
                                                  {"Laboratory", ualtLaboratory},
                                                  {"User", ualtUser},
                                                  {"Actions", ualtAction}}};

// Gives the key used in FExpandedNodes, so that paths differing only in case share one expanded
// state.
std::string LowerPath(const std::string& Path) { return QString::fromStdString(Path).toLower().toStdString(); }

// A padlock drawn open or shut, so that the program needs no image files for it.
QIcon PaletteLockIcon(bool Locked) {
  QPixmap Image(16, 16);
  Image.fill(Qt::transparent);
  QPainter P(&Image);
  P.setRenderHint(QPainter::Antialiasing);
  const QColor Body = Locked ? QColor(176, 120, 0) : QColor(150, 150, 150);
  P.setPen(QPen(Body.darker(130), 2));
  P.setBrush(Qt::NoBrush);
  if (Locked) {
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half circle. It
    // spans x 4 to 12, where the two legs below it start.
    P.drawArc(QRect(4, 1, 8, 10), 0, 180 * 16);
    P.drawLine(4, 6, 4, 8);
    P.drawLine(12, 6, 12, 8);
  } else {
    // The same arc moved 3 pixels to the right and given its right leg only, which makes the lock
    // look open.
    P.drawArc(QRect(7, 1, 8, 10), 0, 180 * 16);
    P.drawLine(15, 6, 15, 8);
  }
  P.setPen(Qt::NoPen);
  P.setBrush(Body);
  P.drawRect(QRect(2, 8, 12, 7));
  return QIcon(Image);
}

bool ItemOfKind(const TUserAnnotationListItem& Item, TUserAnnotationsListType Kind) {
  return Kind == ualtAll || Item.ListKind == Kind;
}

}  // namespace

// Builds the menus, tree and free-text row, connects them, and restores the saved placement last,
// when the widgets exist. The model gets 2 as its shortcut column, so a sort on the key column
// compares shortcuts and a sort on the others compares node texts.
TFrmAddUserAnnotationList::TFrmAddUserAnnotationList(QWidget* Parent)
    : QWidget(Parent, Qt::Tool),
      FModel(new TAnnotationTreeModel({"Annotation", "", "Key(s)"}, 2, this)),
      FImageList{PaletteLockIcon(false), PaletteLockIcon(true)} {
  setObjectName("FrmAddUserAnnotationList");
  setWindowTitle("Annotations");
  // Showing the palette leaves the active window as it is; FormMouseEnter activates the palette
  // when the mouse comes in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(300, 480);
  // MenuItem_EditClick runs its editor through this function object, so the way a dialog is
  // executed can be replaced.
  ExecDialog = [](QDialog& D) { return D.exec(); };

  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  MenuItem_File = MainMenu->addMenu("&File");
  MenuItem_File->setObjectName("MenuItem_File");
  MenuItem_Editlist = MenuItem_File->addMenu("&Edit list");
  MenuItem_Editlist->setObjectName("MenuItem_Editlist");
  MenuItem_EditLaboratory = MenuItem_Editlist->addAction("&Laboratory...");
  MenuItem_EditLaboratory->setObjectName("MenuItem_EditLaboratory");
  MenuItem_EditUser = MenuItem_Editlist->addAction("&User...");
  MenuItem_EditUser->setObjectName("MenuItem_EditUser");
  MenuItem_Spacer1 = MenuItem_File->addSeparator();
  MenuItem_Spacer1->setObjectName("MenuItem_Spacer1");
  MenuItem_Close = MenuItem_File->addAction("&Close");
  MenuItem_Close->setObjectName("MenuItem_Close");
  MenuItem_View = MainMenu->addMenu("&View");
  MenuItem_View->setObjectName("MenuItem_View");
  MenuItem_MainShowCatagories = MenuItem_View->addAction("Show &categories");
  MenuItem_MainShowCatagories->setObjectName("MenuItem_MainShowCatagories");
  MenuItem_MainShowShortcutsonly = MenuItem_View->addAction("Show &shortcuts only");
  MenuItem_MainShowShortcutsonly->setObjectName("MenuItem_MainShowShortcutsonly");
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName("PopupMenu");
  MenuItem_ShowCategories = PopupMenu->addAction("Show &categories");
  MenuItem_ShowCategories->setObjectName("MenuItem_ShowCategories");
  MenuItem_Showshortcutsonly = PopupMenu->addAction("Show &shortcuts only");
  MenuItem_Showshortcutsonly->setObjectName("MenuItem_Showshortcutsonly");
  for (QAction* A : {MenuItem_MainShowCatagories, MenuItem_MainShowShortcutsonly, MenuItem_ShowCategories,
                     MenuItem_Showshortcutsonly}) {
    A->setCheckable(true);
  }

  PnlTop = new QWidget(this);
  PnlTop->setObjectName("PnlTop");
  TCCategories = new QTabBar(PnlTop);
  TCCategories->setObjectName("TCCategories");
  TCCategories->setExpanding(false);
  TCCategories->setDrawBase(false);
  VTAnnotations = new QTreeView(this);
  VTAnnotations->setObjectName("VTAnnotations");
  VTAnnotations->setModel(FModel);
  VTAnnotations->setSelectionMode(QAbstractItemView::SingleSelection);
  VTAnnotations->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VTAnnotations->setUniformRowHeights(true);
  VTAnnotations->setContextMenuPolicy(Qt::CustomContextMenu);
  // FitColumns shares out the width itself; a stretching last section would work against it.
  VTAnnotations->header()->setStretchLastSection(false);
  VTAnnotations->header()->setSectionsClickable(true);
  VTAnnotations->header()->setSortIndicatorShown(false);
  // Sections exist only once the header has a model, so the widths are set after setModel.
  VTAnnotations->header()->resizeSection(1, cLockColumnWidth);
  VTAnnotations->header()->resizeSection(2, cShortcutColumnWidth);
  // The callback captures this. The model is a child of the palette and goes with it.
  FModel->CellData = [this](const TAnnotationTreeNode& Node, int Column, int Role) {
    return CellData(Node, Column, Role);
  };

  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  LblFreeText = new QLabel("Free text:", PnlBottom);
  LblFreeText->setObjectName("LblFreeText");
  CBFreeText = new QComboBox(PnlBottom);
  CBFreeText->setObjectName("CBFreeText");
  CBFreeText->setEditable(true);
  // The box does not add typed text by itself; its entries come from FFreeTextMRU through
  // FillFreeTextList.
  CBFreeText->setInsertPolicy(QComboBox::NoInsert);
  BtnUse = new QPushButton("Use", PnlBottom);
  BtnUse->setObjectName("BtnUse");

  auto* TopRow = new QHBoxLayout(PnlTop);
  TopRow->setContentsMargins(2, 2, 2, 0);
  TopRow->addWidget(TCCategories, 1);
  auto* BottomRow = new QHBoxLayout(PnlBottom);
  BottomRow->setContentsMargins(4, 4, 10, 4);
  BottomRow->setSpacing(6);
  BottomRow->addWidget(LblFreeText);
  BottomRow->addWidget(CBFreeText, 1);
  BottomRow->addSpacing(4);
  BottomRow->addWidget(BtnUse);
  auto* Column = new QVBoxLayout(this);
  Column->setContentsMargins(0, 0, 0, 0);
  Column->setSpacing(0);
  Column->setMenuBar(MainMenu);
  Column->addWidget(PnlTop);
  Column->addWidget(VTAnnotations, 1);
  Column->addWidget(PnlBottom);

  // The free-text box is left out, so its keys are never taken as shortcuts by the filter.
  for (QWidget* W :
       {static_cast<QWidget*>(VTAnnotations), static_cast<QWidget*>(TCCategories), static_cast<QWidget*>(BtnUse)}) {
    W->installEventFilter(this);
  }
  // The tree's viewport is watched for resizing and the header's viewport for mouse presses.
  // QHeaderView's own click signal covers the left button only, while the other buttons clear the
  // sort here.
  VTAnnotations->viewport()->installEventFilter(this);
  VTAnnotations->header()->viewport()->installEventFilter(this);

  connect(TCCategories, &QTabBar::currentChanged, this,
          Guarded("FrmAddUserAnnotationList", "TCCategoriesChange", [this] { TCCategoriesChange(); }));
  connect(VTAnnotations, &QTreeView::clicked, this,
          Guarded("FrmAddUserAnnotationList", "VTAnnotationsClick",
                  [this](const QModelIndex& Index) { VTAnnotationsClick(Index); }));
  connect(VTAnnotations, &QTreeView::collapsed, this, [this] { VTAnnotations->clearSelection(); });
  connect(VTAnnotations, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu->popup(VTAnnotations->viewport()->mapToGlobal(At)); });
  // FitColumns resizes sections itself and so fires this signal again; FFittingColumns stops the
  // recursion.
  connect(VTAnnotations->header(), &QHeaderView::sectionResized, this,
          [this](int Section, int, int) { FitColumns(Section); });
  connect(BtnUse, &QPushButton::clicked, this,
          Guarded("FrmAddUserAnnotationList", "BtnUseClick", [this] { BtnUseClick(); }));
  connect(MenuItem_EditLaboratory, &QAction::triggered, this,
          Guarded("FrmAddUserAnnotationList", "MenuItem_EditClick", [this] { MenuItem_EditClick(ualtLaboratory); }));
  connect(MenuItem_EditUser, &QAction::triggered, this,
          Guarded("FrmAddUserAnnotationList", "MenuItem_EditClick", [this] { MenuItem_EditClick(ualtUser); }));
  connect(MenuItem_Close, &QAction::triggered, this, [this] { MenuItem_CloseClick(); });
  // The main menu and the popup menu carry the same switch. Triggered fires on a user's choice and
  // not on setChecked, so UpdateViewChecks can set both without starting the handler again.
  for (QAction* A : {MenuItem_MainShowCatagories, MenuItem_ShowCategories}) {
    connect(A, &QAction::triggered, this, Guarded("FrmAddUserAnnotationList", "MenuItem_ShowCategoriesClick", [this] {
              MenuItem_ShowCategoriesClick();
            }));
  }
  for (QAction* A : {MenuItem_MainShowShortcutsonly, MenuItem_Showshortcutsonly}) {
    connect(A, &QAction::triggered, this,
            Guarded("FrmAddUserAnnotationList", "MenuItem_ShowshortcutsonlyClick",
                    [this] { MenuItem_ShowshortcutsonlyClick(); }));
  }

  // What the form did when it was made.
  RestoreWidgetPlacement(*this, kvDlgAddUserAnnotation);
  // The palette constants count from 0 to 255, while Qt's opacity runs from 0 to 1.
  setWindowOpacity(cPaletteAlphaInactive / 255.0);
  ++FTreeUpdateCount;
  // The bound leaves out the last entry: with five entries this adds four tabs. Adding the first
  // tab makes it current and fires currentChanged, so the count is raised to keep the tree from
  // being rebuilt.
  for (size_t I = 0; I + 1 < PaletteTabs.size(); ++I) TCCategories->addTab(PaletteTabs[I].Caption);
  --FTreeUpdateCount;
  UpdateViewChecks();
  // Both edit menu entries start disabled, until SetListEditable is called for their kind.
  SetListEditable(ualtAll, false);
  FormResize();
}

// The model is a child object and is deleted after the palette's own members, FItems among them,
// so the tree is emptied here while the items still exist. The raised count is not lowered again,
// which keeps RefreshTree idle from then on.
TFrmAddUserAnnotationList::~TFrmAddUserAnnotationList() {
  FLockedItem = nullptr;
  // The nodes point into the list: they go first.
  ++FTreeUpdateCount;
  FModel->BeginRebuild();
  FModel->EndRebuild();
  GuardCall("FrmAddUserAnnotationList", "FormDestroy", [this] { SaveWidgetPlacement(*this, kvDlgAddUserAnnotation); });
}

// ---- Lists ----

bool TFrmAddUserAnnotationList::LoadListFromStream(TUserAnnotationsListType Kind, TStream* Stream) {
  // While the count is above zero RefreshTree does nothing, so no tree is built from a
  // half-changed list.
  ++FTreeUpdateCount;
  bool Result = false;
  try {
    Result = FItems.LoadFromStream(Kind, Stream);
    // Removing duplicates can delete items that nodes point at, so the tree goes first. ClearTree
    // also saves which groups are open.
    ClearTree();
    FItems.RemoveDuplicates();
    // The lock is kept only if its item is still in the list; the pointer must not outlive the
    // item.
    if (FItems.IndexOf(FLockedItem) < 0) FLockedItem = nullptr;
  } catch (...) {
    // The count must come down before RefreshTree, which would otherwise skip the rebuild. The
    // tree then shows whatever the list holds after the failure, and the caller still gets the
    // exception.
    --FTreeUpdateCount;
    RefreshTree();
    throw;
  }
  --FTreeUpdateCount;
  RefreshTree();
  return Result;
}

// Takes the same steps in the same order as LoadListFromStream; keep the two alike.
bool TFrmAddUserAnnotationList::LoadListFromFile(TUserAnnotationsListType Kind, const std::string& FileName) {
  ++FTreeUpdateCount;
  bool Result = false;
  try {
    Result = FItems.LoadFromFile(Kind, FileName);
    ClearTree();
    FItems.RemoveDuplicates();
    if (FItems.IndexOf(FLockedItem) < 0) FLockedItem = nullptr;
  } catch (...) {
    --FTreeUpdateCount;
    RefreshTree();
    throw;
  }
  --FTreeUpdateCount;
  RefreshTree();
  return Result;
}

bool TFrmAddUserAnnotationList::SaveListToFile(TUserAnnotationsListType ListType, TUserAnnotationsListType FilterKind,
                                               const std::string& FileName, std::string* Error) const {
  return FItems.SaveToFile(ListType, FilterKind, FileName, Error);
}

// ualtAll switches both edit entries, ualtUser and ualtLaboratory one each; other kinds have no
// entry and change nothing.
void TFrmAddUserAnnotationList::SetListEditable(TUserAnnotationsListType Kind, bool Enabled) {
  if (Kind == ualtUser || Kind == ualtAll) MenuItem_EditUser->setEnabled(Enabled);
  if (Kind == ualtLaboratory || Kind == ualtAll) MenuItem_EditLaboratory->setEnabled(Enabled);
}

int32_t TFrmAddUserAnnotationList::AddAction(const std::string& Text, int32_t ActionId, const std::string& Hint,
                                             bool Sticky, const std::string& ShortCut) {
  auto Item = std::make_unique<TUserAnnotationListItem>();
  Item->ListKind = ualtAction;
  Item->Category = "Actions";
  Item->Text = Text;
  Item->ActionId = ActionId;
  Item->Hint = Hint;
  Item->Sticky = Sticky;
  Item->ShortCuts = ShortCut;
  Item->UserEditable = false;
  // True until the Actions tab exists: with four tabs 4 < 5 adds it, and later actions find five
  // and skip this.
  if (TCCategories->count() < static_cast<int>(PaletteTabs.size())) {
    ++FTreeUpdateCount;
    TCCategories->addTab(PaletteTabs.back().Caption);
    --FTreeUpdateCount;
  }
  return AddItem(std::move(Item));
}

// Takes ownership of the item and rebuilds the tree for each call, unless the update count holds
// that back.
int32_t TFrmAddUserAnnotationList::AddItem(std::unique_ptr<TUserAnnotationListItem> Item) {
  const int32_t Index = FItems.Add(std::move(Item));
  RefreshTree();
  return Index;
}

void TFrmAddUserAnnotationList::UnlockItem() {
  FLockedItem = nullptr;
  VTAnnotations->clearSelection();
  VTAnnotations->viewport()->update();
}

void TFrmAddUserAnnotationList::LockItemByActionId(int32_t Id) {
  FLockedItem = FItems.Items(FItems.IndexOfActionId(Id));
  // CellData compares each item with FLockedItem when painting, so a repaint is enough to move the
  // shut padlock.
  VTAnnotations->viewport()->update();
}

// ---- The tree ----

TUserAnnotationsListType TFrmAddUserAnnotationList::TabKind() const {
  // The index is -1 while there are no tabs; the list then counts as unfiltered.
  const int Tab = TCCategories->currentIndex();
  if (Tab < 0 || Tab >= static_cast<int>(PaletteTabs.size())) return ualtAll;
  return PaletteTabs[static_cast<size_t>(Tab)].Kind;
}

// A call made while the count is above zero is dropped and not remembered, so whoever raised the
// count must call this again after lowering it.
void TFrmAddUserAnnotationList::RefreshTree() {
  if (FTreeUpdateCount == 0) RebuildTree();
}

bool TFrmAddUserAnnotationList::StoredExpanded(const std::string& Path) const {
  // A path with no stored state counts as expanded, so groups seen for the first time open.
  const auto Found = FExpandedNodes.find(LowerPath(Path));
  return Found == FExpandedNodes.end() || Found->second;
}

// Asks the view, so it must run before the model is reset, which makes the view forget its
// expanded rows. Entries of groups not in the tree now are left alone and apply again when those
// groups return.
void TFrmAddUserAnnotationList::StoreExpandedStates() {
  for (const TAnnotationTreeNode* Group : FModel->GroupNodes()) {
    FExpandedNodes[LowerPath(Group->Path)] = VTAnnotations->isExpanded(FModel->IndexOfNode(Group));
  }
}

void TFrmAddUserAnnotationList::ClearTree() {
  StoreExpandedStates();
  FModel->BeginRebuild();
  FModel->EndRebuild();
}

// Must run after EndRebuild, since the view drops expanded rows during the reset and the sort
// settles the rows there.
void TFrmAddUserAnnotationList::ApplyExpandedStates() {
  for (const TAnnotationTreeNode* Group : FModel->GroupNodes()) {
    VTAnnotations->setExpanded(FModel->IndexOfNode(Group), Group->Expanded);
  }
}

// Builds one of three layouts: categories with their subcategories, a plain list on the Actions
// tab, or subcategories directly under the root when categories are off. It pays no heed to
// FTreeUpdateCount; RefreshTree is the call that does.
void TFrmAddUserAnnotationList::RebuildTree() {
  StoreExpandedStates();
  FModel->BeginRebuild();
  TAnnotationTreeNode& Root = FModel->Root();
  const TUserAnnotationsListType Kind = TabKind();
  bool Groups = false;
  if (FItems.Count() > 0) {
    if (FShowCategories && Kind != ualtAction) {
      Groups = true;
      for (const std::string& Category : FItems.GetCategories(Kind)) {
        TAnnotationTreeNode* Node = Root.AddChild(Category, nullptr, Category);
        FillGroup(*Node, Kind, Category);
        // The filters may leave a category with nothing to show. Its node is still the last child
        // of the root, because FillGroup added below it, so pop_back removes the right one.
        if (Node->Children.empty()) {
          Root.Children.pop_back();
        } else {
          Node->Expanded = StoredExpanded(Category);
        }
      }
    } else if (Kind == ualtAction) {
      FillGroup(Root, ualtAction, "");
    } else {
      if (Kind == ualtAll) {
        // With categories off, the All tab still gathers actions in a group. Its path equals that
        // of a category named Actions, so the two share one expanded state.
        TAnnotationTreeNode* Actions = Root.AddChild("Actions", nullptr, "Actions");
        FillGroup(*Actions, ualtAction, "");
        if (Actions->Children.empty()) {
          Root.Children.pop_back();
        } else {
          Groups = true;
        }
      }
      FillGroup(Root, Kind, "");
    }
  }
  // FillGroup may have put subcategory groups straight under the root, so the children are checked
  // as well. Expand marks at the top level are shown only if a group is there.
  for (const auto& Child : Root.Children) Groups = Groups || Child->Item == nullptr;
  VTAnnotations->setRootIsDecorated(Groups);
  FModel->EndRebuild();
  ApplyExpandedStates();
  VTAnnotations->scrollToTop();
}

// Adds the matching items below Parent, grouped by subcategory when the category has any. An empty
// Category means no filter by category. It uses AddChild, so the tree must be in a rebuild.
void TFrmAddUserAnnotationList::FillGroup(TAnnotationTreeNode& Parent, TUserAnnotationsListType Kind,
                                          const std::string& Category) {
  const auto Shown = [&](const TUserAnnotationListItem& Item) {
    if (!ItemOfKind(Item, Kind)) return false;
    if (!Category.empty() && !SameText(Item.Category, Category)) return false;
    return !FShortcutsOnly || Item.HasShortCuts();
  };
  const std::vector<std::string> SubCategories = FItems.GetSubCategories(Category, Kind);
  if (SubCategories.empty()) {
    for (int32_t I = 0; I < FItems.Count(); ++I) {
      TUserAnnotationListItem* Item = FItems.Items(I);
      if (Shown(*Item)) Parent.AddChild(Item->Text, Item);
    }
    return;
  }
  // Items of the category without a subcategory are not shown then.
  for (const std::string& Sub : SubCategories) {
    const std::string Path = AnnotationGroupPath(Category, Sub);
    TAnnotationTreeNode* Node = Parent.AddChild(Sub, nullptr, Path);
    for (int32_t I = 0; I < FItems.Count(); ++I) {
      TUserAnnotationListItem* Item = FItems.Items(I);
      if (Shown(*Item) && SameText(Item->SubCategory, Sub)) Node->AddChild(Item->Text, Item);
    }
    // A subcategory can exist in the list and still have no item that passes the shortcut filter;
    // such a group is taken out again.
    if (Node->Children.empty()) {
      Parent.Children.pop_back();
    } else {
      Node->Expanded = StoredExpanded(Path);
    }
  }
}

QVariant TFrmAddUserAnnotationList::CellData(const TAnnotationTreeNode& Node, int Column, int Role) const {
  const TUserAnnotationListItem* Item = Node.Item;
  if (Role == Qt::DisplayRole) {
    if (Column == 0) return QString::fromStdString(Node.Text);
    if (Column == 2 && Item != nullptr) {
      std::string Keys;
      // Joins the parts for display: "A" and "B" become "A, B". The tooltip of this column shows
      // the stored text instead.
      for (const std::string& Key : Item->ShortCutParts()) Keys += (Keys.empty() ? "" : ", ") + Key;
      return QString::fromStdString(Keys);
    }
  } else if (Role == Qt::DecorationRole) {
    // Only sticky items can be locked, so others get no padlock. Picture 1 is the shut one.
    if (Column == 1 && Item != nullptr && Item->Sticky) return FImageList[Item == FLockedItem ? 1 : 0];
  } else if (Role == Qt::ToolTipRole) {
    if (Column == 0) return QString::fromStdString(Item != nullptr ? Item->Hint : Node.Text);
    if (Column == 2 && Item != nullptr) return QString::fromStdString(Item->ShortCuts);
  }
  return {};
}

void TFrmAddUserAnnotationList::TCCategoriesChange() { RefreshTree(); }

void TFrmAddUserAnnotationList::VTAnnotationsHeaderClick(int Column, Qt::MouseButton Button) {
  if (Button != Qt::LeftButton) {
    // Sorting reorders the nodes themselves, so the list's own order can only come back through a
    // rebuild.
    FModel->SetSort(-1, true);
    RebuildTree();
    return;
  }
  // A new column starts ascending and a repeated click flips the direction. From the unsorted
  // state, three clicks on column 0 give ascending, descending, ascending.
  const bool Ascending = FModel->SortColumn() != Column || !FModel->Ascending();
  FModel->SetSort(Column, Ascending);
  FModel->Resort();
}

// Fits the three columns to the viewport; -1 means the tree itself changed size. A change of
// column 2 by the user is left as it is.
void TFrmAddUserAnnotationList::FitColumns(int ChangedColumn) {
  if (FFittingColumns) return;
  FFittingColumns = true;
  QHeaderView* Header = VTAnnotations->header();
  const int Room = VTAnnotations->viewport()->width();
  const auto Width = [&](int C) { return Header->isSectionHidden(C) ? 0 : Header->sectionSize(C); };
  // With 300 pixels of room and columns of 22 and 70, column 0 gets 208. If the user then drags
  // column 0 to 150, the keys get 300 - 150 - 22 = 128. Neither goes below 20.
  if (ChangedColumn < 0 && !Header->isSectionHidden(0)) {
    // The tree was resized: column 0 takes what the other two leave.
    Header->resizeSection(0, std::max(20, Room - Width(1) - Width(2)));
  } else if (ChangedColumn != 2) {
    // A column was resized (or column 0 is hidden): the keys take the rest.
    Header->resizeSection(2, std::max(20, Room - Width(0) - Width(1)));
  }
  FFittingColumns = false;
}

// ---- Using items ----

void TFrmAddUserAnnotationList::Use(TUserAnnotationListItem* Item) {
  if (Item != nullptr && OnUseAnnotation) OnUseAnnotation(this, Item);
}

void TFrmAddUserAnnotationList::UseTemporary(int32_t ActionId, const std::string& Text) {
  // The item lives on the stack, so the handler may use the pointer during the call but must not
  // keep it.
  TUserAnnotationListItem Temporary;
  Temporary.ListKind = ualtTemporary;
  Temporary.ActionId = ActionId;
  Temporary.Text = Text;
  Temporary.Category = "User";
  Temporary.SubCategory = "Temporary";
  Temporary.UserEditable = true;
  Use(&Temporary);
}

void TFrmAddUserAnnotationList::DeselectNode(const QModelIndex& Index) {
  VTAnnotations->selectionModel()->select(Index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

// A click on the padlock column locks a sticky item and uses it, or unlocks it if it was locked;
// for an item that is not sticky it uses the item and leaves an existing lock alone. A click on
// another column drops the lock and uses the item once. Item and Index are read again after Use,
// so the handler must not delete items or rebuild the tree.
void TFrmAddUserAnnotationList::VTAnnotationsClick(const QModelIndex& Index) {
  const TAnnotationTreeNode* Node = FModel->NodeOf(Index);
  TUserAnnotationListItem* Item = Node != nullptr ? Node->Item : nullptr;
  if (Item != nullptr) {
    if (Index.column() == 1) {
      if (Item->Sticky && Item == FLockedItem) {
        UnlockItem();
      } else {
        // The lock is set before Use, so it is already in place while the handler runs.
        if (Item->Sticky) FLockedItem = Item;
        Use(Item);
        if (!Item->Sticky) DeselectNode(Index);
      }
    } else {
      UnlockItem();
      Use(Item);
      DeselectNode(Index);
    }
  }
  VTAnnotations->viewport()->update();
  // Sent after each click, on a group too, so that the receiver learns the lock state; the
  // ActionId carries it and the text is empty.
  UseTemporary(FLockedItem != nullptr ? cPaletteItemLocked : cPaletteItemUnlocked, "");
}

void TFrmAddUserAnnotationList::FillFreeTextList() {
  // Clearing the box and adding its first entry both change the edit text, so what was typed is
  // put back at the end.
  const QString Typed = CBFreeText->currentText();
  CBFreeText->clear();
  for (const std::string& Text : FFreeTextMRU.Items()) CBFreeText->addItem(QString::fromStdString(Text));
  CBFreeText->setEditText(Typed);
}

void TFrmAddUserAnnotationList::BtnUseClick() {
  const std::string Text = Trim(CBFreeText->currentText().toStdString());
  // Text of blanks alone is not used or remembered, but the box is still emptied below.
  if (!Text.empty()) {
    FFreeTextMRU.Add(Text);
    TUserAnnotationListItem Temporary;
    Temporary.ListKind = ualtTemporary;
    Temporary.ActionId = -1;
    Temporary.Text = Text;
    Temporary.Category = "User";
    Temporary.SubCategory = "Temporary";
    Temporary.UserEditable = true;
    Use(&Temporary);
  }
  // Emptied before the refill, because FillFreeTextList puts back the text it finds.
  CBFreeText->setEditText("");
  FillFreeTextList();
  CBFreeText->setEditText("");
  VTAnnotations->setFocus();
  // The next FormMouseEnter then gives the focus to the tree and not to the text box.
  FFreeTextHadFocus = false;
}

// ---- Keys ----

bool TFrmAddUserAnnotationList::FreeTextHasFocus() const {
  // This is the palette's own focus child, which Qt remembers even while another window is active.
  const QWidget* Focus = focusWidget();
  // An editable combo box holds a line edit that may have the focus, so its children count too.
  return Focus != nullptr && (Focus == CBFreeText || CBFreeText->isAncestorOf(Focus));
}

// A key passed in while the palette is not the active window can still start a shortcut, but it is
// not sent on to KeyDownSink.
void TFrmAddUserAnnotationList::FormKeyDown(TScoringKey& Key) { KeyDown(Key, isActiveWindow()); }

// Looks the key up as a shortcut first and passes it to KeyDownSink otherwise. Key.Key set to 0
// tells the caller that the key is used up. While the free-text box has the focus nothing is
// taken, so that typing works.
void TFrmAddUserAnnotationList::KeyDown(TScoringKey& Key, bool PaletteHasFocus) {
  if (Key.Key == 0 && Key.Text.empty()) return;
  if (FreeTextHasFocus()) return;
  const std::string Text = ScoringKeyText(Key);
  const int32_t Index = Text.empty() ? -1 : FItems.IndexOfShortcut(Text);
  if (Index >= 0) {
    Use(FItems.Items(Index));
    Key.Key = 0;
    Key.Text.clear();
    return;
  }
  if (PaletteHasFocus && Key.Key != 0 && KeyDownSink) KeyDownSink(Key.Key, Key.Shift, true);
}

void TFrmAddUserAnnotationList::FormKeyUp(uint16_t& Key, TShiftState Shift) {
  if (Key != 0 && !FreeTextHasFocus() && KeyUpSink) KeyUpSink(Key, Shift, true);
}

bool TFrmAddUserAnnotationList::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == VTAnnotations->header()->viewport() && Event->type() == QEvent::MouseButtonPress) {
    const auto* Press = static_cast<QMouseEvent*>(Event);
    const int Column = VTAnnotations->header()->logicalIndexAt(Press->position().toPoint());
    if (Column >= 0) {
      GuardCall("FrmAddUserAnnotationList", "VTAnnotationsHeaderClick",
                [&] { VTAnnotationsHeaderClick(Column, Press->button()); });
    }
    // The header still gets the press, so dragging a column border goes on working.
    return false;
  }
  if (Watched == VTAnnotations->viewport() && Event->type() == QEvent::Resize) {
    FitColumns(-1);
    return false;
  }
  // Returns true for a key that was used, which keeps it from the watched widget; otherwise the
  // widget handles it as usual.
  if (Event->type() == QEvent::KeyPress && Watched != VTAnnotations->viewport()) {
    auto* Press = static_cast<QKeyEvent*>(Event);
    TScoringKey Key = ScoringKeyFromEvent(*Press);
    bool Consumed = false;
    GuardCall("FrmAddUserAnnotationList", "FormKeyDown", [&] {
      KeyDown(Key, true);
      Consumed = Key.Key == 0;
      // Enter in the tree uses the selected item.
      if (!Consumed && Watched == VTAnnotations && Key.Key == VK_RETURN &&
          (Key.Shift & (ssShift | ssCtrl | ssAlt)) == 0) {
        // A selected group has a null Item, which Use ignores. Enter counts as consumed even with
        // nothing selected, so the tree does not act on it as well.
        const QModelIndexList Selected = VTAnnotations->selectionModel()->selectedRows();
        const TAnnotationTreeNode* Node = Selected.isEmpty() ? nullptr : FModel->NodeOf(Selected.first());
        if (Node != nullptr) Use(Node->Item);
        Consumed = true;
      }
    });
    return Consumed;
  }
  if (Event->type() == QEvent::KeyRelease && Watched != VTAnnotations->viewport()) {
    auto* Release = static_cast<QKeyEvent*>(Event);
    TScoringKey Key = ScoringKeyFromEvent(*Release);
    GuardCall("FrmAddUserAnnotationList", "FormKeyUp", [&] { FormKeyUp(Key.Key, Key.Shift); });
    return Key.Key == 0;
  }
  return QWidget::eventFilter(Watched, Event);
}

// Qt hands a key that a child ignored on to its parent. Without this test the form would handle
// such a key a second time after the event filter.
bool TFrmAddUserAnnotationList::KeyReachedChildFirst() const {
  // A focused child has been through the event filter already (or is the free-text box).
  const QWidget* Focus = focusWidget();
  return Focus != nullptr && Focus != this;
}

void TFrmAddUserAnnotationList::keyPressEvent(QKeyEvent* Event) {
  if (KeyReachedChildFirst()) {
    Event->ignore();
    return;
  }
  TScoringKey Key = ScoringKeyFromEvent(*Event);
  GuardCall("FrmAddUserAnnotationList", "FormKeyDown", [&] { KeyDown(Key, true); });
  if (Key.Key == 0) {
    Event->accept();
  } else {
    Event->ignore();
  }
}

void TFrmAddUserAnnotationList::keyReleaseEvent(QKeyEvent* Event) {
  if (KeyReachedChildFirst()) {
    Event->ignore();
    return;
  }
  TScoringKey Key = ScoringKeyFromEvent(*Event);
  GuardCall("FrmAddUserAnnotationList", "FormKeyUp", [&] { FormKeyUp(Key.Key, Key.Shift); });
  Event->ignore();
}

// ---- Window ----

void TFrmAddUserAnnotationList::UpdateViewChecks() {
  MenuItem_MainShowCatagories->setChecked(FShowCategories);
  MenuItem_ShowCategories->setChecked(FShowCategories);
  MenuItem_MainShowShortcutsonly->setChecked(FShortcutsOnly);
  MenuItem_Showshortcutsonly->setChecked(FShortcutsOnly);
}

void TFrmAddUserAnnotationList::MenuItem_ShowCategoriesClick() {
  FShowCategories = !FShowCategories;
  UpdateViewChecks();
  RefreshTree();
}

void TFrmAddUserAnnotationList::MenuItem_ShowshortcutsonlyClick() {
  SetShortcutsOnly(!FShortcutsOnly);
  UpdateViewChecks();
}

void TFrmAddUserAnnotationList::SetShortcutsOnly(bool Value) {
  // Without a change nothing may run, since a second pass with true would overwrite FSavedWidth
  // with the narrow width.
  if (Value == FShortcutsOnly) return;
  FShortcutsOnly = Value;
  QHeaderView* Header = VTAnnotations->header();
  PnlBottom->setVisible(!Value);
  if (Value) {
    // Saved before the window shrinks, so that switching back restores it whatever the width was
    // in between.
    FSavedWidth = width();
    // The window loses the width of column 0: 300 pixels with a column of 208 leaves 92, or the
    // minimum width if that is larger.
    const int Narrower = width() - Header->sectionSize(0);
    // Hidden before the resize, so that FitColumns counts column 0 as zero and gives the freed
    // room to the keys.
    Header->hideSection(0);
    resize(std::max(Narrower, minimumWidth()), height());
  } else {
    resize(FSavedWidth, height());
    Header->showSection(0);
    Header->showSection(1);
    FitColumns(-1);
  }
  FormResize();
  RebuildTree();
}

// Lets the user edit a copy of one kind, carried over as XML, so that cancelling leaves FItems
// untouched. After an accepted change the kind is replaced as a whole and OnSaveList is told.
void TFrmAddUserAnnotationList::MenuItem_EditClick(TUserAnnotationsListType Kind) {
  // A dialog of the palette: it opens above it.
  TFrmEditAnnotationsList Editor(this);
  TUserAnnotationList& EditorItems = Editor.Items();
  EditorItems.BeginUpdate();
  EditorItems.Clear();
  // ToXML may return null; the editor then starts with an empty list.
  if (const std::unique_ptr<TXMLDOMDocument> Document = FItems.ToXML(Kind, Kind)) {
    EditorItems.LoadFromXML(Kind, *Document);
  }
  EditorItems.EndUpdate();
  Editor.SetListKind(Kind);
  if (ExecDialog(Editor) != QDialog::Accepted || !Editor.IsListChanged()) return;
  const std::unique_ptr<TXMLDOMDocument> Edited = EditorItems.ToXML(Kind, Kind);
  // Checked before anything is cleared, so without a document the old list, tree and lock stay.
  if (Edited == nullptr) return;
  // Replacing the kind frees its items: nothing may point at them meanwhile.
  FLockedItem = nullptr;
  // Runs before the count is raised and saves the open groups, which the rebuild below opens
  // again.
  ClearTree();
  ++FTreeUpdateCount;
  try {
    FItems.ReplaceKind(Kind, *Edited);
    FItems.RemoveDuplicates();
  } catch (...) {
    --FTreeUpdateCount;
    RefreshTree();
    throw;
  }
  --FTreeUpdateCount;
  RefreshTree();
  bool Handled = true;
  if (OnSaveList) OnSaveList(this, Kind, Handled);
}

void TFrmAddUserAnnotationList::MenuItem_CloseClick() { close(); }

void TFrmAddUserAnnotationList::FormResize() {
  // The layout keeps the Use button 10 pixels from the right edge and the box beside it.
  if (QLayout* L = PnlBottom->layout()) L->activate();
}

void TFrmAddUserAnnotationList::FormMouseEnter() {
  setWindowOpacity(cPaletteAlphaActive / 255.0);
  activateWindow();
  // Puts the focus back where it was when the mouse left, so a half-typed text can be continued.
  if (FFreeTextHadFocus) {
    CBFreeText->setFocus();
  } else if (!FreeTextHasFocus()) {
    VTAnnotations->setFocus();
  }
}

void TFrmAddUserAnnotationList::FormMouseLeave() {
  if (FContainerDragging) return;
  // The mouse may have left the client area only for the title bar or border, which are still part
  // of the palette.
  if (frameGeometry().contains(QCursor::pos())) return;
  setWindowOpacity(cPaletteAlphaInactive / 255.0);
  // Read before the main window is activated, and used by the next FormMouseEnter.
  FFreeTextHadFocus = FreeTextHasFocus();
  if (QWidget* Main = parentWidget()) Main->window()->activateWindow();
}

void TFrmAddUserAnnotationList::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  GuardCall("FrmAddUserAnnotationList", "FormResize", [this] { FormResize(); });
}

void TFrmAddUserAnnotationList::enterEvent(QEnterEvent* Event) {
  QWidget::enterEvent(Event);
  GuardCall("FrmAddUserAnnotationList", "FormMouseEnter", [this] { FormMouseEnter(); });
}

void TFrmAddUserAnnotationList::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  GuardCall("FrmAddUserAnnotationList", "FormMouseLeave", [this] { FormMouseLeave(); });
}

void TFrmAddUserAnnotationList::closeEvent(QCloseEvent* Event) {
  // Closing only hides the palette; the main window frees it when scoring ends.
  hide();
  Event->accept();
}

}  // namespace quorvel
