// The user interface of the panel container: every mouse event of a panel becomes an event
// record dispatched by panel kind (signal page, label column, time navigator) and event kind
// to a virtual handler; popup menus are built from the static tables of PopupMenuItems.h;
// menu commands run by numeric command id (DoCommand); the page buttons repeat while held;
// and the container's keys follow the key table of ContainerKeys.h.
// TQVPanelContainerGUIDefaultInterface fills in the three edit dialogs (window times, row
// label through the prompter, row calibration).
//
// GUI thread only. QMenu::exec runs the chosen item's command before it returns, so the
// menu's event record (PopupEvent) lives across it. The repeat timer's tick and the query
// of the left mouse button can be driven by tests (RepeatTimerTick, LeftButtonDown).
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "viewer/display/container/PopupMenuItems.h"
#include "viewer/display/container/QVCustomPanelContainer.h"
#include "viewer/display/container/UserEventInfo.h"
#include "viewer/display/helpers/DefaultCalibrationValues.h"
#include "viewer/display/helpers/DefaultMarkerSizes.h"

class QAction;
class QDialog;
class QMenu;
class QTimer;

namespace quorvel {

class TQVCustomPanelContainerGUI : public TQVCustomPanelContainer {
  Q_OBJECT

 public:
  using TMenuClick = std::function<void(QAction* Item)>;

  static constexpr int32_t RepeatFirstInterval = 500;
  static constexpr int32_t RepeatInterval = 20;
  static constexpr int32_t MaxWheelStep = 10;

  TQVCustomPanelContainerGUI();
  ~TQVCustomPanelContainerGUI() override;

  // ---- Virtual operations, continuing the container's ----

  virtual bool EditTimeWindowTimes(int32_t W, bool StartFixed) = 0;
  virtual bool EditSignalLabel(TQVCustomCalibration* Calibration) = 0;
  virtual bool EditPhysicalCalibration(TQVCustomCalibration* Calibration) = 0;
  virtual void PopupMenuItemClick(QAction* Sender);
  virtual void DoCommand(int32_t CommandId, TUserEventInfo& EventInfo);
  virtual void ShowPopupMenu(TQVCustomPanel* Panel, TPanelArea AreaCode, QPoint ScreenPoint);
  // A new menu from the table of the area; null for an area without one.
  virtual std::unique_ptr<QMenu> BuildPopupMenu(TQVCustomPanel* Panel, TPanelArea AreaCode, TUserEventInfo& EventInfo);
  virtual void AddMenuItems(QMenu* Menu, std::span<const TQVPopupMenuItem> Items, const TMenuClick& OnClick);
  // Inserts each record at its position (a negative position -n deletes item n instead),
  // its sub-items in a submenu under it. Without OnClick, PopupMenuItemClick.
  virtual void AddSubMenuItems(QMenu* ParentItem, std::span<const TQVPopupMenuItem> Items, const TMenuClick& OnClick);
  virtual void CopyMenuItems(QMenu* TargetItem, const QMenu* SourceMenu, const TMenuClick& OnClick);
  virtual void CopyMenuItem(QMenu* TargetItem, const QAction* SourceItem, const TMenuClick& OnClick);
  virtual void ReleasePopupMenu(std::unique_ptr<QMenu>& Menu);
  virtual void FilePanelMouseUp(TMouseButton Button, TShiftState Shift, TUserEventInfo& EventInfo);
  virtual void FilePanelMouseDown(TMouseButton Button, TShiftState Shift, TUserEventInfo& EventInfo);
  virtual void FilePanelMouseMove(TShiftState Shift, TUserEventInfo& EventInfo, bool& Redraw);
  virtual void FilePanelDblClick(TUserEventInfo& EventInfo);
  virtual void FilePanelMouseWheel(TQVCustomPanel* Sender, TShiftState Shift, TUserEventInfo& EventInfo,
                                   int32_t WheelDelta, QPoint MousePos, bool& Handled);
  virtual void CalibrationPanelMouseUp(TMouseButton Button, TShiftState Shift, TUserEventInfo& EventInfo);
  virtual void CalibrationPanelMouseDown(TMouseButton Button, TShiftState Shift, TUserEventInfo& EventInfo);
  virtual void CalibrationPanelMouseMove(TShiftState Shift, TUserEventInfo& EventInfo, bool& Redraw);
  virtual void CalibrationPanelDblClick(TUserEventInfo& EventInfo);
  virtual void CalibrationPanelMouseWheel(TQVCustomPanel* Sender, TShiftState Shift, TUserEventInfo& EventInfo,
                                          int32_t WheelDelta, QPoint MousePos, bool& Handled);
  virtual void NavigatorMouseUp(TMouseButton Button, TShiftState Shift, TUserEventInfo& EventInfo);
  virtual void NavigatorMouseDown(TMouseButton Button, TShiftState Shift, TUserEventInfo& EventInfo);
  virtual void NavigatorMouseMove(TShiftState Shift, TUserEventInfo& EventInfo, bool& Redraw);
  virtual void NavigatorDblClick(TUserEventInfo& EventInfo);
  virtual void NavigatorMouseWheel(TQVCustomPanel* Sender, TShiftState Shift, TUserEventInfo& EventInfo,
                                   int32_t WheelDelta, QPoint MousePos, bool& Handled);
  virtual std::unique_ptr<TUserEventInfo> CreateUserEventInfo();
  std::unique_ptr<TUserEventInfo> NewUserEventInfo(int32_t X, int32_t Y, TPanelArea AreaCode, TQVCustomPanel* Sender);
  virtual void FillUserEventInfo(TUserEventInfo& EventInfo);
  virtual void DoKeyDown(uint16_t& Key, TShiftState Shift);
  virtual void DoKeyUp(uint16_t& Key, TShiftState Shift);

