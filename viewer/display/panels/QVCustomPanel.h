// The base of every panel of the screen (the label column of a time window, the time
// navigator, the signal page of a time window). It adds to the draw panel what all of them
// share: mouse areas with their cursors, hints and popup menus; the drag protocol (start,
// move, end, cancel) with a drag state, a threshold and a hook that constrains the dragged
// point; a busy counter and an abort flag for data draws; a snapshot of the last full
// repaint that drag and mouse-move feedback is drawn over; and two key hooks. A panel never
// changes the screen model: it reports areas, clicks and drags through its events, which
// the panel container wires up.
//
// GUI thread only. Long data draws pump the message queue, so mouse events, repaints and
// aborts arrive in the middle of a draw: the busy count and the abort flag each have a lock
// that is held only around the value, and events are fired after it is released. Every
// mouse, focus and resize handler runs through the exception guard.
#pragma once

#include <QMenu>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "viewer/display/panels/FGDrawPanel.h"
#include "viewer/display/panels/PanelAreas.h"
#include "viewer/display/panels/PanelDragInfo.h"
#include "viewer/display/panels/PanelInput.h"

namespace quorvel {

class TQVCustomPanel : public TFGDrawPanel {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(TQVCustomPanel* Sender)>;
  using TAreaEvent = std::function<void(TQVCustomPanel* Sender, TPanelArea Area)>;
  // Phase 1 start, 2 move, 3 end; Flag comes in as 0 and is not read afterwards.
  using TPanelDragEvent =
      std::function<void(TQVCustomPanel* Sender, uint16_t Phase, uint8_t& Flag, TPanelDragInfo& DragInfo)>;
  using TEdgeDragEvent = std::function<void(TQVCustomPanel* Sender, TPanelArea Area, int32_t X, int32_t Y)>;
  using TAreaMouseEvent = std::function<void(TQVCustomPanel* Sender, TShiftState Shift, int32_t X, int32_t Y,
                                             TPanelArea Area, bool& Redraw)>;
  using TAreaPopupMenuEvent = std::function<void(TQVCustomPanel* Sender, TPanelArea Area, QMenu*& PopupMenu)>;
  using TAreaButtonEvent = std::function<void(TQVCustomPanel* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
                                              int32_t Y, TPanelArea Area)>;
  using TResizedEvent = std::function<void(TQVCustomPanel* Sender, bool WidthChanged, bool HeightChanged)>;

  explicit TQVCustomPanel(QWidget* Parent = nullptr);
  ~TQVCustomPanel() override;

  // ---- Operations the subclasses refine, in the design's order ----

  // Replaces the snapshot by a picture of the buffer (none while the buffer is not ready).
  virtual void TakeSnapshot();
  // Busy sections nest; OnBusyChange fires when the count goes from 0 to 1 and back.
  virtual void EndBusy();
  virtual void BeginBusy();
  virtual void DoAreaEnter(TShiftState Shift, int32_t X, int32_t Y, TPanelArea Area, bool& Redraw);
  virtual void DoAreaLeave(TShiftState Shift, int32_t X, int32_t Y, TPanelArea Area, bool& Redraw);
  // The drag threshold, one step of a running drag, or the tracking of the area under the
  // mouse with its cursor and hint.
  virtual void HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y, TPanelArea& Area, bool& Redraw);
  // The text in a box with the current pen and brush, always right of and below (X, Y).
  virtual void DrawTextBox(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign);
  virtual void EndDrag(int32_t X, int32_t Y);
  // Limits the dragged point; nothing here.
  virtual void ConstrainDragPoint(int32_t& X, int32_t& Y);
  virtual void DragMove(int32_t X, int32_t Y);
  virtual void StartDrag(int32_t X, int32_t Y);
  virtual TPanelDragInfoClass GetDragInfoClass() const { return FDragInfoClass; }
  // Sets the hint hide pause to 2500 ms; no text here.
  virtual std::string GetAreaHint(TPanelArea Area);
  // DragInfo exists and names an area.
  virtual bool IsDragging() const;
  // The edge bands (2 to 5).
  virtual bool IsAreaDraggable(TPanelArea Area);
  virtual void DoResized(bool WidthChanged, bool HeightChanged);
  // Split cursors over the edge bands, the default cursor elsewhere.
  virtual void SetAreaCursor(TPanelArea Area);
  // The edge bands (4 pixels wide) that EdgeFlags enables; subclasses test their own
  // rectangles after calling it, the last match winning.
  virtual TPanelArea GetAreaAt(int32_t X, int32_t Y);
  // Drops the snapshot and ends the drag without a repaint.
  virtual void CancelDrag();
  virtual void DoDragEnd(int32_t X, int32_t Y);
  virtual void DoDragMove(int32_t X, int32_t Y);
  virtual void DoDragStart(int32_t X, int32_t Y);
  // Clears the abort flag; unless frozen, draws the panel, flushes it and takes the snapshot.
  virtual void Repaint();
  // The panel's own popup menu, or the one OnGetAreaPopupMenu gives instead.
  virtual QMenu* GetAreaPopupMenu(TPanelArea Area);
  // The container passes key presses and releases here (Windows virtual-key codes).
  virtual void KeyDownHook(uint16_t& Key, TShiftState Shift);
  virtual void KeyUpHook(uint16_t& Key, TShiftState Shift);

