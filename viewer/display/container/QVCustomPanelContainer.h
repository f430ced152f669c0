// The panel container: the widget of the screen that stacks the time windows. A time window
// is a signal page (file panel) on the right and its label column entry (calibration panel)
// on the left at the same height; the time navigator lies above the pages, a splitter
// between the label column and the pages. The container owns the panels, keeps the active
// window, the time synchronisation mode and the update bracket, lays the windows out inside
// its height by hand (explicit geometry, no Qt layouts inside the two columns), keeps the
// windows' periods in step, pages, moves rows between windows by drag and drop, and records
// every user-visible change as one named step in its undo/redo history. It draws nothing and
// reads no data: subclasses add what rows show, the user interface and the layout text a
// step stores.
//
// GUI thread only. A screen-data load pumps the message queue while a file panel is busy:
// structural commands that arrive then (RunWhenIdle) abort the load and run after it has
// unwound, and panels taken out of the lists are deleted from the event loop (deleteLater),
// never inside a handler that may still be running on them. Steps, update brackets and
// freezes close by RAII, also when an operation raises.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/HPDateTime.h"
#include "foundation/UndoRedo.h"
#include "viewer/display/calibration/QVCustomSignalCalibrationPanel.h"
#include "viewer/display/helpers/PanelContainerRules.h"
#include "viewer/display/panels/FGDrawPanel.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/panels/QVTimeNavigatorPanel.h"

class QTimer;

namespace quorvel {

class TCustomHint;
class TSplitterWithButton;

// The drag of a signal row from one label column to another (or to another place in the
// same one). It erases the drop marker it left when it goes.
class TDragCalibrationClass {
 public:
  TDragCalibrationClass(TQVCustomSignalCalibrationPanel* SourcePanel, int32_t RowIndex);
  ~TDragCalibrationClass();
  TDragCalibrationClass(const TDragCalibrationClass&) = delete;
  TDragCalibrationClass& operator=(const TDragCalibrationClass&) = delete;

  // crNoDrop when not accepted, the "DRAGADD" cursor with Ctrl down, else crDrag.
  TCursor GetDragCursor(bool Accepted, TShiftState Shift) const;
  // Draws the snapshot of the marked panel back and forgets it.
  void EraseDropMark();

  QPointer<TQVCustomSignalCalibrationPanel> DropTargetPanel;
  int32_t RowIndex;
  QPointer<TQVCustomSignalCalibrationPanel> SourcePanel;
};

class TQVCustomPanelContainer : public QWidget {
  Q_OBJECT

 public:
  using TFilePanelClass = std::function<std::unique_ptr<TQVCustomFilePanel>()>;
  using TCalibrationPanelClass = std::function<std::unique_ptr<TQVCustomSignalCalibrationPanel>()>;
  using TNotifyEvent = std::function<void(QObject* Sender)>;
  using TSelectionsChangeEvent = std::function<void(TQVCustomFilePanelSelectionList* Sender, int32_t WindowIndex)>;

  static constexpr int32_t HeaderHeight = 18;
  static constexpr int32_t NavigatorHeight = 19;
  static constexpr int32_t LabelColumnWidth = 150;
  static constexpr int32_t SplitterWidth = 8;

  TQVCustomPanelContainer();
  ~TQVCustomPanelContainer() override;

  // Gives the container its parent; the first parent builds the child controls and the
  // first window (so does the first show of a container without a parent).
  void SetParent(QWidget* Parent);

  // ---- Virtual operations, in the design's order ----

