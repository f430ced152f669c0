// TFrmQuorvelMain: the screen's own commands of the menus (paging by the active row's events,
// the marker sizes), the mouse-cursor menu of TBMouseMode with the mouse markers, the active
// window's changes followed by the annotations window, and the screen-saver watch.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "foundation/ExceptionGuard.h"
#include "foundation/MessagePump.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingRanges.h"
#include "platform/os/ScreenSaverMonitor.h"
#include "viewer/display/annotations/AnnotationLinesModel.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {

namespace {

// The marker bits of the mouse-move draw options: a marker at the pointer, or one that
// follows the row under the pointer.
constexpr int32_t MarkerAtCursorBit = 256;
constexpr int32_t MarkerFollowsPaneBit = 512;
// How often the watch asks whether the screen saver still runs (milliseconds).
constexpr int ScreenSaverCheckInterval = 1000;

}  // namespace

void TFrmQuorvelMain::WireScreenCommands() {
  Connect("MenuItem_GoForward1ActiveEvent", [this] {
    WithActiveRow([this](int32_t W, int32_t R, auto&) {
      // After a page being read has unwound, as the screen's own event keys do.
      FContainer->RunWhenIdle([C = FContainer, W, R] {
        if (C != nullptr && C->IsValidWindow(W)) C->GotoAdjacentAnnotation(W, R, true);
      });
    });
  });
  Connect("MenuItem_GoBackward1ActiveEvent", [this] {
    WithActiveRow([this](int32_t W, int32_t R, auto&) {
      FContainer->RunWhenIdle([C = FContainer, W, R] {
        if (C != nullptr && C->IsValidWindow(W)) C->GotoAdjacentAnnotation(W, R, false);
      });
    });
  });
  Connect("MenuItem_AllSignalsSetDefaultMarkerSizes", [this] { FContainer->SetMarkerSizes(ActiveWindow(), true); });

  // The arrow of TBMouseMode: its items are the window's actions like the main menu's.
  FPopupMenuMouseCursor = new QMenu(this);
  FPopupMenuMouseCursor->setObjectName("PopupMenuMouseCursor");
  const auto Item = [this](const char* Name, const char* Caption, bool Checkable) {
    auto* A = new QAction(Caption, this);
    A->setObjectName(Name);
    A->setCheckable(Checkable);
    FPopupMenuMouseCursor->addAction(A);
    FActions[Name] = A;
    return A;
  };
  Item("MenuItem_ActiveSignalMarker", "Marker at the &pointer", true);
  Item("MenuItem_MarkerFollowsPane", "Marker follows the &row", true);
  // Checked while the cursor is tracked; the button itself switches back to selecting.
  Item("MenuItem_CursorTrack", "Cursor &tracking", true);
  FPopupMenuMouseCursor->addSeparator();
  Item("MenuItem_SignalSetMarkerSize", "Marker &size...", false);
  Connect("MenuItem_ActiveSignalMarker", [this] { MenuItem_ActiveSignalMarkerClick(); });
  Connect("MenuItem_MarkerFollowsPane", [this] { MenuItem_MarkerFollowsPaneClick(); });
  Connect("MenuItem_SignalSetMarkerSize", [this] { MenuItem_SignalSetMarkerSizeClick(); });
  Connect("MenuItem_CursorTrack", [this] { MenuItem_CursorTrackClick(); });
  connect(FPopupMenuMouseCursor, &QMenu::aboutToShow, this,
          Guarded("FrmQuorvelMain", "PopupMenuMouseCursorPopup", [this] { PopupMenuMouseCursorPopup(); }));
  TBMouseMode->setMenu(FPopupMenuMouseCursor);
  TBMouseMode->setPopupMode(QToolButton::MenuButtonPopup);

  FCheckScreenSaverTimer = new QTimer(this);
  FCheckScreenSaverTimer->setObjectName("CheckScreenSaverTimer");
  FCheckScreenSaverTimer->setInterval(ScreenSaverCheckInterval);
  connect(FCheckScreenSaverTimer, &QTimer::timeout, this,
          Guarded("FrmQuorvelMain", "CheckScreenSaverTimerTimer", [this] { CheckScreenSaverTimerTimer(); }));
}

// ---- The active window ----

void TFrmQuorvelMain::ActiveTimeWindowChanged() {
  UpdateVideoIndicator();
  if (FAnnotationsWindow == nullptr) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The lines inside the active window's period are marked when painted; the first of them
    // comes into view when none is.
    const TAnnotationLinesModel& Lines = FAnnotationsWindow->Lines();
    QTableView* Grid = FAnnotationsWindow->SGAnnotations;
    int32_t First = -1;
    bool Visible = false;
    const int32_t Top = Grid->rowAt(0);
    const int32_t Bottom = Grid->rowAt(Grid->viewport()->height() - 1);
    for (int32_t Row = 0; Row < Lines.LineCount(); ++Row) {
      if (!Lines.InActivePeriod(Row)) continue;
      if (First < 0) First = Row;
      if (Top >= 0 && Row >= Top && (Bottom < 0 || Row <= Bottom)) {
        Visible = true;
        break;
      }
    }
    if (First >= 0 && !Visible) Grid->scrollTo(Lines.index(First, 0), QAbstractItemView::PositionAtTop);
    Grid->viewport()->update();
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
}

