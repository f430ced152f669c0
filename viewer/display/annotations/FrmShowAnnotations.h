// The small floating window that lists the annotations of the open recordings, all of them
// or those that a set of annotation filters selects, each line coloured after its filter.
// It stays above the main window (as its tool window; modal dialogs stay above it) without
// taking the focus when shown, turns translucent when the mouse leaves it, marks the
// annotations that start inside the active time window, and a double click moves the active
// time window to an annotation. Its filter menu offers built-in filters and the custom
// filters of "CustomAnnotationFilters".
//
// The shell creates it, gives it the screen (SetContainer) and calls RefreshList after
// annotations changed. It must be given SetContainer(nullptr) before the files list goes.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "viewer/display/dialogs/FrmModifyAnnotationSignals.h"
#include "viewer/display/helpers/annotations/AnnotationFilterLines.h"
#include "viewer/display/helpers/annotations/CustomAnnotationFilterExpressionList.h"

class QAction;
class QMenu;
class QMenuBar;
class QTableView;

namespace quorvel {

class IAnnotationsScreen;
class TAnnotationLinesModel;
class TCustomEDFFilesList;
class TObject;
enum TEDFFilesListChange : int32_t;

// The opacity while the mouse is over the window and while it is not.
inline constexpr int32_t AnnotationsWindowOpaque = 255;
inline constexpr int32_t AnnotationsWindowTranslucent = 150;
// Menu tags of the custom filters start here.
inline constexpr int32_t CustomFilterTagBase = 1000;

class TFrmShowAnnotations : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmShowAnnotations(QWidget* Parent = nullptr);
  ~TFrmShowAnnotations() override;

  void SetContainer(IAnnotationsScreen* Screen);
  void RefreshList();
  bool GetShowAll() const;
  int32_t AlphaBlendValue() const { return FAlphaBlendValue; }
  void SetFadeOnEveryLeave(bool On) { FFadeOnEveryLeave = On; }
  const TCustomAnnotationFilterExpressionList& CustomFilters() const { return FCustomFilters; }
  const TAnnotationFilterList& ActiveFilters() const { return FActiveFilters; }
  TAnnotationLinesModel& Lines() const { return *FModel; }

  // Reads the custom filters from FileName when it exists, else from the built-in
  // document, and rebuilds their menu items. Errors are logged; the window then works
  // without custom filters.
  void LoadCustomFilters(const std::string& FileName);
  // "CustomAnnotationFilters" in the program's folder.
  static std::string DefaultCustomFiltersFileName();

  // The signal picker given to the filter dialog, and how that dialog is run (modally
  // unless a test runs it).
  TAnnotationSignalPicker OnSelectFileSignal;
  std::function<bool(TFrmModifyAnnotationSignals& Dialog)> OnExecuteFilterDialog;

  // The handlers (the menu items and the grid run them through the exception guard).
  void MenuItem_AllClick();
  void MenuItem_BlockStandardScoringsClick();
  void MenuItem_ShowVideoClipsClick();
  void CustomFilterClick(int32_t Tag);
  void MenuItem_CloneFiltersOfActiveSignalClick();
  void MenuItem_CloneFiltersOfActiveTimeWindowClick();
  void MenuItem_EditfilterClick();
  void MenuItem_LabelsbehindClick();
  void SGAnnotationsDblClick(int32_t Row);
  void FormFontChange();
  void UpdateCloneMenuItems();
  void MouseEnter();
  // Outside: whether the mouse really left the window's rectangle.
  void MouseLeave(bool Outside);
  // The hint of a data row, empty (and any hint cancelled) outside data rows or while the
  // list is being rebuilt.
  QString HintAt(int32_t Row);

  QMenuBar* MainMenu;
  QMenu* MenuItem_View;
  QAction* MenuItem_All;
  QMenu* MenuItem_Filtered;
  QAction* MenuItem_Blockstandardscorings;
  QAction* MenuItem_ShowVideoClips;
  QAction* MenuItem_DividerCustomFilters;
  QAction* MenuItem_Clonefiltersofactivesignal;
  QAction* MenuItem_ClonefiltersofactiveTimeWindow;
  QAction* MenuItem_EditFilter;
  QAction* N1;
  QAction* MenuItem_Labelsbehind;
  QAction* N2;
  QTableView* SGAnnotations;

 protected:
  void changeEvent(QEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SetAlphaBlendValue(int32_t Value);
  void SetFiltered(bool On);
  void RebuildLines();
  void FilesListChanged(TObject* Sender, TEDFFilesListChange Kind);
  void Subscribe(IAnnotationsScreen* Screen);
  // One filter per annotation signal of every open EDF+ file, all with Filter.
  void FilterAllAnnotationSignals(const std::string& Filter);
  bool FilesOpen() const;

  IAnnotationsScreen* FScreen = nullptr;
  TCustomEDFFilesList* FSubscribed = nullptr;
  TCustomAnnotationFilterExpressionList FCustomFilters;
  TAnnotationFilterList FActiveFilters;
  TAnnotationLinesModel* FModel;
  int32_t FAlphaBlendValue = AnnotationsWindowTranslucent;
  bool FRefreshing = false;
  bool FFadeOnEveryLeave = false;
};

}  // namespace quorvel
