// The state of a drag on a panel: where it started and is now, the area dragged, the size
// of the dragged shape, the row and band under it and a release that came before the drag
// had started. Containers that need more derive from it and install their class in the
// panel (TQVCustomPanel::SetDragInfoClass).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Geometry.h"

namespace quorvel {

class TQVCustomPanel;

class TPanelDragInfo {
 public:
  explicit TPanelDragInfo(TQVCustomPanel* Panel) : Panel(Panel) { TPanelDragInfo::Reset(); }
  virtual ~TPanelDragInfo() = default;
  TPanelDragInfo(const TPanelDragInfo&) = delete;
  TPanelDragInfo& operator=(const TPanelDragInfo&) = delete;

  // Back to no drag; PendingEndPoint and Panel stay.
  virtual void Reset();

  int32_t StartX() const { return StartPoint.X; }
  int32_t StartY() const { return StartPoint.Y; }
  void SetStartX(int32_t X) { StartPoint.X = X; }
  void SetStartY(int32_t Y) { StartPoint.Y = Y; }
  const std::string& GetText() const { return Text; }
  void SetText(const std::string& Value) { Text = Value; }

  // The row band a selection is drawn in (filled by the owner's drag handler).
  int32_t BandHeight = 0;
  int32_t BandTop = 0;
  // The area dragged; 0 = none.
  uint16_t Area = 0;
  // The row (calibration) under the drag start, not owned.
  void* Row = nullptr;
  // The release came before the drag had started; where it happened.
  bool EndPending = false;
  TPoint PendingEndPoint;
  bool Dragging = false;
  // The dragged shape, in pixels.
  int32_t DragHeight = 0;
  TPoint StartPoint;
  int32_t DragWidth = 0;
  // Shown beside a measuring drag.
  std::string Text;
  // The owner, not owned.
  TQVCustomPanel* Panel;
  TPoint CurrentPoint;
  // What the container handed over with the last phase it dispatched to the panel (for a
  // margin of the selected annotation: 0 left, 1 right) and the kind of that dispatch.
  int32_t DispatchedData = 0;
  uint8_t DispatchedKind = 0;
};

// Makes the drag state of a panel: the class of the drag state, as a factory.
using TPanelDragInfoClass = std::function<std::unique_ptr<TPanelDragInfo>(TQVCustomPanel* Panel)>;
// The factory of TPanelDragInfo itself.
TPanelDragInfoClass PanelDragInfoClass();

}  // namespace quorvel
