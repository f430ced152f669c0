// The container's user interface: mouse dispatch, popup menus, commands, the page-button
// repeat, the wheel over the label column and the keys; and the default edit dialogs.
#include "viewer/display/container/QVCustomPanelContainerGUI.h"

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <string>
#include <utility>

#include "foundation/ExceptionGuard.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/DialogPlacement.h"
#include "viewer/display/container/ContainerKeys.h"
#include "viewer/display/controls/MenuItemTags.h"
#include "viewer/display/dialogs/FormEditScreenTime.h"
#include "viewer/display/dialogs/FrmEditPhysiCalib.h"

namespace quorvel {

namespace {

// Turns raw mouse, wheel and key input into calls on the container. Each mouse entry point wraps
// the input in an event record, fills in the window and row by panel kind and hands it to the
// handler for that kind. Menus keep their record in FPopupEvent while they are open, so that a
// click can pass it with the item's tag to DoCommand, the path ExecuteCommand shares. Commands
// that add, move or remove windows and rows are queued through RunStructural and find their window
// again when they run. Keys are first reduced to an action from a snapshot of the state, then
// carried out. The edit dialogs hold an interaction lock while open, which makes the mouse entry
// points return early.
const char* const ShortCutProperty = "QuorvelShortCut";

// Frees the menu's event record when the menu is done, also when it fails.
struct TPopupEventScope {
  // A reference to the owning pointer, not a copy of the record, so the destructor empties the
  // member itself and later clicks see no open menu.
  std::unique_ptr<TUserEventInfo>& Event;
  ~TPopupEventScope() { Event.reset(); }
};

}  // namespace

TQVCustomPanelContainerGUI::TQVCustomPanelContainerGUI() {
  // Key events reach a widget only while it has focus; this policy lets both a click and the Tab
  // key give it.
  setFocusPolicy(Qt::StrongFocus);
  FRepeatTimer = new QTimer(this);
  // The timer is periodic, yet RepeatTimerTick stops it on entry and starts it again only if the
  // repeat should go on, so a slow page step cannot be overtaken by the next tick.
  FRepeatTimer->setSingleShot(false);
  connect(FRepeatTimer, &QTimer::timeout, this,
          Guarded("TQVCustomPanelContainerGUI", "RepeatTimer", [this] { RepeatTimerTick(); }));
  // The button state and the cursor position are read through these two callables, so both can be
  // replaced without touching the code that uses them.
  LeftButtonDown = [] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; };
  MouseCursorPos = [] { return QCursor::pos(); };
}

TQVCustomPanelContainerGUI::~TQVCustomPanelContainerGUI() = default;

// ---- Event records ----

std::unique_ptr<TUserEventInfo> TQVCustomPanelContainerGUI::CreateUserEventInfo() {
  return std::make_unique<TUserEventInfo>();
}

// The sender has to be stored before FillUserEventInfo runs, because the window and row are worked
// out from it.
std::unique_ptr<TUserEventInfo> TQVCustomPanelContainerGUI::NewUserEventInfo(int32_t X, int32_t Y, TPanelArea AreaCode,
                                                                             TQVCustomPanel* Sender) {
  std::unique_ptr<TUserEventInfo> Info = CreateUserEventInfo();
  Info->Container = this;
  Info->Sender = Sender;
  Info->X = X;
  Info->Y = Y;
  Info->AreaCode = AreaCode;
  FillUserEventInfo(*Info);
  return Info;
}

// A file panel yields only a window index, a calibration panel also the row under the mouse. For
// other senders, such as the navigator, the indexes keep the values the record was created with,
// so handlers must check them before use.
void TQVCustomPanelContainerGUI::FillUserEventInfo(TUserEventInfo& EventInfo) {
  QObject* Sender = EventInfo.Sender;
  if (qobject_cast<TQVCustomFilePanel*>(Sender) != nullptr) {
    EventInfo.TimeWindowIndex = IndexOfPanel(Sender);
  } else if (auto* Calibration = qobject_cast<TQVCustomSignalCalibrationPanel*>(Sender)) {
    EventInfo.TimeWindowIndex = IndexOfPanel(Sender);
    EventInfo.RowIndex = Calibration->HoverRowIndex();
    EventInfo.HitRowIndex = EventInfo.RowIndex;
  }
}

// ---- Mouse dispatch ----

void TQVCustomPanelContainerGUI::PanelMouseDown(TQVCustomPanel* Sender, TMouseButton Button, TShiftState Shift,
                                                TPanelArea Area, int32_t X, int32_t Y) {
  // A press outside every area is dropped here, before a record is built; moves and releases with
  // acNone still go through.
  if (InteractionLocked() || Area == acNone) return;
  const std::unique_ptr<TUserEventInfo> Info = NewUserEventInfo(X, Y, Area, Sender);
  if (qobject_cast<TQVCustomFilePanel*>(Sender) != nullptr) {
    FilePanelMouseDown(Button, Shift, *Info);
  } else if (qobject_cast<TQVCustomSignalCalibrationPanel*>(Sender) != nullptr) {
    CalibrationPanelMouseDown(Button, Shift, *Info);
  } else if (Sender == Navigator()) {
    NavigatorMouseDown(Button, Shift, *Info);
  }
}

