// A Qt window and the monitors as the placement rules of the settings see them, so that
// every window saves and restores its bounds the same way.
#pragma once

#include <QWidget>

#include "foundation/settings/FormPlacement.h"

namespace quorvel {

// The window's geometry, normal geometry and state.
class TWidgetPlacement final : public IPlacementForm {
 public:
  explicit TWidgetPlacement(QWidget& W) : FW(W) {}
  TRect Bounds() const override;
  void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;
  TWindowState WindowState() const override;
  // Only maximising is applied; a window is never restored minimised.
  void SetWindowState(TWindowState State) override;
  TRect NormalBounds() const override;
  void SetNormalBounds(const TRect& B) override;

 private:
  QWidget& FW;
};

// The available geometry of the screen at a point (the primary screen when none is there).
class TQtScreens final : public IScreenLayout {
 public:
  TRect MonitorBoundsNearest(const TPoint& Point) const override;
};

// RestoreFormPlacement and SaveFormPlacement of a window in the global settings, without
// its state; nothing happens when no settings exist.
void RestoreWidgetPlacement(QWidget& W, TQuorvelKeyValueId Id);
void SaveWidgetPlacement(QWidget& W, TQuorvelKeyValueId Id);

}  // namespace quorvel
