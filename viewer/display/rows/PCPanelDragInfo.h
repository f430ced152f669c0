// The drag state of the EDF screen's signal pages: beside the base's drag it keeps the
// dragged sampled source, its window and the values under the drag's start and current
// point, for the measuring hint. A point snaps to the trace drawn in its column.
#pragma once

#include <cstdint>

#include "viewer/display/panels/PanelDragInfo.h"

namespace quorvel {

class TEDFSourceDataToScreenSignalLink;

class TPCPanelDragInfo : public TPanelDragInfo {
 public:
  explicit TPCPanelDragInfo(TQVCustomPanel* Panel) : TPanelDragInfo(Panel) { TPCPanelDragInfo::Reset(); }

  // The base's reset; no source, no window, both values NaN.
  void Reset() override;
  // The value and pixel row that (X, Y) snaps to on the dragged source's drawn trace: Row
  // starts as Y; without a sampled source nothing else (Value unchanged). X is held within
  // the page's signal area; between the two values drawn in the column the row and value
  // are their middle, else the nearer of them. Never raises.
  void SnapToSignal(int32_t X, int32_t Y, long double& Value, int32_t& Row) const;

  long double StartValue;
  // The dragged source (a sampled one), not owned.
  TEDFSourceDataToScreenSignalLink* Source = nullptr;
  int32_t WindowIndex = -1;
  long double CurrentValue;
};

// The factory of TPCPanelDragInfo for TQVCustomPanel::SetDragInfoClass.
TPanelDragInfoClass PCPanelDragInfoClass();

}  // namespace quorvel
