/*
 * Tests the input state, the screen-saver monitor and the program's version strings. The first two
 * follow one pattern: check the default answer, install a fake, check that the free functions now
 * reach it, then pass null to restore the default. What is installed outlives a test, so that last
 * step keeps the fakes out of whichever test runs next in the process. The version test depends on
 * the build, as it expects a certain product name and test program name.
 */
#include "platform/os/InputState.h"
#include "platform/os/PlatformOS.h"
#include "platform/os/ScreenSaverMonitor.h"

#include <gtest/gtest.h>

using namespace quorvel::os;

namespace {

// Records which button was asked for and reports Shift+Ctrl held.
class TFakeInputState : public IInputState {
 public:
  // Starts as a button that the first case does not expect, so that case passes only if the call
  // really stored its argument.
  TMouseButton Asked = TMouseButton::mbMiddle;
  TShiftState GetKeyboardShiftState() override { return ssShift | ssCtrl; }
  bool IsMouseButtonDown(TMouseButton Button) override {
    Asked = Button;
    return true;
  }
  std::string VirtualKeyToText(uint32_t VirtualKey) override { return VirtualKey == 0x41 ? "a" : ""; }
};

class TFakeScreenSaver : public IScreenSaverMonitor {
 public:
  bool IsScreenSaverRunning() override { return true; }
};

}  // namespace

TEST(PlatformOS, InputQueriesGoThroughTheInstalledState) {
  EXPECT_EQ(GetKeyboardShiftState(), 0);
  EXPECT_FALSE(IsMouseButtonDown(0));
  // The test keeps its own pointer to the fake, so it can read Asked after each query.
  auto Fake = std::make_shared<TFakeInputState>();
  SetInputState(Fake);
  EXPECT_EQ(GetKeyboardShiftState(), ssShift | ssCtrl);
  // Numbers outside 0 to 2 are asked for as the left button, here 7 and -1.
  const std::vector<std::pair<int32_t, TMouseButton>> Cases = {{0, TMouseButton::mbLeft},
                                                               {1, TMouseButton::mbRight},
                                                               {2, TMouseButton::mbMiddle},
                                                               {7, TMouseButton::mbLeft},
                                                               {-1, TMouseButton::mbLeft}};
  for (const auto& [Button, Expected] : Cases) {
    SCOPED_TRACE(Button);
    EXPECT_TRUE(IsMouseButtonDown(Button));
    EXPECT_EQ(Fake->Asked, Expected);
  }
  EXPECT_EQ(VirtualKeyToText(0x41), "a");
  SetInputState(nullptr);
  EXPECT_EQ(VirtualKeyToText(0x41), "");
}

TEST(PlatformOS, ScreenSaverMonitorIsReplaceable) {
  EXPECT_FALSE(IsScreenSaverRunning());
  SetScreenSaverMonitor(std::make_shared<TFakeScreenSaver>());
  EXPECT_TRUE(IsScreenSaverRunning());
  SetScreenSaverMonitor(nullptr);
  EXPECT_FALSE(IsScreenSaverRunning());
}

TEST(PlatformOS, VersionStringsComeFromTheBuild) {
  EXPECT_EQ(GetExeVersionString(7), "Quorvel");
  EXPECT_FALSE(GetExeVersionString(2).empty());
  // File version and product version come from the same build text, so the two indices must agree.
  EXPECT_EQ(GetExeVersionString(2), GetExeVersionString(8));
  // The name comes from the running file, so renaming the test program breaks these two checks. It
  // has no extension, hence indices 6 and 3 give the same text.
  EXPECT_EQ(GetExeVersionString(6), "quorvel_os_tests");
  EXPECT_EQ(GetExeVersionString(3), "quorvel_os_tests");
  // Index 0 is a known string that the build does not supply, while 11 and -1 lie outside the
  // range; all give an empty text.
  EXPECT_EQ(GetExeVersionString(0), "");
  EXPECT_EQ(GetExeVersionString(11), "");
  EXPECT_EQ(GetExeVersionString(-1), "");
  EXPECT_TRUE(QueryOSRelease().has_value());
}
