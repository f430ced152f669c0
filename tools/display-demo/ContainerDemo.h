// The display demo's panel container: three time windows of unequal heights over an
// eight-hour night with a few labelled rows each, the second window active and its period
// marked in the navigator and the other windows. Its variants show an edge drag's line or
// the popup menu of the empty area below a window's rows.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "viewer/display/container/QVCustomPanelContainerGUI.h"

namespace quorvel::demo {

// The container of the demo: windows are captioned by their number, and removing a pane
// removes its row.
class TDemoPanelContainer final : public TQVPanelContainerGUIDefaultInterface {
  Q_OBJECT

 public:
  void GetTimeWindowCaption(int32_t W, std::string& Text) override;
  void RemovePane(int32_t W, int32_t R) override;
  // Draws the line of a drag of window W's bottom edge Offset pixels down.
  void ShowEdgeDrag(int32_t W, int32_t Offset);
};

// A window holding the demo container, filled as described above. Variant "drag" adds the
// edge drag's line, "menu" opens the menu below the rows of the last window once shown.
std::unique_ptr<QWidget> MakeContainerDemo(const std::string& Variant);

}  // namespace quorvel::demo