  // The end of the last freeze repaints.
  void EndUpdate() override;
  // Repaints; reports the change of a size above zero.
  void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;

  // ---- Plain operations ----

  bool IsBusy() const;
  bool GetAbortRequested() const;
  void SetAbortRequested(bool Value);
  // Asks a running data draw to stop; the loader polls GetAbortRequested.
  void AbortDrawing() { SetAbortRequested(true); }
  // Replaces the drag state by one of Class for this panel.
  void SetDragInfoClass(TPanelDragInfoClass Class);
  // Puts the snapshot back into the buffer, or repaints without one.
  void RestorePanelSnapshot();
  void FreeSnapshot();

  // ---- State ----

  TPanelDragInfo& DragInfo() const { return *FDragInfo; }
  TPanelArea CurrentArea() const { return FCurrentArea; }
  bool HasPanelSnapshot() const { return FSnapshot != nullptr; }
  int32_t BusyCount() const;
  TPanelEdges EdgeFlags() const { return FEdgeFlags; }
  void SetEdgeFlags(TPanelEdges Flags) { FEdgeFlags = Flags; }
  bool InteractionLocked() const { return FInteractionLocked; }
  void SetInteractionLocked(bool Value) { FInteractionLocked = Value; }
  bool DragPending() const { return FDragPending; }
  // The control's own popup menu (not owned).
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* Menu) { FPopupMenu = Menu; }
  // The control's hint: the text the hint window shows when the mouse rests on it.
  std::string Hint() const;
  void SetHint(const std::string& Hint);

  // ---- Events ----

  TNotifyEvent OnBusyChange;
  TAreaEvent OnAreaDblClick;
  // When assigned, replaces DoDragStart, DoDragMove and DoDragEnd.
  TPanelDragEvent OnPanelDrag;
  TEdgeDragEvent OnEdgeDrag;
  TEdgeDragEvent OnEdgeDragEnd;
  TAreaMouseEvent OnAreaEnter;
  TNotifyEvent OnPanelExit;
  TAreaPopupMenuEvent OnGetAreaPopupMenu;
  TAreaMouseEvent OnAreaLeave;
  // Every mouse move; Redraw comes in true.
  TAreaMouseEvent OnAreaMouseMove;
  TAreaButtonEvent OnAreaMouseDown;
  // A release, unless it ended a drag.
  TAreaButtonEvent OnAreaMouseUp;
  TResizedEvent OnResized;

  // ---- The control's messages, as the design handles them (the Qt events call them) ----

  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // A double click: OnAreaDblClick; the press that comes with it is a MouseDown with ssDouble.
  void DblClick();
  // The focus or the mouse left the panel.
  virtual void DoExit();

 protected:
  // Holds flushing back for a scope (the flush lock), also when the scope is left by an
  // exception.
  class TFlushLock {
   public:
    explicit TFlushLock(TCustomVBDrawPanel& Panel) : FPanel(Panel) { FPanel.DisableFlush(); }
    ~TFlushLock() { FPanel.EnableFlush(); }
    TFlushLock(const TFlushLock&) = delete;
    TFlushLock& operator=(const TFlushLock&) = delete;

   private:
    TCustomVBDrawPanel& FPanel;
  };

  // The size changed (SetBounds or a layout's resize); called before the repaint that
  // follows the change. Nothing here.
  virtual void DoSizeChanging(bool WidthChanged, bool HeightChanged);

  // The next mouse move enters its area anew (the mouse left the panel without leaving
  // the area it was in).
  void ForgetCurrentArea() { FCurrentArea = acNone; }
  // The last column and row of the client area.
  int32_t ClientRight() const;
  int32_t ClientBottom() const;

  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void FireBusyChange();

  std::unique_ptr<TDrawPanelSnapshot> FSnapshot;
  int32_t FBusyCount = 0;
  mutable std::mutex FBusyLock;
  mutable std::mutex FAbortLock;
  TPanelArea FCurrentArea = acNone;
  std::unique_ptr<TPanelDragInfo> FDragInfo;
  TPanelDragInfoClass FDragInfoClass;
  TPanelEdges FEdgeFlags = 0;
  bool FAbortRequested = false;
  bool FInteractionLocked = false;
  bool FDragPending = false;
  // The last press came with a double click.
  bool FDoublePress = false;
  QPointer<QMenu> FPopupMenu;
  // The size last handled by SetBounds or a resize event, and whether SetBounds runs.
  QSize FLastSize{-1, -1};
  bool FInSetBounds = false;
};

}  // namespace quorvel
