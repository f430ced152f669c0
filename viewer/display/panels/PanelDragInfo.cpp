// The drag state's reset and its factory.
#include "viewer/display/panels/PanelDragInfo.h"

namespace quorvel {

void TPanelDragInfo::Reset() {
  // -2147483647, not the lowest integer: a value that still negates without overflow.
  BandHeight = -2147483647;
  BandTop = -2147483647;
  Area = 0;
  Row = nullptr;
  EndPending = false;
  Dragging = false;
  DragHeight = 0;
  StartPoint = {0, 0};
  DragWidth = 0;
  Text.clear();
  CurrentPoint = {0, 0};
  DispatchedData = 0;
  DispatchedKind = 0;
}

TPanelDragInfoClass PanelDragInfoClass() {
  return [](TQVCustomPanel* Panel) { return std::make_unique<TPanelDragInfo>(Panel); };
}

}  // namespace quorvel