  virtual bool CheckWindowsFit(int32_t NewHeight);
  virtual std::unique_ptr<TCustomUndoRedoList> CreateUndoRedoList();
  // Adds an empty row to calibration panel W; its index.
  virtual int32_t AddSignalRow(int32_t W);
  // -1 when a panel cannot be made (nothing is added). Outside a batch (below) the new
  // window becomes the active one and every window is resized to make room for it.
  virtual int32_t AddTimeWindow(const TFilePanelClass& FilePanelClass,
                                const TCalibrationPanelClass& CalibrationPanelClass, bool Visible);
  virtual void PanelDblClick(TQVCustomPanel* Sender, TPanelArea Area) = 0;
  virtual void DoActivePeriod(TQVCustomTimingPanel* Sender, const IHPDateTime& Start, const IHPDateTime& End);
  virtual void CalibrationChanged(QObject* Sender);
  virtual void CalibrationHeightChanged(QObject* Sender);
  virtual void CalibrationRowsChanged(QObject* Sender);
  virtual void DoPanelPeriodChanged(TQVCustomTimingPanel* Sender, const IHPDateTime& Start, const IHPDateTime& End);
  virtual void DoNavigatorPeriodDrag(TQVCustomTimingPanel* Sender, const IHPDateTime& Start, const IHPDateTime& End);
  virtual void DoNavigatorPeriod(TQVCustomTimingPanel* Sender, const IHPDateTime& Start, const IHPDateTime& End);
  // Holds an edge drag's Y so that neither window falls below the minimum height.
  virtual void ConstrainSplitter(TQVCustomPanel* Panel, TQVCustomPanel* Neighbour, int32_t& Y, int32_t& X,
                                 TPanelArea AreaCode);
  virtual void PanelMouseDown(TQVCustomPanel* Sender, TMouseButton Button, TShiftState Shift, TPanelArea Area,
                              int32_t X, int32_t Y) = 0;
  virtual void PanelMouseMove(TQVCustomPanel* Sender, TShiftState Shift, bool& Redraw, TPanelArea Area, int32_t X,
                              int32_t Y) = 0;
  virtual void PanelMouseUp(TQVCustomPanel* Sender, TMouseButton Button, TShiftState Shift, TPanelArea Area, int32_t X,
                            int32_t Y) = 0;
  virtual void RemoveSignal(int32_t W, int32_t R);
  virtual void SelectSignalRow(int32_t R);
  virtual void SetActiveSignalRow(int32_t W, int32_t R);
  virtual void SetWindowPeriodNoSync(int32_t W, const IHPDateTime& Start, const IHPDateTime& End);
  virtual void SetWindowHeights(const TDynIntegerArray& Heights, bool RelayoutRows);
  virtual void RelayoutWindows();
  virtual int32_t GetActiveSignalIndex();
  virtual TCalibrationPanelClass GetCalibrationPanelClass();
  virtual TFilePanelClass GetFilePanelClass();
  virtual bool NeedsDataReload(int32_t W);
  // The item a new undo step holds; null here (the history then makes plain items).
  virtual std::unique_ptr<TCustomUndoRedoListItem> CreateUndoItem();
  virtual void CreateChildControls();
  virtual void RemoveAllSignals(int32_t W);
  virtual bool ResizeTimeWindows(bool Equal, int32_t Total, int32_t MinHeight, const TDynIntegerArray& Adjustable,
                                 const TDynIntegerArray& Fixed);
  // Re-applies the state an undo item describes; nothing here.
  virtual void RestoreUndoItem(TObject* Item);
  virtual void SetActiveSignal(int32_t R);
  virtual void RebuildCalibrationLines(int32_t W);
  virtual void RefreshTimeWindowData(int32_t W, bool Flag);
  virtual void SetOnTimeWindowPeriodChange(TNotifyEvent Event);
  virtual void LockPanels(bool Unlock);
  virtual void SetInteractionLocked(bool Value);
  virtual void EndScreenUpdate();
  virtual void BeginScreenUpdate();
  virtual int32_t NewTimeWindow(bool Visible);
  virtual int32_t CloneSignalRow(int32_t W, int32_t R);
  virtual int32_t CopySignalRowTo(int32_t W, int32_t R, int32_t TargetW);
  virtual void PanelMouseWheel(TQVCustomPanel* Sender, TShiftState Shift, int32_t WheelDelta, QPoint MousePos,
                               bool& Handled) = 0;
  virtual void MoveSignalRow(int32_t W, int32_t From, int32_t To);
  virtual void MoveSignalRowTo(int32_t SrcW, int32_t SrcRow, bool Clone, int32_t& DstRow, int32_t DstW);
  virtual void PageForward(int32_t N);
  virtual void GetTimeWindowCaption(int32_t W, std::string& Text) = 0;
  virtual void MoveTimeWindowDown(int32_t W);
  virtual void MoveTimeWindowUp(int32_t W);
  virtual void RemoveAllTimeWindows();
  virtual void RemovePane(int32_t W, int32_t R) = 0;
  virtual void RemoveTimeWindow(int32_t W);
  // End empty: the window keeps its duration.
  virtual void SetTimeWindowPeriod(int32_t W, const IHPDateTime& Start, const IHPDateTime& End);
  virtual void SwapTimeWindows(int32_t I, int32_t J);

