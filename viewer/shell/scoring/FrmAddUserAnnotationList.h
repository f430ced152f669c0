// The annotation palette of manual scoring: a floating, translucent tool window of its parent
// (the main window, above which it stays; a modal dialog comes above it) that lists the
// annotation definitions by list kind (tabs) and optionally by category, with their
// keys and a lock column for sticky items, a box for free text, and the editors of the
// laboratory and user lists. It changes no annotation itself: it hands the item to use to
// OnUseAnnotation, and keys it has no item for to the key sink it is given.
//
// GUI thread only. The palette owns its definitions; the tree nodes point into them and are
// rebuilt (or emptied first) whenever definitions may be freed, and the locked item is
// dropped before a list kind is replaced. Temporary items it hands out live only for the
// call of OnUseAnnotation.
#pragma once

#include <QIcon>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/mru/MRUList.h"
#include "viewer/shell/scoring/ScoringKeys.h"
#include "viewer/shell/scoring/UserAnnotationList.h"

class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QModelIndex;
class QPushButton;
class QTabBar;
class QTreeView;

namespace quorvel {

class TAnnotationTreeModel;
struct TAnnotationTreeNode;

// Action ids of the temporary item the palette uses after every click in its tree: an item
// is locked now, or none is.
inline constexpr int32_t cPaletteItemLocked = 1001;
inline constexpr int32_t cPaletteItemUnlocked = 1002;

class TFrmAddUserAnnotationList : public QWidget {
  Q_OBJECT

 public:
  using TUseAnnotationEvent = std::function<void(QObject* Sender, TUserAnnotationListItem* Item)>;
  using TSaveListEvent = std::function<void(QObject* Sender, TUserAnnotationsListType Kind, bool& Handled)>;
  // A key the palette has no item for; FromPalette says the palette passes it on, so the
  // receiver does not hand it back. Setting Key to 0 consumes it.
  using TKeySink = std::function<void(uint16_t& Key, TShiftState Shift, bool FromPalette)>;

  // Parent: the main window, which takes the focus when the mouse leaves the palette.
  explicit TFrmAddUserAnnotationList(QWidget* Parent = nullptr);
  ~TFrmAddUserAnnotationList() override;
  TFrmAddUserAnnotationList(const TFrmAddUserAnnotationList&) = delete;
  TFrmAddUserAnnotationList& operator=(const TFrmAddUserAnnotationList&) = delete;

  // ---- Used by the main window ----

  // Appends the definitions of a document, then drops duplicates; the tree is rebuilt once.
  bool LoadListFromStream(TUserAnnotationsListType Kind, TStream* Stream);
  bool LoadListFromFile(TUserAnnotationsListType Kind, const std::string& FileName);
  bool SaveListToFile(TUserAnnotationsListType ListType, TUserAnnotationsListType FilterKind,
                      const std::string& FileName, std::string* Error = nullptr) const;
  // Enables the editor of the laboratory list, the user list or both (ualtAll).
  void SetListEditable(TUserAnnotationsListType Kind, bool Enabled);
  // Adds an action item (category "Actions") and the tab "Actions"; its index.
  int32_t AddAction(const std::string& Text, int32_t ActionId, const std::string& Hint, bool Sticky,
                    const std::string& ShortCut);
  int32_t AddItem(std::unique_ptr<TUserAnnotationListItem> Item);
  void UnlockItem();
  void LockItemByActionId(int32_t Id);
  TUserAnnotationListItem* LockedItem() const { return FLockedItem; }
  // The key handler, also called by the main window for every key it receives. Uses the
  // first item with the key's text and sets Key.Key to 0; nothing while the free-text box
  // has the focus. Other keys go to KeyDownSink when the palette has the focus.
  void FormKeyDown(TScoringKey& Key);
  void FormKeyUp(uint16_t& Key, TShiftState Shift);
  // Follows the display container's dragging: the palette stays opaque meanwhile.
  void SetContainerDragging(bool Dragging) { FContainerDragging = Dragging; }

  TUseAnnotationEvent OnUseAnnotation;
  TSaveListEvent OnSaveList;
  TKeySink KeyDownSink;
  TKeySink KeyUpSink;
  // Runs a list editor modally; its result code (QDialog::Accepted for OK).
  std::function<int(QDialog& Dialog)> ExecDialog;

