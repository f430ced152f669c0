// Saving and restoring window placements in the settings: the bounds under the keys
// "Left", "Top", "Width", "Height" of the window's section and, for the main window,
// "WindowState". Restoring keeps the window on the work area of the monitor it was on.
// The windowing system is reached through two small interfaces, so that the rules are
// tested without windows; the GUI adapts its widgets and screens to them.
#pragma once

#include <string>

#include "foundation/Geometry.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"

namespace quorvel {

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// "wsNormal", "wsMinimized", "wsMaximized".
std::string WindowStateName(TWindowState State);
// False for a text that names no state.
bool WindowStateFromName(const std::string& Name, TWindowState& State);

// The empty rectangle of a taskbar that does not exist.
inline constexpr TRect NoTaskbarRect{0, 0, -1, -1};

// A window as the placement sees it. Rectangles are (Left, Top, Right, Bottom) with
// Right = Left + Width and Bottom = Top + Height.
class IPlacementForm {
 public:
  virtual ~IPlacementForm() = default;
  virtual TRect Bounds() const = 0;
  virtual void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) = 0;
  virtual TWindowState WindowState() const = 0;
  virtual void SetWindowState(TWindowState State) = 0;
  // The bounds the window has when it is neither maximised nor minimised.
  virtual TRect NormalBounds() const = 0;
  virtual void SetNormalBounds(const TRect& Bounds) = 0;
};

// The monitors and taskbars.
class IScreenLayout {
 public:
  virtual ~IScreenLayout() = default;
  // The bounds of the monitor nearest to Point.
  virtual TRect MonitorBoundsNearest(const TPoint& Point) const = 0;
  // The system taskbar, and a second taskbar that a multi-monitor tool may add;
  // NoTaskbarRect when there is none.
  virtual TRect TaskbarRect() const { return NoTaskbarRect; }
  virtual TRect SecondTaskbarRect() const { return NoTaskbarRect; }
};

// The part of Monitor that a window may use: the taskbar that overlaps the monitor most
// (the system one when both overlap equally) cuts off the side it sits on; without an
// overlapping taskbar the whole monitor.
TRect WorkAreaOfMonitor(const TRect& Monitor, const TRect& Taskbar, const TRect& SecondTaskbar);
// R moved back left and up so that it does not stick out on the right or at the bottom
// (never beyond the left or top edge), then cut to the work area.
TRect FitRectToWorkArea(const TRect& R, const TRect& WorkArea);

// Reads the placement of the window of Id (a missing or bad value keeps the window's
// current one), fits it to the work area of the monitor nearest to its top-left corner
// plus (10, 10) and applies it; a placement wholly outside the work area leaves the
// bounds alone. With SetNormalPlacement the normal bounds become the same rectangle;
// with RestoreWindowState a stored state name is applied.
void RestoreFormPlacement(const TQuorvelSettingsINIStorage& Settings, const IScreenLayout& Screen, IPlacementForm& Form,
                          TQuorvelKeyValueId Id, bool RestoreWindowState, bool SetNormalPlacement);
// Writes the window's normal bounds (its bounds when it is in the normal state) into
// the user layer and, with SaveWindowState, its state ("wsMaximized", else "wsNormal").
void SaveFormPlacement(TQuorvelSettingsINIStorage& Settings, const IPlacementForm& Form, TQuorvelKeyValueId Id,
                       bool SaveWindowState);

}  // namespace quorvel