void TQVCustomPanelContainerGUI::PanelMouseMove(TQVCustomPanel* Sender, TShiftState Shift, bool& Redraw,
                                                TPanelArea Area, int32_t X, int32_t Y) {
  if (InteractionLocked()) return;
  const std::unique_ptr<TUserEventInfo> Info = NewUserEventInfo(X, Y, Area, Sender);
  if (qobject_cast<TQVCustomFilePanel*>(Sender) != nullptr) {
    FilePanelMouseMove(Shift, *Info, Redraw);
  } else if (qobject_cast<TQVCustomSignalCalibrationPanel*>(Sender) != nullptr) {
    CalibrationPanelMouseMove(Shift, *Info, Redraw);
  } else if (Sender == Navigator()) {
    NavigatorMouseMove(Shift, *Info, Redraw);
  }
}

void TQVCustomPanelContainerGUI::PanelMouseUp(TQVCustomPanel* Sender, TMouseButton Button, TShiftState Shift,
                                              TPanelArea Area, int32_t X, int32_t Y) {
  // Comes before the lock check on purpose: a release must end the page repeat even if interaction
  // was locked while the button was down.
  StopRepeat();
  if (InteractionLocked()) return;
  const std::unique_ptr<TUserEventInfo> Info = NewUserEventInfo(X, Y, Area, Sender);
  if (qobject_cast<TQVCustomFilePanel*>(Sender) != nullptr) {
    FilePanelMouseUp(Button, Shift, *Info);
  } else if (qobject_cast<TQVCustomSignalCalibrationPanel*>(Sender) != nullptr) {
    CalibrationPanelMouseUp(Button, Shift, *Info);
  } else if (Sender == Navigator()) {
    NavigatorMouseUp(Button, Shift, *Info);
  }
}

void TQVCustomPanelContainerGUI::PanelDblClick(TQVCustomPanel* Sender, TPanelArea Area) {
  if (InteractionLocked()) return;
  // A double click arrives without a position, so the cursor is asked. The record then holds
  // screen coordinates, whereas press, move and release store coordinates relative to the panel.
  const QPoint Screen = MouseCursorPos();
  const std::unique_ptr<TUserEventInfo> Info = NewUserEventInfo(Screen.x(), Screen.y(), Area, Sender);
  if (qobject_cast<TQVCustomFilePanel*>(Sender) != nullptr) {
    FilePanelDblClick(*Info);
  } else if (qobject_cast<TQVCustomSignalCalibrationPanel*>(Sender) != nullptr) {
    CalibrationPanelDblClick(*Info);
  } else if (Sender == Navigator()) {
    NavigatorDblClick(*Info);
  }
}

void TQVCustomPanelContainerGUI::PanelMouseWheel(TQVCustomPanel* Sender, TShiftState Shift, int32_t WheelDelta,
                                                 QPoint MousePos, bool& Handled) {
  if (InteractionLocked() || !ChildControlsCreated()) return;
  // The test is made in screen coordinates, because MousePos is global and the panels need not
  // share a parent. Hidden panels never match.
  auto Contains = [MousePos](const QWidget* Panel) {
    return Panel->isVisible() && QRect(Panel->mapToGlobal(QPoint(0, 0)), Panel->size()).contains(MousePos);
  };
  TQVCustomPanel* Found = nullptr;
  enum { None, Nav, File, Calibration } Kind = None;
  if (Contains(Navigator())) {
    Found = Navigator();
    Kind = Nav;
  }
  // Once a panel is found, the loop condition ends this search and skips the next one, so the
  // navigator wins over file panels and those over calibration panels.
  for (int32_t W = 0; Found == nullptr && W < GetTimeWindowCount(); ++W) {
    if (Contains(GetFilePanel(W))) {
      Found = GetFilePanel(W);
      Kind = File;
    }
  }
  for (int32_t W = 0; Found == nullptr && W < GetTimeWindowCount(); ++W) {
    if (Contains(GetCalibrationPanel(W))) {
      Found = GetCalibrationPanel(W);
      Kind = Calibration;
    }
  }
  if (Found == nullptr) return;
  // Here X and Y are relative to the container, not to the panel that was found.
  const QPoint Client = mapFromGlobal(MousePos);
  const std::unique_ptr<TUserEventInfo> Info = NewUserEventInfo(Client.x(), Client.y(), Found->CurrentArea(), Found);
  // Sender is passed on unchanged and may differ from the panel under the mouse; the latter is the
  // record's own Sender.
  switch (Kind) {
    case Nav: NavigatorMouseWheel(Sender, Shift, *Info, WheelDelta, MousePos, Handled); break;
    case File: FilePanelMouseWheel(Sender, Shift, *Info, WheelDelta, MousePos, Handled); break;
    case Calibration: CalibrationPanelMouseWheel(Sender, Shift, *Info, WheelDelta, MousePos, Handled); break;
    case None: break;
  }
}

