// The screen and its video window in step: the time bars show the videos, the window opens on
// the active page's time, the video's position moves the page a page at a time or jumps, a
// busy screen ignores it, the dragged time marker seeks, the window's keys reach the screen,
// and closing the window only hides it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "EDFLoadTestSupport.h"
#include "foundation/Prompter.h"
#include "viewer/display/panels/QVTimeNavigatorPanel.h"
#include "viewer/display/video/FrmQuorvelVideoPlayer.h"
#include "video/FakeMediaDevice.h"

namespace quorvel {
namespace {

using test::LoadTime;

double SecondsOf(const IHPDateTime& T) {
  return static_cast<double>((static_cast<long double>(T->AsDateTime()) - LoadTime(0)->AsDateTime()) * 86400.0L);
}

class EDFVideoLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMediaInfoLoader([]() -> std::unique_ptr<IMediaInfoLibrary> { return nullptr; });
    State = std::make_shared<test::TFakeMediaState>();
    SetMediaDeviceFactory([this] { return std::make_unique<test::TFakeMediaDevice>(State); });
    S.Open(Folder.Write("night.edf", test::LoadRecording(600, 8, [](double) { return 0.0; })));
    S->SetTimeWindowPeriod(0, LoadTime(0), LoadTime(30));
    S->OnVideoStateChange = [this](QObject*) { ++StateChanges; };
  }
  void TearDown() override {
    SetMediaDeviceFactory({});
    SetMediaInfoLoader({});
  }
  void AddCamera(double StartSeconds, int32_t Seconds) {
    const std::string Name = "cam" + std::to_string(S->VideoList().GetCount()) + ".avi";
    State->Files[Name] = {Seconds * 1000, QSize(320, 240)};
    S->VideoList().AddVideoInfo(
        std::make_unique<TVideoFileInfo>(Name, LoadTime(StartSeconds)->AsDateTime(), Seconds * 1000, 320, 240), true);
  }
  double PageStart() const { return SecondsOf(S.Page().GetStartTime()); }
  double PageEnd() const { return SecondsOf(S.Page().GetEndTime()); }

  test::TManualLoadHooks Hooks;
  test::TLoadFolder Folder;
  test::TLoadScreen S;
  std::shared_ptr<test::TFakeMediaState> State;
  int32_t StateChanges = 0;
};

TEST_F(EDFVideoLinkTest, TimeBarsShowTheVideos) {
  AddCamera(0, 300);
  AddCamera(400, 100);
  ASSERT_EQ(S->Navigator()->VideoRanges().Count(), 2);
  ASSERT_EQ(S.Page().VideoRanges().Count(), 2);
  EXPECT_NEAR((S.Page().VideoRanges().Items(1).Stop - LoadTime(0)->AsDateTime()) * 86400.0, 500, 1e-6);
  // A window added later shows them too; an emptied list clears them.
  S->AddTimeWindow(S->GetFilePanelClass(), S->GetCalibrationPanelClass(), true);
  EXPECT_EQ(S->GetEDFFilePanel(1)->VideoRanges().Count(), 2);
  S->VideoList().Clear();
  EXPECT_EQ(S->Navigator()->VideoRanges().Count(), 0);
  EXPECT_EQ(S.Page().VideoRanges().Count(), 0);
}

TEST_F(EDFVideoLinkTest, OpeningWithoutVideosShowsNothing) {
  S->OpenVideo();
  ASSERT_NE(S->VideoWindow(), nullptr);
  EXPECT_FALSE(S->VideoWindow()->isVisible());
  EXPECT_FALSE(S->VideoVisible());
  EXPECT_EQ(StateChanges, 0);
}

TEST_F(EDFVideoLinkTest, TheVideoOpensAtThePageAndFollowsIt) {
  AddCamera(0, 600);
  S->SetTimeWindowPeriod(0, LoadTime(90), LoadTime(120));
  S->ShowVideo(true);
  ASSERT_NE(S->VideoWindow(), nullptr);
  EXPECT_TRUE(S->VideoVisible());
  EXPECT_EQ(StateChanges, 1);
  TfrmQuorvelVideoPlayer& Player = *S->VideoWindow();
  EXPECT_EQ(Player.CurrentIndex(), 0);
  EXPECT_NEAR((Player.CurrentDateTime() - LoadTime(0)->AsDateTime()) * 86400.0, 90, 1e-6);
  EXPECT_NEAR((S.Page().TimeMarker() - LoadTime(0)->AsDateTime()) * 86400.0, 90, 1e-6);
  // A page moved by the user moves the video, and the new page marks its new position.
  S->PageForward(1);
  EXPECT_NEAR((Player.CurrentDateTime() - LoadTime(0)->AsDateTime()) * 86400.0, 120, 1e-6);
  EXPECT_NEAR((S.Page().TimeMarker() - LoadTime(0)->AsDateTime()) * 86400.0, 120, 1e-6);
  // Not while the video window does not follow the screen.
  Player.SetLinkedToActiveFilePanel(false);
  S->PageForward(1);
  EXPECT_NEAR((Player.CurrentDateTime() - LoadTime(0)->AsDateTime()) * 86400.0, 120, 1e-6);
}

