// Window placements: the work area, fitting a rectangle into it, saving and restoring.
#include "foundation/settings/FormPlacement.h"

#include <algorithm>

#include "foundation/NumberFormat.h"

namespace quorvel {

namespace {

// Turns stored window placements into rectangles that fit the present screen, and stores them
// again. RestoreFormPlacement reads four numbers, asks for the monitor near them, has
// WorkAreaOfMonitor take off a taskbar and passes the rectangle through FitRectToWorkArea before
// the form gets it. SaveFormPlacement writes the same keys to the user layer, while restoring
// reads with slAll. OverlapArea chooses the taskbar; it counts in 64 bits and gives 0 for an empty
// rectangle, so NoTaskbarRect never cuts anything off.
int64_t OverlapArea(const TRect& A, const TRect& B) {
  const int64_t W = static_cast<int64_t>(std::min(A.Right, B.Right)) - std::max(A.Left, B.Left);
  const int64_t H = static_cast<int64_t>(std::min(A.Bottom, B.Bottom)) - std::max(A.Top, B.Top);
  return W > 0 && H > 0 ? W * H : 0;
}

// A position and a size at this limit add up to 33,554,432, well within int32_t.
constexpr int32_t MaxPlacementCoordinate = 1 << 24;

// Indexed by the value of TWindowState, so the order must match the enum. The texts are also what
// the settings hold; a renamed one would no longer be recognised on restoring.
constexpr const char* StateNames[] = {"wsNormal", "wsMinimized", "wsMaximized"};

}  // namespace

std::string WindowStateName(TWindowState State) { return StateNames[static_cast<int>(State)]; }

bool WindowStateFromName(const std::string& Name, TWindowState& State) {
  // The comparison is exact in letter case, and State stays untouched when no name matches.
  for (int I = 0; I < 3; ++I) {
    if (Name == StateNames[I]) {
      State = static_cast<TWindowState>(I);
      return true;
    }
  }
  return false;
}

TRect WorkAreaOfMonitor(const TRect& Monitor, const TRect& Taskbar, const TRect& SecondTaskbar) {
  const int64_t A = OverlapArea(Taskbar, Monitor);
  const int64_t B = OverlapArea(SecondTaskbar, Monitor);
  TRect E = Monitor;
  if (A == 0 && B == 0) return E;
  const TRect& Bar = A < B ? SecondTaskbar : Taskbar;
  // The first monitor edge that the bar keeps away from tells its side. On a monitor (0, 0, 1920,
  // 1080) a bar (0, 1040, 1920, 1080) starts below the top, so Bottom becomes 1039; a bar (0, 0,
  // 60, 1080) falls through to the third test and Left becomes 61.
  if (Bar.Top > Monitor.Top) {
    E.Bottom = Bar.Top - 1;
  } else if (Bar.Bottom < Monitor.Bottom) {
    E.Top = Bar.Bottom + 1;
  } else if (Bar.Right < Monitor.Right) {
    E.Left = Bar.Right + 1;
  } else {
    E.Right = Bar.Left - 1;
  }
  return E;
}

TRect FitRectToWorkArea(const TRect& R, const TRect& WorkArea) {
  // The overhang on the right, but no more than the room on the left. In a work area from 0 to
  // 1920, a window from 1800 to 2200 moves by 280; one from 100 to 2100 moves by 100 only and is
  // then cut at 1920.
  const int32_t DX = std::max(0, std::min(R.Left - WorkArea.Left, R.Right - WorkArea.Right));
  const int32_t DY = std::max(0, std::min(R.Top - WorkArea.Top, R.Bottom - WorkArea.Bottom));
  TRect Moved{R.Left - DX, R.Top - DY, R.Right - DX, R.Bottom - DY};
  return TRect{std::max(Moved.Left, WorkArea.Left), std::max(Moved.Top, WorkArea.Top),
               std::min(Moved.Right, WorkArea.Right), std::min(Moved.Bottom, WorkArea.Bottom)};
}

void RestoreFormPlacement(const TQuorvelSettingsINIStorage& Settings, const IScreenLayout& Screen, IPlacementForm& Form,
                          TQuorvelKeyValueId Id, bool RestoreWindowState, bool SetNormalPlacement) {
  const std::string S = Settings.GetKeySection(Id, false);
  const TRect Current = Form.Bounds();
  // Stored numbers are kept within any screen's reach, so that no sum overflows.
  const auto ReadInt = [&](const char* Name, int32_t Fallback) {
    std::string Text;
    int32_t Value = Fallback;
    if (!Settings.ReadString(S + Name, Text, slAll) || !TryStrToInt(Text, Value)) return Fallback;
    return std::clamp(Value, -MaxPlacementCoordinate, MaxPlacementCoordinate);
  };
  // Each number falls back by itself, so a stored position can meet the window's current size.
  const int32_t L = ReadInt("Left", Current.Left);
  const int32_t T = ReadInt("Top", Current.Top);
  const int32_t W = ReadInt("Width", Current.Right - Current.Left);
  const int32_t H = ReadInt("Height", Current.Bottom - Current.Top);
  const TRect Monitor = Screen.MonitorBoundsNearest(TPoint{L + 10, T + 10});
  const TRect WorkArea = WorkAreaOfMonitor(Monitor, Screen.TaskbarRect(), Screen.SecondTaskbarRect());
  const TRect R = FitRectToWorkArea(TRect{L, T, L + W, T + H}, WorkArea);
  // A rectangle wholly outside the work area comes back from the fitting with its edges crossed or
  // equal.
  if (R.Right > R.Left && R.Bottom > R.Top) {
    Form.SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    if (SetNormalPlacement) Form.SetNormalBounds(R);
  }
  std::string StateText;
  TWindowState State = TWindowState::wsNormal;
  if (RestoreWindowState && Settings.ReadString(S + "WindowState", StateText, slAll) &&
      WindowStateFromName(StateText, State)) {
    Form.SetWindowState(State);
  }
}

void SaveFormPlacement(TQuorvelSettingsINIStorage& Settings, const IPlacementForm& Form, TQuorvelKeyValueId Id,
                       bool SaveWindowState) {
  const std::string S = Settings.GetKeySection(Id, false);
  const TRect R = Form.WindowState() != TWindowState::wsNormal ? Form.NormalBounds() : Form.Bounds();
  Settings.WriteString(S + "Left", std::to_string(R.Left), slUser);
  Settings.WriteString(S + "Top", std::to_string(R.Top), slUser);
  Settings.WriteString(S + "Width", std::to_string(R.Right - R.Left), slUser);
  Settings.WriteString(S + "Height", std::to_string(R.Bottom - R.Top), slUser);
  if (SaveWindowState) {
    // A minimised window is stored as wsNormal, so restoring does not bring it up minimised.
    const TWindowState State =
        Form.WindowState() == TWindowState::wsMaximized ? TWindowState::wsMaximized : TWindowState::wsNormal;
    Settings.WriteString(S + "WindowState", WindowStateName(State), slUser);
  }
}

}  // namespace quorvel
