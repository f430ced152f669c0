// The tree of annotation definitions that the palette and the list editor show: group nodes
// (a category, or a subcategory below it) and item nodes that point at definitions of a
// list they do not own. The windows build the nodes; the model hands them to a QTreeView,
// asks its window for the cells and sorts the way the scoring windows sort: by the node
// texts or by the shortcut texts, ignoring case, nodes without a definition after those
// with one, the whole order reversed when descending.
//
// GUI thread only. The item pointers are only valid until the owning list deletes items:
// a window clears or rebuilds the tree before any change that may free them.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/shell/scoring/UserAnnotationList.h"

namespace quorvel {

struct TAnnotationTreeNode {
  std::string Text;
  // The definition of an item node; null for group nodes.
  TUserAnnotationListItem* Item = nullptr;
  // The key of a group node's expanded state: "Category" or "Category:SubCategory".
  std::string Path;
  // The expanded state a rebuild gives a group node in the view.
  bool Expanded = true;
  TAnnotationTreeNode* Parent = nullptr;
  std::vector<std::unique_ptr<TAnnotationTreeNode>> Children;

  TAnnotationTreeNode* AddChild(const std::string& ChildText, TUserAnnotationListItem* ChildItem,
                                const std::string& ChildPath = "");
  // The row of this node under its parent; -1 for the root.
  int Row() const;
};

// The path of a subcategory's group node: "Category:SubCategory", or the subcategory alone
// below no category.
std::string AnnotationGroupPath(const std::string& Category, const std::string& SubCategory);

// Negative when A sorts before B in ascending order. ByShortcuts compares the items' stored
// shortcut texts, otherwise the node texts; both ignore case.
int CompareAnnotationNodes(const TAnnotationTreeNode& A, const TAnnotationTreeNode& B, bool ByShortcuts);

class TAnnotationTreeModel : public QAbstractItemModel {
 public:
  using TCellData = std::function<QVariant(const TAnnotationTreeNode& Node, int Column, int Role)>;

  // ShortcutColumn is the column sorted by shortcut texts.
  TAnnotationTreeModel(const QStringList& Headers, int ShortcutColumn, QObject* Parent);

  // A rebuild empties the tree; the window adds nodes under Root() and ends it, which sorts
  // the tree by the sort column when one is set.
  void BeginRebuild();
  void EndRebuild();
  TAnnotationTreeNode& Root() { return FRoot; }
  // Removes a node and its children from a tree that is shown.
  void RemoveNode(TAnnotationTreeNode* Node);

  // -1 means unsorted.
  int SortColumn() const { return FSortColumn; }
  bool Ascending() const { return FAscending; }
  void SetSort(int Column, bool Ascending);
  // Sorts the shown tree again, keeping the view's expanded and selected nodes.
  void Resort();

  QModelIndex IndexOfNode(const TAnnotationTreeNode* Node, int Column = 0) const;
  TAnnotationTreeNode* NodeOf(const QModelIndex& Index) const;
  // The node showing Item; null when none does.
  TAnnotationTreeNode* FindItemNode(const TUserAnnotationListItem* Item) const;
  // Every group node, parents before children.
  std::vector<TAnnotationTreeNode*> GroupNodes() const;
  TCellData CellData;

  QModelIndex index(int Row, int Column, const QModelIndex& Parent) const override;
  QModelIndex parent(const QModelIndex& Index) const override;
  int rowCount(const QModelIndex& Parent) const override;
  int columnCount(const QModelIndex& Parent) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

 private:
  void SortChildren(TAnnotationTreeNode& Node);

  QStringList FHeaders;
  int FShortcutColumn;
  TAnnotationTreeNode FRoot;
  int FSortColumn = -1;
  bool FAscending = true;
};

}  // namespace quorvel
