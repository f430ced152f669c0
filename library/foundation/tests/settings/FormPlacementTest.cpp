/*
 * Checks how a window's stored bounds are brought back onto the visible desktop. The first two
 * tests call the pure rectangle functions: one takes the taskbar off a monitor, the other fits a
 * window into the work area that is left. The last test runs the whole path from INI lines through
 * restoring to a form, then from a form through saving to the exact INI text and back. A fake form
 * and a fake screen stand in for the window system, so the results do not depend on the machine.
 * Rectangles are compared as text, which makes a failure readable.
 */
#include "foundation/settings/FormPlacement.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quorvel;

namespace {

std::string Text(const TRect& R) {
  std::ostringstream S;
  S << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom;
  return S.str();
}

// Bounds and normal bounds are separate fields and no setter touches both, so a test can tell
// which of the two a restore has changed.
class TFakeForm : public IPlacementForm {
 public:
  TRect Rect{10, 20, 410, 320};
  TRect Normal{10, 20, 410, 320};
  TWindowState State = TWindowState::wsNormal;

  TRect Bounds() const override { return Rect; }
  // Takes a width and height but stores edges: left 10 with width 400 gives right 410.
  void SetBounds(int32_t L, int32_t T, int32_t W, int32_t H) override { Rect = TRect{L, T, L + W, T + H}; }
  TWindowState WindowState() const override { return State; }
  void SetWindowState(TWindowState S) override { State = S; }
  TRect NormalBounds() const override { return Normal; }
  void SetNormalBounds(const TRect& R) override { Normal = R; }
};

// Two 1920 x 1080 monitors side by side; a taskbar at the bottom of the first.
class TFakeScreen : public IScreenLayout {
 public:
  TRect Taskbar{0, 1040, 1920, 1080};
  TRect MonitorBoundsNearest(const TPoint& P) const override {
    // Only X decides, and a point outside both monitors still gets one: X = -50 falls to the
    // first, X = 5000 to the second.
    return P.X >= 1920 ? TRect{1920, 0, 3840, 1080} : TRect{0, 0, 1920, 1080};
  }
  TRect TaskbarRect() const override { return Taskbar; }
};

// Settings without files: only the user layer is written.
std::unique_ptr<TQuorvelSettingsINIStorage> MakeSettings(const std::vector<std::string>& UserLines) {
  auto S = std::make_unique<TQuorvelSettingsINIStorage>("");
  S->LoadLayerFromStrings(UserLines, slUser);
  return S;
}

}  // namespace

TEST(FormPlacement, TheTaskbarCutsTheSideItSitsOn) {
  const TRect M{0, 0, 1920, 1080};
  struct TCase {
    const char* Name;
    TRect A;
    TRect B;
    std::string WorkArea;
  };
  // The work area ends one pixel short of the taskbar: a top edge at 1040 gives a bottom of 1039.
  // Of two taskbars only the one covering more of the monitor counts: 100 x 1080 = 108000 beats
  // 1920 x 40 = 76800, and on a tie the first wins. One that merely touches the monitor's edge
  // cuts nothing.
  const std::vector<TCase> Cases{
      {"none", NoTaskbarRect, NoTaskbarRect, "0,0,1920,1080"},
      {"bottom", {0, 1040, 1920, 1080}, NoTaskbarRect, "0,0,1920,1039"},
      {"top", {0, 0, 1920, 40}, NoTaskbarRect, "0,41,1920,1080"},
      {"left", {0, 0, 60, 1080}, NoTaskbarRect, "61,0,1920,1080"},
      {"right", {1860, 0, 1920, 1080}, NoTaskbarRect, "0,0,1859,1080"},
      {"other monitor", {1920, 1040, 3840, 1080}, NoTaskbarRect, "0,0,1920,1080"},
      {"second larger", {0, 1040, 1920, 1080}, {0, 0, 100, 1080}, "101,0,1920,1080"},
      {"equal overlap", {0, 0, 1920, 40}, {0, 1040, 1920, 1080}, "0,41,1920,1080"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Text(WorkAreaOfMonitor(M, C.A, C.B)), C.WorkArea);
  }
}