// The menu opens on release of the right button, with the panel position converted to the screen
// position that ShowPopupMenu expects. A left release only makes the window active.
void TQVCustomPanelContainerGUI::FilePanelMouseUp(TMouseButton Button, TShiftState, TUserEventInfo& EventInfo) {
  if (Button == TMouseButton::mbRight) {
    if (EventInfo.Sender) {
      ShowPopupMenu(EventInfo.Sender, EventInfo.AreaCode,
                    EventInfo.Sender->mapToGlobal(QPoint(EventInfo.X, EventInfo.Y)));
    }
  } else if (Button == TMouseButton::mbLeft && IsValidWindow(EventInfo.TimeWindowIndex)) {
    SetActiveTimeWindow(EventInfo.TimeWindowIndex);
  }
}

void TQVCustomPanelContainerGUI::FilePanelMouseDown(TMouseButton, TShiftState, TUserEventInfo& EventInfo) {
  if (!IsValidWindow(EventInfo.TimeWindowIndex)) return;
  if (EventInfo.AreaCode != acPageBack && EventInfo.AreaCode != acPageForward) return;
  // PageBackward and PageForward take no window, so the pressed one must be made active first.
  SetActiveTimeWindow(EventInfo.TimeWindowIndex);
  if (EventInfo.AreaCode == acPageBack) {
    PageBackward(1);
  } else {
    PageForward(1);
  }
  // The press has already moved one page; the timer adds the further ones while the button is
  // held.
  StartRepeat(EventInfo.Sender, EventInfo.AreaCode);
}

void TQVCustomPanelContainerGUI::FilePanelMouseMove(TShiftState, TUserEventInfo&, bool&) {}

void TQVCustomPanelContainerGUI::FilePanelDblClick(TUserEventInfo&) {}

void TQVCustomPanelContainerGUI::FilePanelMouseWheel(TQVCustomPanel*, TShiftState, TUserEventInfo&, int32_t, QPoint,
                                                     bool&) {}

void TQVCustomPanelContainerGUI::CalibrationPanelMouseUp(TMouseButton Button, TShiftState, TUserEventInfo& EventInfo) {
  if (Button == TMouseButton::mbRight && EventInfo.Sender) {
    ShowPopupMenu(EventInfo.Sender, EventInfo.AreaCode,
                  EventInfo.Sender->mapToGlobal(QPoint(EventInfo.X, EventInfo.Y)));
  }
}

void TQVCustomPanelContainerGUI::CalibrationPanelMouseDown(TMouseButton Button, TShiftState,
                                                           TUserEventInfo& EventInfo) {
  // A left press anywhere on a row of the label column (its label and values as well as the
  // rest of it) makes the window active and the row its active row; below the rows, the
  // window alone. It is the way to a window whose page lies all inside the active window's
  // shaded period, where a click on the page moves that period instead.
  if (Button != TMouseButton::mbLeft) return;
  // The range test depends on the order of the TPanelArea values: the row areas must stay
  // contiguous from acRowBody to acRowBorder, or presses on some of them stop selecting the row.
  const bool OnRow = EventInfo.RowIndex >= 0 && EventInfo.AreaCode >= acRowBody && EventInfo.AreaCode <= acRowBorder;
  if (!OnRow && EventInfo.AreaCode != acBelowRows) return;
  if (!IsValidWindow(EventInfo.TimeWindowIndex)) return;
  SetActiveTimeWindow(EventInfo.TimeWindowIndex);
  // SetActiveSignal gets only a row, so the window has to be made active before it.
  if (OnRow) SetActiveSignal(EventInfo.RowIndex);
}

void TQVCustomPanelContainerGUI::CalibrationPanelMouseMove(TShiftState, TUserEventInfo&, bool&) {}

// A double click on a label edits the label, one on the top or bottom value edits the calibration.
// With no calibration under the mouse nothing happens.
void TQVCustomPanelContainerGUI::CalibrationPanelDblClick(TUserEventInfo& EventInfo) {
  TQVCustomCalibration* Calibration = EventInfo.GetCalibration();
  if (Calibration == nullptr) return;
  switch (EventInfo.AreaCode) {
    case acRowLabel: EditSignalLabel(Calibration); break;
    case acRowTopValue:
    case acRowBottomValue: EditPhysicalCalibration(Calibration); break;
    default: break;
  }
}

void TQVCustomPanelContainerGUI::CalibrationPanelMouseWheel(TQVCustomPanel*, TShiftState Shift,
                                                            TUserEventInfo& EventInfo, int32_t WheelDelta, QPoint,
                                                            bool& Handled) {
  // Without a row the function returns before Handled is set, leaving the caller's value as it
  // was.
  if (EventInfo.RowIndex < 0) return;
  TQVCustomSignalCalibrationPanel* Panel = EventInfo.GetCalibrationPanel();
  TQVCustomCalibration* Row = EventInfo.GetCalibration();
  if (Panel == nullptr || Row == nullptr) return;
  // Each wheel event with Ctrl held makes the step one larger, up to MaxWheelStep; one without
  // Ctrl sets it back to 1. Starting from 1, three Ctrl events use steps 2, 3 and 4 if the limit
  // allows.
  FWheelStep = (Shift & ssCtrl) != 0 ? std::min(FWheelStep + 1, MaxWheelStep) : 1;
  // Only the sign of WheelDelta matters: with a step of 3, both -120 and -240 give -3.
  const int32_t Delta = WheelDelta < 0 ? -FWheelStep : FWheelStep;
  if ((Shift & ssShift) != 0) {
    Panel->ShiftRange(Row, Delta);
  } else {
    Panel->ZoomRange(Row, Delta);
  }
  Handled = true;
}