  // ---- State ----

  TUserAnnotationList& Items() { return FItems; }
  bool ShowCategories() const { return FShowCategories; }
  bool ShortcutsOnly() const { return FShortcutsOnly; }
  TAnnotationTreeModel& TreeModel() { return *FModel; }
  // The lock column's images: 0 unlocked, 1 locked.
  const QIcon& LockImage(int Index) const { return FImageList[Index == 1 ? 1 : 0]; }
  // The kind of the selected tab.
  TUserAnnotationsListType TabKind() const;

  // ---- Handlers ----

  void RefreshTree();
  void RebuildTree();
  void FillGroup(TAnnotationTreeNode& Parent, TUserAnnotationsListType Kind, const std::string& Category);
  void TCCategoriesChange();
  void VTAnnotationsClick(const QModelIndex& Index);
  // A press on a header section: the left button sorts by it (again: the other way round),
  // any other button switches sorting off.
  void VTAnnotationsHeaderClick(int Column, Qt::MouseButton Button);
  void BtnUseClick();
  void MenuItem_ShowCategoriesClick();
  void MenuItem_ShowshortcutsonlyClick();
  void SetShortcutsOnly(bool Value);
  void MenuItem_EditClick(TUserAnnotationsListType Kind);
  void MenuItem_CloseClick();
  void FormResize();
  void FormMouseEnter();
  void FormMouseLeave();

  // ---- Controls ----

  QMenuBar* MainMenu;
  QMenu* MenuItem_File;
  QMenu* MenuItem_Editlist;
  QAction* MenuItem_EditLaboratory;
  QAction* MenuItem_EditUser;
  QAction* MenuItem_Spacer1;
  QAction* MenuItem_Close;
  QMenu* MenuItem_View;
  QAction* MenuItem_MainShowCatagories;
  QAction* MenuItem_MainShowShortcutsonly;
  QMenu* PopupMenu;
  QAction* MenuItem_ShowCategories;
  QAction* MenuItem_Showshortcutsonly;
  QWidget* PnlTop;
  QTabBar* TCCategories;
  QTreeView* VTAnnotations;
  QWidget* PnlBottom;
  QLabel* LblFreeText;
  QComboBox* CBFreeText;
  QPushButton* BtnUse;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void Use(TUserAnnotationListItem* Item);
  // Uses a temporary item and frees it.
  void UseTemporary(int32_t ActionId, const std::string& Text);
  void StoreExpandedStates();
  // Empties the tree (its states stored), before definitions may be freed.
  void ClearTree();
  void ApplyExpandedStates();
  bool StoredExpanded(const std::string& Path) const;
  QVariant CellData(const TAnnotationTreeNode& Node, int Column, int Role) const;
  void DeselectNode(const QModelIndex& Index);
  void FitColumns(int ChangedColumn);
  void UpdateViewChecks();
  void FillFreeTextList();
  // The key handling with the palette's own focus known.
  void KeyDown(TScoringKey& Key, bool PaletteHasFocus);
  bool FreeTextHasFocus() const;
  bool KeyReachedChildFirst() const;

  TUserAnnotationList FItems;
  TUserAnnotationListItem* FLockedItem = nullptr;
  bool FShowCategories = false;
  bool FShortcutsOnly = false;
  // Expanded state of group nodes by their path, ignoring case.
  std::map<std::string, bool> FExpandedNodes;
  int32_t FTreeUpdateCount = 0;
  bool FContainerDragging = false;
  bool FFreeTextHadFocus = false;
  int32_t FSavedWidth = 0;
  bool FFittingColumns = false;
  TMRUList FFreeTextMRU;
  TAnnotationTreeModel* FModel;
  // The lock column's images: 0 unlocked, 1 locked.
  std::array<QIcon, 2> FImageList;
};

// The window opacity of the palette with the mouse over it and away from it.
inline constexpr int32_t cPaletteAlphaActive = 255;
inline constexpr int32_t cPaletteAlphaInactive = 150;

}  // namespace quorvel