// ---- Mouse cursor and markers ----

void TFrmQuorvelMain::SetMouseCursorMode(int32_t Mode) {
  FMouseCursorMode = Mode;
  FContainer->SetMouseCursorMode(Mode);
  FActions.at("MenuItem_CursorTrack")->setChecked(Mode == mcmCursorTracking);
}

void TFrmQuorvelMain::MenuItem_CursorTrackClick() { SetMouseCursorMode(mcmCursorTracking); }

void TFrmQuorvelMain::TBMouseModeClick() {
  FContainer->SetMouseMoveDrawOptions(
      static_cast<int32_t>(ReadRangedSetting(GetSettings(), kvTimeWindowMouseMoveDrawOptions)));
  SetMouseCursorMode(1);
}

void TFrmQuorvelMain::UpdateMarkerMenus() {
  const int32_t Options = FContainer->MouseMoveDrawOptions();
  FActions.at("MenuItem_ActiveSignalMarker")->setChecked((Options & MarkerAtCursorBit) != 0);
  FActions.at("MenuItem_MarkerFollowsPane")->setChecked((Options & MarkerFollowsPaneBit) != 0);
}

void TFrmQuorvelMain::PopupMenuMouseCursorPopup() {
  UpdateMarkerMenus();
  const bool Page = FContainer->GetActiveFilePanel() != nullptr;
  FActions.at("MenuItem_ActiveSignalMarker")->setEnabled(Page);
  FActions.at("MenuItem_MarkerFollowsPane")->setEnabled(Page && FLastInfo.WindowHasSignals);
  FActions.at("MenuItem_SignalSetMarkerSize")->setEnabled(FContainer->GetActiveSignalRow() != nullptr);
  FActions.at("MenuItem_CursorTrack")->setChecked(FMouseCursorMode == mcmCursorTracking);
}

void TFrmQuorvelMain::MenuItem_ActiveSignalMarkerClick() {
  if (FContainer->GetActiveFilePanel() == nullptr) return;
  const int32_t Options = (FContainer->MouseMoveDrawOptions() ^ MarkerAtCursorBit) & ~MarkerFollowsPaneBit;
  FContainer->SetMouseMoveDrawOptions(Options);
  SetMouseCursorMode(1);
  // A marker switched on over a row without a marker size asks for one.
  if ((Options & MarkerAtCursorBit) == 0) return;
  TEDFCalibrationToSignalsLink* Row = FContainer->GetActiveSignalRow();
  TQVEDFCalibration* Calibration = Row != nullptr ? Row->GetCalibration() : nullptr;
  if (Calibration == nullptr || Calibration->MarkerHeight() > 0) return;
  if (FContainer->EditMouseMarkerDimensions(FContainer->GetActiveEDFCalibrationPanel(), Calibration))
    FContainer->UpdateMouseMarker(-1, -1);
}

void TFrmQuorvelMain::MenuItem_MarkerFollowsPaneClick() {
  const int32_t W = ActiveWindow();
  if (!FContainer->IsValidWindow(W)) return;
  FContainer->SetMarkerSizes(W, false);
  int32_t Options = FContainer->MouseMoveDrawOptions();
  if ((Options & MarkerFollowsPaneBit) != 0)
    Options &= ~(MarkerAtCursorBit | MarkerFollowsPaneBit);
  else
    Options = (Options | MarkerFollowsPaneBit) & ~MarkerAtCursorBit;
  FContainer->SetMouseMoveDrawOptions(Options);
}

void TFrmQuorvelMain::MenuItem_SignalSetMarkerSizeClick() {
  // The active row's marker, with the choice of giving it to the other rows too.
  if (FContainer->GetActiveSignalRow() == nullptr) return;
  if (FContainer->EditMouseMarkerDimensions(FContainer->GetActiveEDFCalibrationPanel(), nullptr))
    FContainer->UpdateMouseMarker(-1, -1);
}

// ---- Screen saver ----

void TFrmQuorvelMain::ScreenSaverStarted() {
  TMultiCastBooleanValue& State = FContainer->ScreenSaverState();
  State.Value = true;
  State.Fire();
}

void TFrmQuorvelMain::ScreenSaverStopped() {
  TMultiCastBooleanValue& State = FContainer->ScreenSaverState();
  State.Value = false;
  State.Fire();
}

void TFrmQuorvelMain::ScreenSaveMessage() {
  ScreenSaverStarted();
  FCheckScreenSaverTimer->start();
}

void TFrmQuorvelMain::CheckScreenSaverTimerTimer() {
  if (os::IsScreenSaverRunning()) return;
  FCheckScreenSaverTimer->stop();
  ScreenSaverStopped();
  ProcessMessages();
}

}  // namespace quorvel