void TQVCustomPanelContainerGUI::NavigatorMouseUp(TMouseButton, TShiftState, TUserEventInfo&) {}

void TQVCustomPanelContainerGUI::NavigatorMouseDown(TMouseButton, TShiftState, TUserEventInfo&) {}

void TQVCustomPanelContainerGUI::NavigatorMouseMove(TShiftState, TUserEventInfo&, bool&) {}

void TQVCustomPanelContainerGUI::NavigatorDblClick(TUserEventInfo&) {}

void TQVCustomPanelContainerGUI::NavigatorMouseWheel(TQVCustomPanel*, TShiftState, TUserEventInfo&, int32_t, QPoint,
                                                     bool&) {}

// ---- Page-button repeat ----

void TQVCustomPanelContainerGUI::StartRepeat(TQVCustomPanel* Panel, TPanelArea Area) {
  // Arms the timer with the longer-lived state of one press: the panel and area it began on.
  // FFirstRepeat marks the initial wait, which uses its own interval.
  FRepeatTimer->stop();
  FRepeatTimer->setInterval(RepeatFirstInterval);
  FFirstRepeat = true;
  FRepeatPanel = Panel;
  FRepeatArea = Area;
  FRepeatTimer->start();
}

void TQVCustomPanelContainerGUI::StopRepeat() {
  // Clearing the area matters as well as stopping the timer: if this is called while a tick is
  // inside a page step, the tick sees acNone afterwards and does not start the timer again.
  FRepeatArea = acNone;
  FRepeatTimer->stop();
}

void TQVCustomPanelContainerGUI::RepeatTimerTick() {
  FRepeatTimer->stop();
  bool Ticked = false;
  // The repeat lasts only while the mouse stays on the button it began on. If it has moved off
  // when a tick comes, the timer is not restarted, and moving back does not resume it; a new press
  // is needed.
  if (FRepeatArea != acNone && FRepeatPanel && FRepeatPanel->CurrentArea() == FRepeatArea) {
    try {
      // The first tick turns no page, it only switches to the repeat interval. The second page of
      // a held button therefore comes RepeatFirstInterval plus RepeatInterval after the press, and
      // later ones follow at RepeatInterval plus the time a step takes.
      if (FFirstRepeat) {
        FRepeatTimer->setInterval(RepeatInterval);
        FFirstRepeat = false;
      } else if (FRepeatArea == acPageBack) {
        PageBackward(1);
      } else if (FRepeatArea == acPageForward) {
        PageForward(1);
      }
      Ticked = true;
    } catch (...) {
      // A failed page step ends the repeat, so that the same error is not raised again at each
      // interval; the exception goes on to the guard around the timer slot.
      FRepeatArea = acNone;
      throw;
    }
  }
  // The button is asked directly, because its release may have gone to another window and never
  // reached PanelMouseUp.
  if (Ticked && FRepeatArea != acNone && LeftButtonDown()) FRepeatTimer->start();
}

// ---- Popup menus ----

void TQVCustomPanelContainerGUI::ShowPopupMenu(TQVCustomPanel* Panel, TPanelArea AreaCode, QPoint ScreenPoint) {
  // The record lives in a member because PopupMenuItemClick receives only the action and needs the
  // place the menu was opened on. Its X and Y are screen coordinates.
  FPopupEvent = NewUserEventInfo(ScreenPoint.x(), ScreenPoint.y(), AreaCode, Panel);
  const TPopupEventScope Scope{FPopupEvent};
  std::unique_ptr<QMenu> Built;
  // A menu supplied by the panel takes precedence and is only borrowed. Built owns a menu just
  // when one was made here, so ReleasePopupMenu never frees the panel's own.
  QMenu* Menu = Panel != nullptr ? Panel->GetAreaPopupMenu(AreaCode) : nullptr;
  if (Menu == nullptr) {
    Built = BuildPopupMenu(Panel, AreaCode, *FPopupEvent);
    Menu = Built.get();
  }
  if (Menu == nullptr) return;
  const QList<QAction*> Items = Menu->actions();
  // Disabled top-level items are taken out before the marked ones are disabled below. This order
  // makes the difference: an item disabled earlier vanishes, while one tagged -1 stays visible but
  // greyed. Swapping the steps would hide both.
  for (qsizetype I = Items.size() - 1; I >= 0; --I) {
    if (!Items[I]->isEnabled()) Menu->removeAction(Items[I]);
  }
  for (QAction* Item : Menu->actions()) DisableMarkedItems(Item);
  // Blocks until the menu closes, and the chosen action is triggered within that time, so the
  // event record is still there for the click.
  ExecPopupMenu(Menu, ScreenPoint);
  ReleasePopupMenu(Built);
}

void TQVCustomPanelContainerGUI::ExecPopupMenu(QMenu* Menu, QPoint ScreenPoint) { Menu->exec(ScreenPoint); }

