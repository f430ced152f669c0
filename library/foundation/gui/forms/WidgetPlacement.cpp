// The Qt adapters of the window placements.
#include "foundation/gui/forms/WidgetPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorvel {

namespace {

// Lets the placement rules read and move a Qt window through TRect, whose Right and Bottom lie one
// past the last pixel. RectOf therefore adds the width instead of using QRect::right(): left 10
// and width 100 give Right 110. The restore and save functions wrap the window in a short-lived
// adapter and pass it on with the global settings.
TRect RectOf(const QRect& G) { return TRect{G.left(), G.top(), G.left() + G.width(), G.top() + G.height()}; }

}  // namespace

TRect TWidgetPlacement::Bounds() const { return RectOf(FW.geometry()); }

void TWidgetPlacement::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  FW.setGeometry(Left, Top, Width, Height);
}

TWindowState TWidgetPlacement::WindowState() const {
  if (FW.isMaximized()) return TWindowState::wsMaximized;
  return FW.isMinimized() ? TWindowState::wsMinimized : TWindowState::wsNormal;
}

void TWidgetPlacement::SetWindowState(TWindowState State) {
  // The flag is added to the current state, so the window's other state flags stay set.
  if (State == TWindowState::wsMaximized) FW.setWindowState(FW.windowState() | Qt::WindowMaximized);
}

TRect TWidgetPlacement::NormalBounds() const {
  // Qt may have no valid normal geometry for the window; the current geometry then stands in.
  return RectOf(FW.normalGeometry().isValid() ? FW.normalGeometry() : FW.geometry());
}

void TWidgetPlacement::SetNormalBounds(const TRect& B) {
  FW.setGeometry(B.Left, B.Top, B.Right - B.Left, B.Bottom - B.Top);
}

TRect TQtScreens::MonitorBoundsNearest(const TPoint& Point) const {
  QScreen* S = QGuiApplication::screenAt(QPoint(Point.X, Point.Y));
  if (S == nullptr) S = QGuiApplication::primaryScreen();
  // Without any screen a fixed area is returned, so that the caller still gets a rectangle that is
  // not empty.
  if (S == nullptr) return TRect{0, 0, 1920, 1080};
  return RectOf(S->availableGeometry());
}

void RestoreWidgetPlacement(QWidget& W, TQuorvelKeyValueId Id) {
  if (!HasSettings()) return;
  TWidgetPlacement Placement(W);
  RestoreFormPlacement(GetSettings(), TQtScreens(), Placement, Id, false, true);
}

void SaveWidgetPlacement(QWidget& W, TQuorvelKeyValueId Id) {
  if (!HasSettings()) return;
  TWidgetPlacement Placement(W);
  SaveFormPlacement(GetSettings(), Placement, Id, false);
}

}  // namespace quorvel