  // ---- The panels' events ----

  void PanelDblClick(TQVCustomPanel* Sender, TPanelArea Area) override;
  void PanelMouseDown(TQVCustomPanel* Sender, TMouseButton Button, TShiftState Shift, TPanelArea Area, int32_t X,
                      int32_t Y) override;
  void PanelMouseMove(TQVCustomPanel* Sender, TShiftState Shift, bool& Redraw, TPanelArea Area, int32_t X,
                      int32_t Y) override;
  void PanelMouseUp(TQVCustomPanel* Sender, TMouseButton Button, TShiftState Shift, TPanelArea Area, int32_t X,
                    int32_t Y) override;
  // MousePos in screen coordinates.
  void PanelMouseWheel(TQVCustomPanel* Sender, TShiftState Shift, int32_t WheelDelta, QPoint MousePos,
                       bool& Handled) override;

  // ---- Plain operations ----

  // Runs a popup command without a mouse (the shell's own menus).
  void ExecuteCommand(TQVCustomPanel* Panel, TPanelArea AreaCode, int32_t CommandId);
  // Disables an item tagged -1, and so on down through its submenu.
  static void DisableMarkedItems(QAction* Item);
  // The repeat timer's tick (see the class comment).
  void RepeatTimerTick();
  void StopRepeat();

  int32_t WheelStep() const { return FWheelStep; }
  TQVDefaultCalibrationValuesList& DefaultCalibrations() { return FDefaultCalibrations; }
  TQVDefaultMarkerSizeList& DefaultMarkerSizes() { return FDefaultMarkerSizes; }
  TPanelArea RepeatArea() const { return FRepeatArea; }
  QTimer* RepeatTimer() const { return FRepeatTimer; }
  TUserEventInfo* PopupEvent() const { return FPopupEvent.get(); }
  // Whether the left mouse button is down now; Qt's state unless set.
  std::function<bool()> LeftButtonDown;
  // Where the mouse is now (screen coordinates); Qt's cursor unless set.
  std::function<QPoint()> MouseCursorPos;

 protected:
  // Shows the menu at the point and returns when it closes (the chosen item's command has
  // run by then). Tests replace it.
  virtual void ExecPopupMenu(QMenu* Menu, QPoint ScreenPoint);
  // Runs a dialog modally; its result. Tests replace it.
  virtual int ExecuteDialog(QDialog& Dialog);
  // Starts the page-button repeat of Panel's Area.
  void StartRepeat(TQVCustomPanel* Panel, TPanelArea Area);
  // The file panel under the mouse; null when none.
  TQVCustomFilePanel* FilePanelUnderMouse() const;
  // Runs a command that changes windows or rows for the window of EventInfo (its index
  // found again when it runs later, after a running load).
  void RunStructural(const TUserEventInfo& EventInfo, std::function<void(int32_t W, int32_t R)> Command);

  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

 private:
  int32_t FWheelStep = 1;
  TQVDefaultCalibrationValuesList FDefaultCalibrations;
  TQVDefaultMarkerSizeList FDefaultMarkerSizes;
  TPanelArea FRepeatArea = acNone;
  QPointer<TQVCustomPanel> FRepeatPanel;
  bool FFirstRepeat = false;
  QTimer* FRepeatTimer = nullptr;
  std::unique_ptr<TUserEventInfo> FPopupEvent;
};

// The container with the three edit dialogs. Each locks interaction while it is open and
// puts the previous lock back afterwards.
class TQVPanelContainerGUIDefaultInterface : public TQVCustomPanelContainerGUI {
  Q_OBJECT

 public:
  // The window-times dialog; on OK a flagged step "User defined window times" and the
  // window's new period. Whether OK was pressed.
  bool EditTimeWindowTimes(int32_t W, bool StartFixed) override;
  // The label through the prompter's text prompt; on OK a step and the new label.
  bool EditSignalLabel(TQVCustomCalibration* Calibration) override;
  // The calibration dialog; a cancelled dialog leaves no step behind.
  bool EditPhysicalCalibration(TQVCustomCalibration* Calibration) override;
};

}  // namespace quorvel