  // ---- Windows ----

  int32_t GetTimeWindowCount() const { return static_cast<int32_t>(FFilePanels.size()); }
  // Raise EPanelContainer for an index that names no window.
  TQVCustomFilePanel* GetFilePanel(int32_t W) const;
  TQVCustomSignalCalibrationPanel* GetCalibrationPanel(int32_t W) const;
  // Null when no window is active.
  TQVCustomFilePanel* GetActiveFilePanel() const;
  TQVCustomSignalCalibrationPanel* GetActiveCalibrationPanel() const;
  bool IsValidWindow(int32_t W) const { return W >= 0 && W < GetTimeWindowCount(); }
  // The window of a file or calibration panel; -1 for anything else.
  int32_t IndexOfPanel(const QObject* Panel) const;
  // The panel of the same kind in the window above (Below false) or below; null at the ends.
  TQVCustomPanel* GetNeighbourPanel(const TQVCustomPanel* Panel, bool Below) const;
  void GetWindowHeights(TDynIntegerArray& Heights) const;
  TDynIntegerArray WindowHeights() const;
  // Makes window W tall enough for RowsHeight pixels of rows, the other windows giving way while each keeps the
  // labels its rows show. False, with nothing changed, when they cannot give so much.
  bool GrowWindowRows(int32_t W, int32_t RowsHeight);
  void SetActiveTimeWindow(int32_t W);
  std::string GetDisplayedPatientID() const;
  void SetDisplayedPatientID(const std::string& Text);

  // ---- Update bracket ----

  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }
  int32_t UpdateCount() const { return FUpdateCount; }

  // ---- Queries over the panels ----

  bool IsBusy() const;
  bool IsDragging() const;
  void AbortDrawing();
  // Runs Command now, or, while a file panel is busy, aborts its load and runs it once
  // every panel is idle again (from the event loop, after the load has unwound).
  void RunWhenIdle(std::function<void()> Command);
  int32_t PendingCommandCount() const { return static_cast<int32_t>(FDeferred.size()); }

  // ---- Settings handed to all panels ----

  void SetAutoClearSelections(bool Value);
  void SetMouseMoveDrawOptions(int32_t Value);
  // The mouse cursor's mode of every file panel, new ones too (mcmSelection, mcmCursorTracking).
  void SetMouseCursorMode(int32_t Mode);
  void SetTimeTickMarksFormat(const std::string& Text);
  void SetShowRangeInSignalPane(bool Value);
  void RebuildAllCalibrationLines();
  void UpdateHintArea();
  // Keeps the client panel no lower than the windows and their drawn signals need.
  void UpdateMinimumHeight();
  // While windows are added in a batch, each new window is placed below the others without
  // resizing them or becoming active: resizing every window (and drawing it) for each new
  // one made adding n windows cost n x n draws. The caller sets the heights of all windows
  // and the active one after the batch (SetWindowHeights, SetActiveTimeWindow); the batch's
  // end keeps the client panel as high as the windows need.
  void BeginWindowBatch() { ++FWindowBatch; }
  void EndWindowBatch();
  bool InWindowBatch() const { return FWindowBatch > 0; }

  // ---- Layout commands ----

  void MakeAllTimeWindowsSameSize();
  void SetTimeWindowHeightPercent(int32_t W, double Percent);
  // The height the windows share: the client panel less the navigator.
  int32_t WindowsTotalHeight() const;

  // ---- Periods, paging and row moves ----

  void PageBackward(int32_t N) { PageForward(-N); }
  // The active window at the start or the end of the recordings, its duration kept (a screen that pages on epochs
  // keeps its pages on them).
  virtual void GotoFirstPage();
  virtual void GotoLastPage();
  void SetTimeWindowDuration(int32_t W, long double Seconds);
  void SetTimeSynchronisationMode(uint8_t Mode);
  // Up moves the row up (down at the top); W -1 the active window, R -1 its active row.
  void MoveSignalUpDown(bool Up, int32_t W = -1, int32_t R = -1);
  void MarkActivePeriod(int32_t W, const IHPDateTime& Start, const IHPDateTime& End);
  void ApplySynchronisedPeriod(int32_t W, const IHPDateTime& Start, const IHPDateTime& End);

  // ---- Row drag and drop ----