std::unique_ptr<QMenu> TQVCustomPanelContainerGUI::BuildPopupMenu(TQVCustomPanel*, TPanelArea AreaCode,
                                                                  TUserEventInfo& EventInfo) {
  const std::span<const TQVPopupMenuItem> Table = PopupMenuTable(AreaCode);
  // An area with no table has no menu; the null result makes ShowPopupMenu return without showing
  // anything.
  if (Table.empty()) return nullptr;
  auto Menu = std::make_unique<QMenu>();
  AddMenuItems(Menu.get(), Table, nullptr);
  // Below the rows, whether an entry applies depends on the number of rows and windows. Entries
  // disabled here do not appear at all, since ShowPopupMenu removes them.
  if (AreaCode == acBelowRows) {
    const int32_t W = EventInfo.TimeWindowIndex;
    // An invalid window counts as having no rows, which also avoids asking for a panel that does
    // not exist.
    const int32_t Rows = IsValidWindow(W) ? GetCalibrationPanel(W)->GetCalibrationCount() : 0;
    for (const TQVPopupMenuItem& Item : Table) {
      if (Item.CommandId != 0) {
        SetMenuItemEnabled(Menu.get(), Item.CommandId,
                           BelowRowsItemEnabled(Item.CommandId, Rows, W, GetTimeWindowCount()));
      }
    }
  }
  return Menu;
}

void TQVCustomPanelContainerGUI::AddMenuItems(QMenu* Menu, std::span<const TQVPopupMenuItem> Items,
                                              const TMenuClick& OnClick) {
  AddSubMenuItems(Menu, Items, OnClick);
}

void TQVCustomPanelContainerGUI::AddSubMenuItems(QMenu* ParentItem, std::span<const TQVPopupMenuItem> Items,
                                                 const TMenuClick& OnClick) {
  // The default handler is settled once and passed down, so entries of nested submenus answer
  // clicks the same way as those at the top.
  const TMenuClick Click = OnClick ? OnClick : TMenuClick([this](QAction* Item) { PopupMenuItemClick(Item); });
  for (const TQVPopupMenuItem& Record : Items) {
    // The action list is read afresh for each record, so a position counts the entries that
    // earlier records added or removed.
    const QList<QAction*> Existing = ParentItem->actions();
    if (Record.Position < 0) {
      // A negative position removes an entry instead of adding one: -2 removes the entry at index
      // 2, the third. Index 0 cannot be reached this way, and an index past the end is ignored.
      const qsizetype Index = -static_cast<qsizetype>(Record.Position);
      if (Index < Existing.size()) {
        QAction* Gone = Existing[Index];
        ParentItem->removeAction(Gone);
        // Only actions owned by this menu are deleted. A submenu's action belongs to the submenu
        // itself, and deleting it here would pull it out from under its owner.
        if (Gone->parent() == ParentItem) delete Gone;
      }
      continue;
    }
    QAction* Item = nullptr;
    const std::string Caption = Record.Caption;
    if (Caption == "-") {
      Item = new QAction(ParentItem);
      Item->setSeparator(true);
    } else if (!Record.Children().empty()) {
      auto* Sub = new QMenu(QString::fromStdString(Caption), ParentItem);
      AddSubMenuItems(Sub, Record.Children(), Click);
      // A submenu is represented by its own menu action, which gets a tag and position like other
      // entries but no click connection.
      Item = Sub->menuAction();
    } else {
      Item = new QAction(ParentItem);
      QString Text = QString::fromStdString(Caption);
      // The shortcut text stays the menu's own ("Ctrl+PgDn"); the key is ours.
      if (*Record.ShortCut != '\0') {
        // Qt shows the text after a tab in the shortcut column. No QAction shortcut is set, so Qt
        // does not act on the key; the property keeps its code for copies of the item.
        Text += '\t' + QString::fromUtf8(Record.ShortCut);
        Item->setProperty(ShortCutProperty, static_cast<int>(TextToShortCut(Record.ShortCut)));
      }
      Item->setText(Text);
      // With the item as context object the connection ends when the item is destroyed, so the
      // captured pointer is not used after that.
      QObject::connect(Item, &QAction::triggered, Item,
                       Guarded("TQVCustomPanelContainerGUI", "PopupMenuItemClick", [Click, Item] { Click(Item); }));
    }
    SetMenuItemTag(Item, Record.CommandId);
    const QList<QAction*> Now = ParentItem->actions();
    // In a menu of three entries, position 1 inserts before the second, while 3 or more appends at
    // the end.
    if (Record.Position < Now.size()) {
      ParentItem->insertAction(Now[Record.Position], Item);
    } else {
      ParentItem->addAction(Item);
    }
  }
}

void TQVCustomPanelContainerGUI::CopyMenuItems(QMenu* TargetItem, const QMenu* SourceMenu, const TMenuClick& OnClick) {
  if (SourceMenu == nullptr) return;
  for (const QAction* Item : SourceMenu->actions()) CopyMenuItem(TargetItem, Item, OnClick);
}