TEST(FormPlacement, WindowsAreMovedBackOntoTheWorkArea) {
  const TRect E{0, 0, 1920, 1039};
  struct TCase {
    TRect R;
    std::string Fitted;
  };
  // Past the right or bottom edge a window moves and keeps its size: 800 wide at 1800 goes to 1920
  // - 800 = 1120. Past the left or top edge it is clipped instead: -50 to 100 becomes 0 to 100.
  // One larger than the area, 2000 by 1200, ends up filling it.
  const std::vector<TCase> Cases{
      {{100, 100, 900, 700}, "100,100,900,700"},   {{1800, 100, 2600, 700}, "1120,100,1920,700"},
      {{100, 900, 900, 1500}, "100,439,900,1039"}, {{-50, -20, 100, 100}, "0,0,100,100"},
      {{500, 0, 2500, 1200}, "0,0,1920,1039"},     {{3000, 2000, 3100, 2100}, "1820,939,1920,1039"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Text(C.R));
    EXPECT_EQ(Text(FitRectToWorkArea(C.R, E)), C.Fitted);
  }
}

TEST(FormPlacement, RestoreAndSave) {
  const TFakeScreen Screen;
  struct TCase {
    std::vector<std::string> Stored;
    std::string Bounds;
    TWindowState State;
  };
  const std::vector<TCase> Cases{
      {{"[DlgMainForm]", "Left=100", "Top=100", "Width=800", "Height=600", "WindowState=wsMaximized"},
       "100,100,900,700",
       TWindowState::wsMaximized},
      {{"[DlgMainForm]", "Left=1800", "Top=100", "Width=800", "Height=600"},
       "1120,100,1920,700",
       TWindowState::wsNormal},
      // On the second monitor, which has no taskbar.
      {{"[DlgMainForm]", "Left=2000", "Top=500", "Width=800", "Height=600"},
       "2000,480,2800,1080",
       TWindowState::wsNormal},
      // Missing or bad numbers keep the current bounds; an unknown state changes nothing.
      {{"[DlgMainForm]", "Left=x", "Width=", "WindowState=Maximised"}, "10,20,410,320", TWindowState::wsNormal},
      {{"[DlgMainForm]", "Left=2147483647", "Top=-2147483648"}, "10,20,410,320", TWindowState::wsNormal},
      {{}, "10,20,410,320", TWindowState::wsNormal},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Text(TFakeForm().Rect) + " -> " + C.Bounds);
    const auto S = MakeSettings(C.Stored);
    TFakeForm Form;
    RestoreFormPlacement(*S, Screen, Form, kvDlgMainForm, true, true);
    EXPECT_EQ(Text(Form.Rect), C.Bounds);
    EXPECT_EQ(Form.State, C.State);
  }

  // Saved and restored again, a placement stays as it is; a maximised window keeps its
  // normal bounds; the windows other than the main one have no state.
  const auto Settings = MakeSettings({});
  TQuorvelSettingsINIStorage& S = *Settings;
  TFakeForm Form;
  Form.Rect = TRect{0, 0, 1920, 1039};
  Form.Normal = TRect{100, 100, 900, 700};
  Form.State = TWindowState::wsMaximized;
  SaveFormPlacement(S, Form, kvDlgMainForm, true);
  SaveFormPlacement(S, Form, kvDlgSleepStaging, false);
  Form.State = TWindowState::wsMinimized;
  SaveFormPlacement(S, Form, kvDlgAddUserAnnotation, true);
  // The cast is unchecked and relies on the user layer being an INI store. Width is 900 - 100 =
  // 800, taken from the normal bounds and not from the 1920 wide maximised ones. A minimised
  // window is written as wsNormal, so it does not come back minimised.
  EXPECT_EQ(static_cast<TCustomKeyValueStorageINI*>(S.GetLayer(slUser))->IniDocument().Text(),
            "[DlgMainForm]\r\nLeft=100\r\nTop=100\r\nWidth=800\r\nHeight=600\r\nWindowState=wsMaximized\r\n\r\n"
            "[DlgSleepStaging]\r\nLeft=100\r\nTop=100\r\nWidth=800\r\nHeight=600\r\n\r\n"
            "[DlgAddUserAnnotation]\r\nLeft=100\r\nTop=100\r\nWidth=800\r\nHeight=600\r\nWindowState=wsNormal\r\n\r\n");
  EXPECT_TRUE(S.ChangedKeys().Empty());
  TFakeForm Again;
  // With both flags false the stored rectangle goes to the bounds, and the normal bounds keep
  // their initial value.
  RestoreFormPlacement(S, Screen, Again, kvDlgSleepStaging, false, false);
  EXPECT_EQ(Text(Again.Rect), "100,100,900,700");
  EXPECT_EQ(Text(Again.Normal), "10,20,410,320");
}