  // A drag of row RowIndex of Sender begins.
  void CalibrationPanelStartDrag(TQVCustomSignalCalibrationPanel* Sender, std::unique_ptr<TDragCalibrationClass>& Drag);
  // Whether a drop on Sender at (X, Y) is accepted; shows the insertion marker.
  void CalibrationPanelDragOver(TQVCustomSignalCalibrationPanel* Sender, TDragCalibrationClass& Drag, int32_t X,
                                int32_t Y, bool& Accept);
  void CalibrationPanelDragDrop(TQVCustomSignalCalibrationPanel* Sender, TDragCalibrationClass& Drag, int32_t X,
                                int32_t Y);
  // The running row drag (null when none).
  TDragCalibrationClass* RowDrag() const { return FRowDrag.get(); }
  // Ends a running row drag without a drop.
  void CancelRowDrag();

  // ---- State ----

  bool AutoClearSelections() const { return FAutoClearSelections; }
  int32_t SidePanelWidthLeft = 0;
  int32_t SidePanelWidthRight = 0;
  int32_t MouseMoveDrawOptions() const { return FMouseMoveDrawOptions; }
  int32_t MouseCursorMode() const { return FMouseCursorMode; }
  bool ShowRangeInSignalPane() const { return FShowRangeInSignalPane; }
  uint8_t TimeSynchronisationMode() const { return FTimeSynchronisationMode; }
  const std::string& TimeTickFormat() const { return FTimeTickFormat; }
  bool InteractionLocked() const { return FInteractionLocked; }
  int32_t ActiveTimeWindow() const { return FActiveTimeWindow; }
  bool ChildControlsCreated() const { return FChildControlsCreated; }
  TCustomUndoRedoList& UndoRedoList() const { return *FUndoRedoList; }
  TCustomHint& Hint() const { return *FHint; }
  QWidget* LabelColumn() const { return FLabelColumn; }
  TFGDrawPanel* LabelHeader() const { return FLabelHeader; }
  QWidget* ClientPanel() const { return FClientPanel; }
  TSplitterWithButton* Splitter() const { return FSplitter; }
  TQVTimeNavigatorPanel* Navigator() const { return FNavigator; }

  // ---- Events ----

  TSelectionsChangeEvent OnSelectionsChange;
  TNotifyEvent OnCalibrationChange;
  TNotifyEvent OnStateChange;
  TNotifyEvent OnActiveSignalChange;
  TNotifyEvent OnPanelBusyChange;
  TNotifyEvent OnTimeWindowsChange;
  TNotifyEvent OnSignalsChange;
  const TNotifyEvent& OnTimeWindowPeriodChange() const { return FOnTimeWindowPeriodChange; }

 protected:
  // Holds the update bracket for a scope.
  class TUpdateScope {
   public:
    explicit TUpdateScope(TQVCustomPanelContainer& Container) : FContainer(Container) { FContainer.BeginUpdate(); }
    ~TUpdateScope() { FContainer.EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

   private:
    TQVCustomPanelContainer& FContainer;
  };
  // Freezes a draw panel for a scope (null: nothing).
  class TFreeze {
   public:
    explicit TFreeze(TCustomVBDrawPanel* Panel) : FPanel(Panel) {
      if (FPanel) FPanel->BeginUpdate();
    }
    ~TFreeze() {
      if (FPanel) FPanel->EndUpdate();
    }
    TFreeze(const TFreeze&) = delete;
    TFreeze& operator=(const TFreeze&) = delete;

   private:
    QPointer<TCustomVBDrawPanel> FPanel;
  };
  // Sets InteractionLocked for a scope and puts the previous value back (a lock the shell
  // holds during a modal window survives).
  class TInteractionLock {
   public:
    explicit TInteractionLock(TQVCustomPanelContainer& Container)
        : FContainer(Container), FPrevious(Container.InteractionLocked()) {
      FContainer.SetInteractionLocked(true);
    }
    ~TInteractionLock() { FContainer.SetInteractionLocked(FPrevious); }
    TInteractionLock(const TInteractionLock&) = delete;
    TInteractionLock& operator=(const TInteractionLock&) = delete;

   private:
    TQVCustomPanelContainer& FContainer;
    bool FPrevious;
  };
  // Locks the history for a scope (no step is recorded).
  class THistoryLock {
   public:
    explicit THistoryLock(TCustomUndoRedoList& List) : FList(List) { FList.Lock(); }
    ~THistoryLock() { FList.Unlock(); }
    THistoryLock(const THistoryLock&) = delete;
    THistoryLock& operator=(const THistoryLock&) = delete;

