// The annotation tree model and its sort order.
#include "viewer/shell/scoring/AnnotationTreeModel.h"

#include <algorithm>

namespace quorvel {

namespace {

// Holds a tree of annotation nodes, sorts it and serves it to Qt views. A window fills the tree
// between BeginRebuild and EndRebuild, which reset the views around the change; RemoveNode and
// Resort alter a tree already on show and announce this to Qt themselves. Each model index carries
// a pointer to its node, and rows are computed from a node's place under its parent. The hidden
// root stands for the invalid index, so its children are the top-level rows.
int CompareIgnoringCase(const std::string& A, const std::string& B) {
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive);
}

void CollectGroups(const TAnnotationTreeNode& Node, std::vector<TAnnotationTreeNode*>& Groups) {
  for (const auto& Child : Node.Children) {
    if (Child->Item != nullptr) continue;
    Groups.push_back(Child.get());
    CollectGroups(*Child, Groups);
  }
}

// Depth first. Item must not be null, because group nodes hold a null Item and would match;
// FindItemNode keeps null out.
TAnnotationTreeNode* FindItem(const TAnnotationTreeNode& Node, const TUserAnnotationListItem* Item) {
  for (const auto& Child : Node.Children) {
    if (Child->Item == Item) return Child.get();
    if (TAnnotationTreeNode* Found = FindItem(*Child, Item)) return Found;
  }
  return nullptr;
}

}  // namespace

// Tells no view about the new row, so call it on a shown tree only between BeginRebuild and
// EndRebuild. The returned pointer stays valid while siblings are added, since the vector moves
// the unique_ptr and not the node.
TAnnotationTreeNode* TAnnotationTreeNode::AddChild(const std::string& ChildText, TUserAnnotationListItem* ChildItem,
                                                   const std::string& ChildPath) {
  auto Node = std::make_unique<TAnnotationTreeNode>();
  Node->Text = ChildText;
  Node->Item = ChildItem;
  Node->Path = ChildPath;
  Node->Parent = this;
  Children.push_back(std::move(Node));
  return Children.back().get();
}

int TAnnotationTreeNode::Row() const {
  if (Parent == nullptr) return -1;
  for (size_t I = 0; I < Parent->Children.size(); ++I) {
    if (Parent->Children[I].get() == this) return static_cast<int>(I);
  }
  return -1;
}

std::string AnnotationGroupPath(const std::string& Category, const std::string& SubCategory) {
  if (Category.empty()) return SubCategory;
  std::string Path = Category;
  Path += ':';
  Path += SubCategory;
  return Path;
}

int CompareAnnotationNodes(const TAnnotationTreeNode& A, const TAnnotationTreeNode& B, bool ByShortcuts) {
  if (!ByShortcuts) return CompareIgnoringCase(A.Text, B.Text);
  if (A.Item == nullptr || B.Item == nullptr) {
    // One side is null here, so equality means both are groups; they tie and keep their order.
    if (A.Item == B.Item) return 0;
    return A.Item == nullptr ? 1 : -1;
  }
  return CompareIgnoringCase(A.Item->ShortCuts, B.Item->ShortCuts);
}

TAnnotationTreeModel::TAnnotationTreeModel(const QStringList& Headers, int ShortcutColumn, QObject* Parent)
    : QAbstractItemModel(Parent), FHeaders(Headers), FShortcutColumn(ShortcutColumn) {}

void TAnnotationTreeModel::BeginRebuild() {
  // Opens a model reset that stays open until EndRebuild, so the two calls must come in pairs.
  beginResetModel();
  FRoot.Children.clear();
}

void TAnnotationTreeModel::EndRebuild() {
  // Sorting comes before the reset ends, so the views first read the tree in its final order.
  if (FSortColumn >= 0) SortChildren(FRoot);
  endResetModel();
}

void TAnnotationTreeModel::RemoveNode(TAnnotationTreeNode* Node) {
  if (Node == nullptr || Node->Parent == nullptr) return;
  TAnnotationTreeNode* Parent = Node->Parent;
  // Row and parent are taken before the erase, which destroys Node and its whole subtree.
  const int Row = Node->Row();
  beginRemoveRows(Parent == &FRoot ? QModelIndex() : IndexOfNode(Parent), Row, Row);
  Parent->Children.erase(Parent->Children.begin() + Row);
  endRemoveRows();
}

void TAnnotationTreeModel::SetSort(int Column, bool Ascending) {
  FSortColumn = Column;
  FAscending = Ascending;
}