TEST_F(EDFVideoLinkTest, TheVideoPositionMovesThePage) {
  AddCamera(0, 600);
  S->ShowVideo(true);
  const TDateTime Night = LoadTime(0)->AsDateTime();
  struct TCase {
    const char* Name;
    double Position;
    double Start;
  } const Cases[] = {
      {"inside the page: no move", 20, 0},
      {"2 s after the end: one page forward", 32, 30},
      {"40 s after the end: the page starts at the position", 100, 100},
      {"5 s before the start: one page back", 95, 70},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    S->VideoPositionChanged(S->VideoWindow(), true, Night + C.Position / 86400.0);
    EXPECT_NEAR(PageStart(), C.Start, 1e-6);
    EXPECT_NEAR(PageEnd() - PageStart(), 30, 1e-6);
  }
  // Not following: only the marker moves.
  S->VideoPositionChanged(S->VideoWindow(), false, Night + 300 / 86400.0);
  EXPECT_NEAR(PageStart(), 70, 1e-6);
  // A page still loading ignores the position.
  S.Page().BeginBusy();
  S->VideoPositionChanged(S->VideoWindow(), true, Night + 300 / 86400.0);
  S.Page().EndBusy();
  EXPECT_NEAR(PageStart(), 70, 1e-6);
}

// The page's time marker dragged by the user seeks the video (and a marker past the page's
// end pages on); the screen's keys work while the video window has the focus.
TEST_F(EDFVideoLinkTest, TheTimeMarkerAndTheKeysOfTheVideoWindowReachTheScreen) {
  AddCamera(0, 600);
  S->ShowVideo(true);
  TfrmQuorvelVideoPlayer& Player = *S->VideoWindow();
  const TDateTime Night = LoadTime(0)->AsDateTime();
  ASSERT_TRUE(S.Page().OnTimeMarkerMoved);
  struct TCase {
    double Marker;
    double Start;
  } const Cases[] = {{20, 0}, {45, 30}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Marker);
    S.Page().OnTimeMarkerMoved(&S.Page(), Night + C.Marker / 86400.0);
    EXPECT_NEAR((Player.CurrentDateTime() - Night) * 86400.0, C.Marker, 1e-6);
    EXPECT_NEAR(PageStart(), C.Start, 1e-6);
  }
  // F4 doubles the page's length.
  QTest::keyClick(&Player, Qt::Key_F4);
  EXPECT_NEAR(PageEnd() - PageStart(), 60, 1e-6);
}

TEST_F(EDFVideoLinkTest, ClosingOnlyHides) {
  AddCamera(0, 600);
  S->ShowVideo(true);
  TfrmQuorvelVideoPlayer* Window = S->VideoWindow();
  ASSERT_TRUE(Window->isVisible());
  Window->close();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_FALSE(S->VideoVisible());
  EXPECT_EQ(StateChanges, 2);
  S->ShowVideo(true);
  EXPECT_EQ(S->VideoWindow(), Window);
  EXPECT_TRUE(Window->isVisible());
  S->ShowVideo(false);
  EXPECT_FALSE(Window->isVisible());
  EXPECT_FALSE(S->VideoVisible());
}

TEST_F(EDFVideoLinkTest, VideoErrorsAreShownInTheirBox) {
  AddCamera(0, 600);
  State->Files.clear();
  TScriptedPrompter Prompter;
  Prompter.Answers.push_back(mrOk);
  SetPrompter(&Prompter);
  S->ShowVideo(true);
  SetPrompter(nullptr);
  ASSERT_EQ(Prompter.Prompts.size(), 1u);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Video error");
  EXPECT_EQ(Prompter.Prompts[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(Prompter.Prompts[0].Text, "Exception: Cannot open cam0.avi\r\n");
}

}  // namespace
}  // namespace quorvel