// Rebuilds an entry with the target menu as owner, so the copy outlives the source menu. Submenus
// are copied recursively with the same click handler.
void TQVCustomPanelContainerGUI::CopyMenuItem(QMenu* TargetItem, const QAction* SourceItem, const TMenuClick& OnClick) {
  const TMenuClick Click = OnClick ? OnClick : TMenuClick([this](QAction* Item) { PopupMenuItemClick(Item); });
  QAction* Item = nullptr;
  if (SourceItem->menu() != nullptr) {
    auto* Sub = new QMenu(SourceItem->text(), TargetItem);
    for (const QAction* Child : SourceItem->menu()->actions()) CopyMenuItem(Sub, Child, Click);
    Item = Sub->menuAction();
  } else {
    // The text already contains the tab and the shortcut text, so only the key code has to be
    // copied separately.
    Item = new QAction(SourceItem->text(), TargetItem);
    Item->setSeparator(SourceItem->isSeparator());
    Item->setCheckable(SourceItem->isCheckable());
    Item->setChecked(SourceItem->isChecked());
    Item->setProperty(ShortCutProperty, SourceItem->property(ShortCutProperty));
    QObject::connect(Item, &QAction::triggered, Item,
                     Guarded("TQVCustomPanelContainerGUI", "PopupMenuItemClick", [Click, Item] { Click(Item); }));
  }
  Item->setEnabled(SourceItem->isEnabled());
  Item->setVisible(SourceItem->isVisible());
  // The tag must go along, since it is the command id a click sends to DoCommand and the mark
  // DisableMarkedItems looks for.
  SetMenuItemTag(Item, MenuItemTag(SourceItem));
  TargetItem->addAction(Item);
}

void TQVCustomPanelContainerGUI::ReleasePopupMenu(std::unique_ptr<QMenu>& Menu) { Menu.reset(); }

// A tag of -1 marks an entry to be shown but not chosen. The walk goes through submenus too,
// whereas the removal in ShowPopupMenu covers only the top level.
void TQVCustomPanelContainerGUI::DisableMarkedItems(QAction* Item) {
  if (Item == nullptr) return;
  if (MenuItemTag(Item) == -1) Item->setEnabled(false);
  if (Item->menu() != nullptr) {
    for (QAction* Child : Item->menu()->actions()) DisableMarkedItems(Child);
  }
}

void TQVCustomPanelContainerGUI::PopupMenuItemClick(QAction* Sender) {
  // Without an open menu there is no record to say which window or row is meant, so the click is
  // dropped.
  if (Sender == nullptr || !FPopupEvent) return;
  DoCommand(MenuItemTag(Sender), *FPopupEvent);
}

void TQVCustomPanelContainerGUI::ExecuteCommand(TQVCustomPanel* Panel, TPanelArea AreaCode, int32_t CommandId) {
  // No mouse position is involved, hence 0, 0. For a calibration panel the row is still the one
  // under the mouse, as FillUserEventInfo reads it from the panel.
  const std::unique_ptr<TUserEventInfo> Info = NewUserEventInfo(0, 0, AreaCode, Panel);
  DoCommand(CommandId, *Info);
}

// ---- Commands ----

void TQVCustomPanelContainerGUI::RunStructural(const TUserEventInfo& EventInfo,
                                               std::function<void(int32_t W, int32_t R)> Command) {
  // The sender and the indexes are copied because the command may run after the event record is
  // gone; a menu's record is freed as soon as the menu closes. The guarded pointer turns null if
  // the panel is destroyed before then.
  const QPointer<TQVCustomPanel> Sender = EventInfo.Sender;
  const int32_t W = EventInfo.TimeWindowIndex, R = EventInfo.RowIndex;
  // Separates a command that never had a panel, which runs with the original index, from one whose
  // panel has since been destroyed, which must not run.
  const bool HadSender = !Sender.isNull();
  RunWhenIdle([this, Sender, HadSender, W, R, Command = std::move(Command)] {
    // Later, the window is found again by its panel; a panel gone meanwhile ends it.
    int32_t Now = W;
    if (HadSender) {
      if (!Sender) return;
      // If the command was chosen on window 2 and window 0 was removed before it ran, the panel is
      // now found at index 1. Using the old index would hit the wrong window.
      Now = IndexOfPanel(Sender);
      if (Now < 0) return;
    }
    Command(Now, R);
  });
}