void TAnnotationTreeModel::Resort() {
  if (FSortColumn < 0) return;
  emit layoutAboutToBeChanged();
  const QModelIndexList Old = persistentIndexList();
  SortChildren(FRoot);
  QModelIndexList New;
  New.reserve(Old.size());
  // An old index still leads to its node, because sorting moves the owning pointers and leaves the
  // nodes in place. IndexOfNode then finds the new row, so a node that went from row 0 to row 2
  // keeps its selection and expanded state.
  for (const QModelIndex& I : Old) New.push_back(IndexOfNode(NodeOf(I), I.column()));
  changePersistentIndexList(Old, New);
  emit layoutChanged();
}

void TAnnotationTreeModel::SortChildren(TAnnotationTreeNode& Node) {
  const bool ByShortcuts = FSortColumn == FShortcutColumn;
  std::stable_sort(Node.Children.begin(), Node.Children.end(), [&](const auto& A, const auto& B) {
    const int C = CompareAnnotationNodes(*A, *B, ByShortcuts);
    // Both comparisons are strict, so nodes that compare equal keep their present order in either
    // direction. Descending also turns the rule for groups round: by shortcuts they then come
    // first.
    return FAscending ? C < 0 : C > 0;
  });
  for (const auto& Child : Node.Children) SortChildren(*Child);
}

QModelIndex TAnnotationTreeModel::IndexOfNode(const TAnnotationTreeNode* Node, int Column) const {
  // The root has no index of its own; Qt knows it as the invalid index.
  if (Node == nullptr || Node == &FRoot) return {};
  // Qt's index holds a plain pointer; the model never changes a node through it.
  auto* Plain = const_cast<TAnnotationTreeNode*>(Node);
  return createIndex(Node->Row(), Column, Plain);
}

TAnnotationTreeNode* TAnnotationTreeModel::NodeOf(const QModelIndex& Index) const {
  return Index.isValid() ? static_cast<TAnnotationTreeNode*>(Index.internalPointer()) : nullptr;
}

TAnnotationTreeNode* TAnnotationTreeModel::FindItemNode(const TUserAnnotationListItem* Item) const {
  return Item == nullptr ? nullptr : FindItem(FRoot, Item);
}

std::vector<TAnnotationTreeNode*> TAnnotationTreeModel::GroupNodes() const {
  std::vector<TAnnotationTreeNode*> Groups;
  CollectGroups(FRoot, Groups);
  return Groups;
}

QModelIndex TAnnotationTreeModel::index(int Row, int Column, const QModelIndex& Parent) const {
  const TAnnotationTreeNode* P = Parent.isValid() ? NodeOf(Parent) : &FRoot;
  if (P == nullptr || Row < 0 || Column < 0 || Column >= FHeaders.size() ||
      static_cast<size_t>(Row) >= P->Children.size()) {
    return {};
  }
  return createIndex(Row, Column, P->Children[static_cast<size_t>(Row)].get());
}

QModelIndex TAnnotationTreeModel::parent(const QModelIndex& Index) const {
  const TAnnotationTreeNode* Node = NodeOf(Index);
  // Children of the root are top-level rows, whose parent must be the invalid index.
  if (Node == nullptr || Node->Parent == nullptr || Node->Parent == &FRoot) return {};
  return IndexOfNode(Node->Parent);
}

int TAnnotationTreeModel::rowCount(const QModelIndex& Parent) const {
  // By Qt's convention only column 0 has children; other cells of a row report none.
  if (Parent.isValid() && Parent.column() != 0) return 0;
  const TAnnotationTreeNode* P = Parent.isValid() ? NodeOf(Parent) : &FRoot;
  return P == nullptr ? 0 : static_cast<int>(P->Children.size());
}

int TAnnotationTreeModel::columnCount(const QModelIndex&) const { return static_cast<int>(FHeaders.size()); }

QVariant TAnnotationTreeModel::data(const QModelIndex& Index, int Role) const {
  const TAnnotationTreeNode* Node = NodeOf(Index);
  if (Node == nullptr) return {};
  // Once set, CellData answers for every role and column, and the plain text below is not used.
  if (CellData) return CellData(*Node, Index.column(), Role);
  if (Role == Qt::DisplayRole && Index.column() == 0) return QString::fromStdString(Node->Text);
  return {};
}

QVariant TAnnotationTreeModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Section < 0 || Section >= FHeaders.size()) return {};
  if (Role == Qt::DisplayRole) return FHeaders[Section];
  return {};
}

Qt::ItemFlags TAnnotationTreeModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace quorvel