   private:
    TCustomUndoRedoList& FList;
  };

  // Raises EPanelContainer unless W names a window.
  void CheckWindow(int32_t W, const char* Operation) const;
  // The active window for W = -1, else W.
  int32_t ResolveWindow(int32_t W) const { return W == -1 ? FActiveTimeWindow : W; }
  // The edge drags of file and calibration panels.
  void PanelEdgeDragMove(TQVCustomPanel* Sender, TPanelArea Area, int32_t X, int32_t Y);
  void PanelEdgeDragEnd(TQVCustomPanel* Sender, TPanelArea Area, int32_t X, int32_t Y);
  void PanelBusyChange(TQVCustomPanel* Sender);
  void SelectionsChange(TQVCustomFilePanelSelectionList* Sender);
  // Places the panels top to bottom in list order with their current heights, across the
  // width of their column.
  void PlacePanels();
  // The total of drawn signals over all file panels.
  int32_t DrawnSignalCount() const;
  // Runs the commands that waited for the panels to go idle (when they are).
  void RunDeferredCommands();

  bool eventFilter(QObject* Watched, QEvent* Event) override;
  bool event(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  // Deletes a panel from the event loop (hidden at once).
  struct TPanelDeleter {
    void operator()(QWidget* Panel) const;
  };
  template <class T>
  using TPanelPtr = std::unique_ptr<T, TPanelDeleter>;

  void UpdatePanelEdges();
  // DistributeWindowHeights over Heights (one a window), each window held at least at the
  // height that keeps the labels its rows show, when all windows can have theirs; with
  // FixedGiveWay a fixed window without labels to keep gives way when it must.
  bool ShareWindowHeights(bool Equal, int32_t Total, int32_t MinHeight, TDynIntegerArray& Heights,
                          const TDynIntegerArray& Adjustable, const TDynIntegerArray& Fixed, bool FixedGiveWay);
  void WireFilePanel(TQVCustomFilePanel* Panel);
  void WireCalibrationPanel(TQVCustomSignalCalibrationPanel* Panel);
  void EnsureChildControls();
  // The row drag's mouse handling while a label column drags a row (see the class comment).
  bool RowDragMouseEvent(TQVCustomSignalCalibrationPanel* Source, QEvent* Event);
  TQVCustomSignalCalibrationPanel* CalibrationPanelAt(QPoint GlobalPos) const;
  // Drops row SrcRow of Source on Sender at (X, Y), cloning it or moving it.
  void DropRow(TQVCustomSignalCalibrationPanel* Sender, TQVCustomSignalCalibrationPanel* Source, int32_t SrcRow,
               int32_t X, int32_t Y, bool Clone);

  bool FAutoClearSelections = true;
  int32_t FMouseMoveDrawOptions = 0;
  int32_t FMouseCursorMode = mcmSelection;
  bool FShowRangeInSignalPane = false;
  uint8_t FTimeSynchronisationMode = 2;
  std::string FTimeTickFormat;
  bool FInteractionLocked = false;
  TNotifyEvent FOnTimeWindowPeriodChange;
  int32_t FActiveTimeWindow = -1;
  QWidget* FLabelColumn = nullptr;
  TFGDrawPanel* FLabelHeader = nullptr;
  std::vector<TPanelPtr<TQVCustomSignalCalibrationPanel>> FCalibrationPanels;
  bool FChildControlsCreated = false;
  std::vector<TPanelPtr<TQVCustomFilePanel>> FFilePanels;
  std::unique_ptr<TCustomHint> FHint;
  QWidget* FClientPanel = nullptr;
  TSplitterWithButton* FSplitter = nullptr;
  TQVTimeNavigatorPanel* FNavigator = nullptr;
  std::unique_ptr<TCustomUndoRedoList> FUndoRedoList;
  int32_t FUpdateCount = 0;
  int32_t FWindowBatch = 0;
  // The panels LockPanels froze, to be thawed exactly once.
  std::vector<QPointer<TCustomVBDrawPanel>> FLockedPanels;
  std::deque<std::function<void()>> FDeferred;
  bool FDeferredQueued = false;
  std::unique_ptr<TDragCalibrationClass> FRowDrag;
  bool FCreatingChildControls = false;
};

}  // namespace quorvel