void TQVCustomPanelContainerGUI::DoCommand(int32_t CommandId, TUserEventInfo& EventInfo) {
  const int32_t W = EventInfo.TimeWindowIndex;
  switch (CommandId) {
    case cmMoveTimeWindowDown: RunStructural(EventInfo, [this](int32_t V, int32_t) { MoveTimeWindowDown(V); }); break;
    case cmMoveTimeWindowUp: RunStructural(EventInfo, [this](int32_t V, int32_t) { MoveTimeWindowUp(V); }); break;
    case cmRemoveAllTimeWindows:
      RunStructural(EventInfo, [this](int32_t, int32_t) {
        RemoveAllTimeWindows();
        // A fresh window follows the removal so that the container does not stay empty.
        NewTimeWindow(true);
        UndoRedoList().RevertLastAdd();
      });
      break;
    case cmRemoveTimeWindow:
      RunStructural(EventInfo, [this](int32_t V, int32_t) {
        RemoveTimeWindow(V);
        // Only removal of the last window calls for a replacement.
        if (GetTimeWindowCount() == 0) {
          NewTimeWindow(true);
          UndoRedoList().RevertLastAdd();
        }
      });
      break;
    case cmRemoveAllPanes: RunStructural(EventInfo, [this](int32_t V, int32_t) { RemoveAllSignals(V); }); break;
    case cmRemovePane: RunStructural(EventInfo, [this](int32_t V, int32_t R) { RemovePane(V, R); }); break;
    case cmSetCalibration:
      if (TQVCustomCalibration* Calibration = EventInfo.GetCalibration()) EditPhysicalCalibration(Calibration);
      break;
    case cmSetLabel:
      if (TQVCustomCalibration* Calibration = EventInfo.GetCalibration()) EditSignalLabel(Calibration);
      break;
    case cmWholeRecording: {
      const TQVCustomFilePanel* Panel = GetFilePanel(W);
      // The step is a scoped object, so it has to be created before the period is changed and
      // lasts until the end of this case.
      const TUndoStep Step(UndoRedoList(), "Whole recording", true);
      SetTimeWindowPeriod(W, Panel->FirstStartTime(), Panel->LastEndTime());
      break;
    }
    // The paging commands do not use the record's window; they take only a page count.
    case cmPageForward10: PageForward(10); break;
    case cmPageBack10: PageBackward(10); break;
    case cmPageForward: PageForward(1); break;
    case cmPageBack: PageBackward(1); break;
    case cmLastPage: GotoLastPage(); break;
    case cmFirstPage: GotoFirstPage(); break;
    case cmEditWindowTimes: EditTimeWindowTimes(W, false); break;
    default:
      // Any other positive id is itself the duration: if 30 matches none of the cases above, it
      // sets the window to a duration of 30. A new command constant must therefore not equal a
      // duration offered in a menu. Ids of 0 and below do nothing.
      if (CommandId > 0) SetTimeWindowDuration(W, CommandId);
      break;
  }
}

// ---- Keys ----

TQVCustomFilePanel* TQVCustomPanelContainerGUI::FilePanelUnderMouse() const {
  const QPoint Mouse = MouseCursorPos();
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) {
    TQVCustomFilePanel* Panel = GetFilePanel(W);
    if (Panel->isVisible() && QRect(Panel->mapToGlobal(QPoint(0, 0)), Panel->size()).contains(Mouse)) return Panel;
  }
  return nullptr;
}

void TQVCustomPanelContainerGUI::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  // Escape during a row drag is taken before the general key logic, so it cancels the drag
  // whatever the rest of the state would make of the key.
  if (RowDrag() != nullptr && Key == VK_ESCAPE) {
    CancelRowDrag();
    Key = 0;
    return;
  }
  // ContainerKeyDown sees only this snapshot. Without an active calibration or file panel, the row
  // and start fields keep their defaults.
  TContainerKeyState State;
  State.InteractionLocked = InteractionLocked();
  State.Dragging = IsDragging();
  State.Busy = IsBusy();
  State.ActiveWindow = ActiveTimeWindow();
  State.WindowCount = GetTimeWindowCount();
  if (const TQVCustomSignalCalibrationPanel* Calibration = GetActiveCalibrationPanel()) {
    State.ActiveRow = Calibration->GetActiveSignalIndex();
    State.RowCount = Calibration->GetCalibrationCount();
  }
  if (const TQVCustomFilePanel* Panel = GetActiveFilePanel()) State.HasStart = Panel->GetStartTime() != nullptr;

  using A = TContainerKeyAction;
  const A Action = ContainerKeyDown(Key, Shift, State);
  const int32_t Active = ActiveTimeWindow();
  switch (Action) {
    // Returns with Key unchanged, which makes keyPressEvent hand the event to the base class.
    case A::Inherited: return;
    case A::Consumed: break;
    case A::PanelKeyHook:
      // The hook gets Key by reference and may clear it, so this case returns instead of falling
      // to the line that marks the key as used.
      if (TQVCustomFilePanel* Panel = FilePanelUnderMouse()) Panel->KeyDownHook(Key, Shift);
      return;
    case A::AbortDrawing: AbortDrawing(); break;
    // No bounds are checked at this point; the neighbouring index relies on the action having been
    // chosen with the window count in view. The row actions below work the same way.
    case A::ActivateWindowAbove: SetActiveTimeWindow(Active - 1); break;
    case A::MoveWindowUp: MoveTimeWindowUp(-1); break;
    case A::ActivateWindowBelow: SetActiveTimeWindow(Active + 1); break;
    case A::MoveWindowDown: MoveTimeWindowDown(-1); break;
    case A::LastPage: GotoLastPage(); break;
    case A::FirstPage: GotoFirstPage(); break;
    case A::PageBack: PageBackward(1); break;
    case A::PageBack10: PageBackward(10); break;
    case A::PageForward: PageForward(1); break;
    case A::PageForward10: PageForward(10); break;
    case A::ActivateRowAbove: SetActiveSignalRow(Active, State.ActiveRow - 1); break;
    case A::MoveRowUp: MoveSignalUpDown(true); break;
    case A::ActivateRowBelow: SetActiveSignalRow(Active, State.ActiveRow + 1); break;
    case A::MoveRowDown: MoveSignalUpDown(false); break;
    case A::EditWindowTimes: EditTimeWindowTimes(Active, false); break;
  }
  // Zero means the key was used, and both key event handlers test for it.
  Key = 0;
}

