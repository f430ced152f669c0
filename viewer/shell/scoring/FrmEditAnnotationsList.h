// The dialog that edits one kind of annotation definitions (the laboratory's or the user's
// own list): a tree by category and subcategory on the left, the details of the chosen
// definition on the right, with adding, removing, validation of the details and the
// shortcut editor. The palette gives it a copy of the kind's definitions and takes the
// result back when it ends with OK and its list has changed.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/Prompter.h"
#include "viewer/shell/scoring/UserAnnotationList.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSplitter;
class QTreeView;

namespace quorvel {

class TAnnotationTreeModel;
struct TAnnotationTreeNode;

// Whether a duration text is valid: it converts (separators detected) to -1 (not given) or
// to a number of 0 or more.
bool IsValidAnnotationDuration(const std::string& Text);

// Made for one use. GUI thread only. The dialog owns the definitions it edits; the tree
// nodes point into them and are removed before a definition is freed.
class TFrmEditAnnotationsList : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEditAnnotationsList(QWidget* Parent = nullptr);
  ~TFrmEditAnnotationsList() override;
  TFrmEditAnnotationsList(const TFrmEditAnnotationsList&) = delete;
  TFrmEditAnnotationsList& operator=(const TFrmEditAnnotationsList&) = delete;

  // The caption names the kind ("Laboratory Annotations List Editor"); the tree is rebuilt.
  void SetListKind(TUserAnnotationsListType Kind);
  TUserAnnotationsListType ListKind() const { return FListKind; }
  // The definitions; fill them inside BeginUpdate/EndUpdate.
  TUserAnnotationList& Items() { return FItems; }
  // Whether the list differs from what the dialog received.
  bool IsListChanged() const { return FListChanged; }
  // 0 browsing, 1 editing the current item, 2 adding a new one.
  uint8_t EditState() const { return FEditState; }
  TUserAnnotationListItem* CurrentItem() const { return FCurrentItem; }
  TAnnotationTreeModel& TreeModel() { return *FModel; }

  // Runs the shortcut editor modally; its result code (QDialog::Accepted for OK).
  std::function<int(QDialog& Dialog)> ExecDialog;

  // ---- Handlers ----

  void RebuildTree();
  void ListChanged();
  void VTAnnotationsClick();
  void VTAnnotationsHeaderClick(int Column, Qt::MouseButton Button);
  void ShowItem(TUserAnnotationListItem* Item);
  void CBCategoryChange();
  void EdtTextChange();
  void SetEditState(uint8_t State);
  void BtnAddClick();
  void BtnCancelClick();
  void BtnSaveChangesClick();
  void BtnRemoveClick();
  void BtnEditShortCutsClick();
  void BtnCloseClick();
  void FormCloseQuery(bool& CanClose);
  bool ValidateDetails();
  // Selects the node of Item and scrolls it into view.
  void SelectItem(const TUserAnnotationListItem* Item);

  // ---- Controls ----

  QWidget* PnlAnnotationsList;
  QGroupBox* GBAnnotationList;
  QTreeView* VTAnnotations;
  QWidget* PnlAddRemove;
  QPushButton* BtnAdd;
  QPushButton* BtnRemove;
  QSplitter* Splitter;
  QWidget* PnlEdit;
  QWidget* PnlDetails;
  QGroupBox* GBDetails;
  QLabel* LblCategory;
  QComboBox* CBCategory;
  QLabel* LblSubCategory;
  QComboBox* CBSubCategory;
  QLabel* LblText;
  QLineEdit* EdtText;
  QLabel* LblDefDuration;
  QLineEdit* EdtDefDuration;
  QLabel* LblMinDuration;
  QLineEdit* EdtDurationMin;
  QLabel* LblMaxDuration;
  QLineEdit* EdtDurationMax;
  QLabel* LblShortcut;
  QLineEdit* EdtShortcuts;
  QPushButton* BtnEditShortCuts;
  QLabel* LblHint;
  QLineEdit* EdtHint;
  QCheckBox* CBSticky;
  QWidget* PnlEditButtons;
  QPushButton* BtnSaveChanges;
  QPushButton* BtnCancel;
  QPushButton* BtnClose;

 public slots:
  // Escape and the title bar's close both ask first.
  void reject() override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  QVariant CellData(const TAnnotationTreeNode& Node, int Column, int Role) const;
  void FillCategories();
  void StoreExpandedStates();
  void MarkListChanged();

  TUserAnnotationList FItems;
  TUserAnnotationsListType FListKind = ualtUser;
  TUserAnnotationListItem* FCurrentItem = nullptr;
  // The item being added, not yet in the list.
  std::unique_ptr<TUserAnnotationListItem> FNewItem;
  uint8_t FEditState = 0;
  bool FListChanged = false;
  std::map<std::string, bool> FExpandedNodes;
  bool FBusy = false;
  bool FClosing = false;
  TModalResult FModalResult = mrOk;
  TAnnotationTreeModel* FModel;
};

}  // namespace quorvel