void TQVCustomPanelContainerGUI::DoKeyUp(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_SHIFT || Key == VK_CONTROL) {
    if (TQVCustomFilePanel* Panel = FilePanelUnderMouse()) Panel->KeyUpHook(Key, Shift);
  }
  // During a drag every key release is swallowed, also when no file panel lies under the mouse.
  if (IsDragging()) Key = 0;
}

void TQVCustomPanelContainerGUI::keyPressEvent(QKeyEvent* Event) {
  bool Consumed = false;
  GuardCall("TQVCustomPanelContainerGUI", "KeyDown", [&] {
    uint16_t Key = VirtualKeyFromQtKey(Event->key());
    // A key with no virtual key code leaves Consumed false, so it goes on to the base class.
    if (Key == 0) return;
    DoKeyDown(Key, ShiftStateFromQt(Event->modifiers(), Qt::NoButton));
    // Set only after DoKeyDown has returned; if it throws, the key does not count as used.
    Consumed = Key == 0;
  });
  if (Consumed) {
    Event->accept();
  } else {
    TQVCustomPanelContainer::keyPressEvent(Event);
  }
}

void TQVCustomPanelContainerGUI::keyReleaseEvent(QKeyEvent* Event) {
  bool Consumed = false;
  GuardCall("TQVCustomPanelContainerGUI", "KeyUp", [&] {
    uint16_t Key = VirtualKeyFromQtKey(Event->key());
    if (Key == 0) return;
    DoKeyUp(Key, ShiftStateFromQt(Event->modifiers(), Qt::NoButton));
    // DoKeyUp reports use by the same zero convention as DoKeyDown.
    Consumed = Key == 0;
  });
  if (Consumed) {
    Event->accept();
  } else {
    TQVCustomPanelContainer::keyReleaseEvent(Event);
  }
}

int TQVCustomPanelContainerGUI::ExecuteDialog(QDialog& Dialog) { return ExecPlacedDialog(Dialog); }

// ---- The default edit dialogs ----

bool TQVPanelContainerGUIDefaultInterface::EditTimeWindowTimes(int32_t W, bool StartFixed) {
  const TQVCustomFilePanel* Panel = GetFilePanel(W);
  // A modal dialog still runs the event loop, so the container can receive events meanwhile. The
  // lock lasts until this function returns, on either outcome.
  const TInteractionLock Lock(*this);
  TFormEditScreenTime Dialog(this);
  Dialog.SetRangeStart(Panel->FirstStartTime());
  Dialog.SetRangeEnd(Panel->LastEndTime());
  Dialog.SetStartTime(Panel->GetStartTime());
  Dialog.SetEndTime(Panel->GetEndTime());
  Dialog.SetStartLocked(StartFixed);
  if (ExecuteDialog(Dialog) != QDialog::Accepted) return false;
  // Added only once the dialog is accepted, and before the period changes, so a cancelled dialog
  // leaves the undo list alone.
  UndoRedoList().AddState("User defined window times", true, 0);
  SetTimeWindowPeriod(W, Dialog.StartTime(), Dialog.EndTime());
  return true;
}

bool TQVPanelContainerGUIDefaultInterface::EditSignalLabel(TQVCustomCalibration* Calibration) {
  const TInteractionLock Lock(*this);
  std::string Text = Calibration->Label();
  if (Prompter().InputQuery("Edit Signallabel", "Signallabel", Text)) {
    // Opened inside the condition, so a cancelled prompt creates no undo step.
    const TUndoStep Step(UndoRedoList(), "Calibration(s) changed");
    Calibration->SetLabel(Text);
  }
  return true;
}

bool TQVPanelContainerGUIDefaultInterface::EditPhysicalCalibration(TQVCustomCalibration* Calibration) {
  const TInteractionLock Lock(*this);
  // This step is opened before the dialog, unlike the one for the label, which is why the cancel
  // path has to call Cancel.
  TUndoStep Step(UndoRedoList(), "Calibration(s) changed");
  TFrmEditPhysiCalib Dialog(this);
  Dialog.SetShowDimension(Calibration->IsPhysical());
  Dialog.SetDefaults(&DefaultCalibrations());
  Dialog.SetTopValue(Calibration->Maximum());
  Dialog.SetBottomValue(Calibration->Minimum());
  Dialog.SetDimension(Calibration->Unit());
  if (ExecuteDialog(Dialog) != QDialog::Accepted) {
    Step.Cancel();
    return false;
  }
  // Encloses the three setters in one update, and EndUpdate runs even if one of them throws. Being
  // declared after Step, the bracket is destroyed first, so the update ends before the undo step
  // closes.
  struct TBracket {
    TQVCustomCalibration& Row;
    explicit TBracket(TQVCustomCalibration& R) : Row(R) { Row.BeginUpdate(); }
    ~TBracket() { Row.EndUpdate(); }
  } Bracket(*Calibration);
  Calibration->SetMaximum(Dialog.GetTopValue());
  Calibration->SetMinimum(Dialog.GetBottomValue());
  Calibration->SetUnit(Dialog.GetDimension());
  return true;
}

}  // namespace quorvel
