// The video window over a scripted device: its choice lists, the kept aspect ratio, which
// video and position a period or a moment opens, delayed requests, the previous and next
// buttons, the check of the list and playing on at the end of a video.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "viewer/display/helpers/video/VideoInfoFiles.h"
#include "viewer/display/video/FrmQuorvelVideoPlayer.h"
#include "viewer/display/video/FrmVideoFileInfo.h"
#include "video/FakeMediaDevice.h"

namespace quorvel {
namespace {

const TDateTime T0 = EncodeDate(2004, 3, 5) + EncodeTime(22, 0, 0, 0);

// A TDateTime counts days, so seconds are divided by 86400: At(100) is 22:01:40.
TDateTime At(double Seconds) { return T0 + Seconds / 86400.0; }

// Each test adds its videos, calls MakePlayer and then drives the window directly. State is shared
// with the fake device, so a test can read its log, speed and volume, or make it fail, after the
// window has taken the device over.
class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No MediaInfo: the facts come from the videos as added, or from the device.
    SetMediaInfoLoader([]() -> std::unique_ptr<IMediaInfoLibrary> { return nullptr; });
    State = std::make_shared<test::TFakeMediaState>();
  }
  void TearDown() override {
    // The window goes first because its error handler writes to Reported, which is declared after
    // Player and would otherwise be destroyed before it.
    Player.reset();
    SetMediaInfoLoader({});
  }
  // A video of the list, known to the device; Seconds long.
  void AddVideo(const std::string& Name, double StartSeconds, int32_t Seconds, int32_t W = 640, int32_t H = 360) {
    // The device and the list get the same length in milliseconds. A test that wants them to
    // disagree changes State->Files afterwards.
    State->Files[Name] = {Seconds * 1000, QSize(W, H)};
    List.AddVideoInfo(std::make_unique<TVideoFileInfo>(Name, At(StartSeconds), Seconds * 1000, W, H), true);
  }
  void MakePlayer() {
    auto Device = std::make_unique<test::TFakeMediaDevice>(State);
    // The plain pointer is taken before the move. The window owns the device from then on, so Fake
    // is valid only as long as Player lives.
    Fake = Device.get();
    Player = std::make_unique<TfrmQuorvelVideoPlayer>(nullptr, std::move(Device));
    // This has to be set before the list is handed over, since SetVideoList checks the videos and
    // reports unreadable ones during the call.
    Player->OnErrors = [this](TObject*, const TErrorMessage& E) { Reported.push_back(E.GetText()); };
    Player->SetVideoList(&List);
  }
  std::vector<std::string> Items(QComboBox* Box) const {
    std::vector<std::string> Result;
    for (int I = 0; I < Box->count(); ++I) Result.push_back(Box->itemText(I).toStdString());
    return Result;
  }
  // Counts exact log entries. The fake logs open, close, play and seek, but not stop, pause, speed
  // or volume.
  int32_t Count(const std::string& Entry) const {
    return static_cast<int32_t>(std::count(State->Log.begin(), State->Log.end(), Entry));
  }

  std::shared_ptr<test::TFakeMediaState> State;
  TVideoInfoList List;
  test::TFakeMediaDevice* Fake = nullptr;
  std::unique_ptr<TfrmQuorvelVideoPlayer> Player;
  std::vector<std::string> Reported;
};

TEST_F(VideoPlayerTest, ChoiceListsAndRefusedHalfSpeed) {
  AddVideo("a.avi", 0, 60);
  MakePlayer();
  EXPECT_EQ(Items(Player->CBPlaySpeed),
            (std::vector<std::string>{"1/8 x", "1/4 x", "1/2 x", "1 x", "2 x", "4 x", "8 x"}));
  EXPECT_EQ(Player->CBPlaySpeed->currentText().toStdString(), "1 x");
  EXPECT_EQ(Items(Player->CBZoom), (std::vector<std::string>{"100 %", "125 %", "150 %", "200 %", "400 %"}));
  EXPECT_EQ(Player->windowTitle().toStdString(), "Video Playback");
  // The window stays above the others.
  EXPECT_TRUE(Player->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  Player->SetCurrentIndex(0);
  EXPECT_TRUE(Player->CBPlaySpeed->isEnabled());
  // Index 5 is "4 x", which reaches the device as 4000 thousandths of normal speed.
  Player->CBPlaySpeed->setCurrentIndex(5);
  Player->ApplySpeedChoice();
  EXPECT_EQ(State->Speed, 4000);

  // A device that cannot play at half speed keeps normal speed and a disabled box.
  State->RefuseHalfSpeed = true;
  // The box still stands at 4 x here, so the refusal has to bring the device back from 4000 to
  // 1000 as well.
  Player->UpdateSpeedChoice();
  EXPECT_FALSE(Player->CBPlaySpeed->isEnabled());
  EXPECT_EQ(Player->CBPlaySpeed->currentText().toStdString(), "1 x");
  EXPECT_EQ(State->Speed, 1000);
}

TEST_F(VideoPlayerTest, KeepAspectRatioFitsTheVideoIntoTheClient) {
  AddVideo("a.avi", 0, 60, 640, 360);
  MakePlayer();
  Player->PnlClient->setFixedSize(800, 600);
  Player->SetCurrentIndex(0);
  Player->Relayout();
  // The width is the tighter limit: 800 / 640 = 1.25 against 600 / 360 = 1.67. At 1.25 the video
  // is 800 by 450, and the 150 rows left over are split into 75 above and 75 below.
  EXPECT_EQ(Player->PnlVideo->geometry(), QRect(0, 75, 800, 450));
  // Without it the video fills the client; a zoom of 200 % centred overhangs on all sides.
  Player->SetKeepAspectRatio(false);
  Player->SetZoom(2);
  // Twice the client is 1600 by 1200. Centred, it starts at (800 - 1600) / 2 = -400 and (600 -
  // 1200) / 2 = -300.
  EXPECT_EQ(Player->PnlVideo->geometry(), QRect(-400, -300, 1600, 1200));

  // A drag pans only a video zoomed through the zoom box: 200 pixels to the right move it 200
  // pixels to the right.
  const QPoint Press = Player->PnlVideo->mapToGlobal(QPoint(800, 600));
  Player->StartPanDrag(Press);
  EXPECT_FALSE(Player->Dragging());
  // Index 3 is "200 %". The zoom was already 2 through SetZoom, but only a choice in the box lets
  // a drag begin.
  Player->CBZoom->setCurrentIndex(3);
  Player->StartPanDrag(Press);
  ASSERT_TRUE(Player->Dragging());
  // The flag ends the drag with this move, as the next check shows.
  Player->PanDragTo(QPoint(1000, 600), true);
  EXPECT_FALSE(Player->Dragging());
  // The pan is a share of the overhang, 0.5 being centred. The overhang is 1600 - 800 = 800
  // pixels, so 200 pixels add 0.25. The vertical share stays, as the mouse did not move up or
  // down.
  EXPECT_EQ(Player->PanX(), 0.75);
  EXPECT_EQ(Player->PanY(), 0.5);
  EXPECT_EQ(Player->PnlVideo->geometry(), QRect(-200, -300, 1600, 1200));
}

TEST_F(VideoPlayerTest, PeriodsOpenTheirVideoAtItsOffset) {
  // a: 0 .. 60 s; b: 100 .. 160 s; c: 120 .. 180 s.
  AddVideo("a.avi", 0, 60);
  AddVideo("b.avi", 100, 60);
  AddVideo("c.avi", 120, 60);
  MakePlayer();
  struct TCase {
    const char* Name;
    double Start, End;
    int32_t Index;
    int32_t Position;
  } const Cases[] = {
      {"10 s into a", 10, 40, 0, 10000},
      {"starts before a", -5, 25, 0, 0},
      {"inside a", 20, 30, 0, 20000},
      {"b and c both meet: the later wins", 110, 140, 2, 0},
      {"begins exactly at a's end", 60, 90, -1, -1},
      {"ends exactly at b's start", 70, 100, -1, -1},
      {"no video", 200, 230, -1, -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The call returns true even when no video meets the period, so the result has to be read from
    // CurrentIndex.
    EXPECT_TRUE(Player->SetCurrentActivePeriod(false, At(C.Start), At(C.End)));
    EXPECT_EQ(Player->CurrentIndex(), C.Index);
    if (C.Index >= 0) {
      // The position is the period's start within the video, and 0 if the period starts earlier:
      // 110 to 140 opens c, which begins at 120, at its beginning.
      EXPECT_EQ(Fake->Position(), C.Position);
      // The position bar shows where the video went.
      EXPECT_EQ(Player->SBVideo->value(), C.Position);
      EXPECT_EQ(Player->FileName(), List.Items(C.Index).FileName());
    } else {
      EXPECT_FALSE(Player->SBVideo->isEnabled());
      EXPECT_EQ(Player->windowTitle().toStdString(), "Video Playback");
    }
  }
}

TEST_F(VideoPlayerTest, MomentsOpenTheFirstVideoThatHoldsThem) {
  AddVideo("a.avi", 0, 60);
  AddVideo("b.avi", 50, 60);
  MakePlayer();
  struct TCase {
    double Moment;
    int32_t Index;
    // For a moment the end of a video still belongs to it, so 60 opens a at its last position, and
    // where two videos overlap the first wins, as at 55. Periods do the opposite in both. At 61
    // only b is left, 61 - 50 = 11 seconds in.
    int32_t Position;
  } const Cases[] = {{30, 0, 30000}, {55, 0, 55000}, {60, 0, 60000}, {61, 1, 11000}, {200, -1, -1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Moment);
    Player->GotoDateTime(At(C.Moment));
    EXPECT_EQ(Player->CurrentIndex(), C.Index);
    if (C.Index >= 0) {
      EXPECT_EQ(Fake->Position(), C.Position);
      EXPECT_EQ(Player->SBVideo->value(), C.Position);
      // The way back, from position to moment, has a tolerance because seconds are kept as
      // fractions of a day.
      EXPECT_NEAR((Player->CurrentDateTime() - T0) * 86400.0, C.Moment, 1e-6);
    }
  }
}

TEST_F(VideoPlayerTest, OnlyTheLastOfQuickDelayedRequestsIsApplied) {
  AddVideo("a.avi", 0, 60);
  AddVideo("b.avi", 100, 60);
  MakePlayer();
  std::vector<TDateTime> Moments;
  Player->OnPositionChange = [&](TObject*, bool, TDateTime P) { Moments.push_back(P); };
  // A delayed request is only noted and nothing is opened yet. Each new one replaces the one
  // before.
  EXPECT_TRUE(Player->SetCurrentActivePeriod(true, At(5), At(35)));
  EXPECT_TRUE(Player->SetCurrentActivePeriod(true, At(10), At(40)));
  EXPECT_TRUE(Player->SetCurrentActivePeriod(true, At(110), At(140)));
  EXPECT_TRUE(Player->IsDelayedPeriodPending());
  EXPECT_EQ(Player->CurrentIndex(), -1);
  // No position is reported while a request waits.
  Player->PlayingTick();
  EXPECT_TRUE(Moments.empty());
  // The tick is called by hand, so the test does not have to wait for the timer.
  Player->DelayedPeriodTick();
  EXPECT_FALSE(Player->IsDelayedPeriodPending());
  EXPECT_EQ(Player->CurrentIndex(), 1);
  EXPECT_EQ(Count("open a.avi"), 0);
  // A single opening also shows that the check of the list did not need the device for a video
  // added with its length and size.
  EXPECT_EQ(Count("open b.avi"), 1);
  // The last period starts at 110 and b at 100, which makes 10 seconds.
  EXPECT_EQ(Count("seek 10000"), 1);
}

TEST_F(VideoPlayerTest, PreviousAndNextFollowTheIndex) {
  AddVideo("a.avi", 0, 60);
  AddVideo("b.avi", 100, 60);
  MakePlayer();
  struct TCase {
    int32_t Index;
    bool Prev, Next;
  } const Cases[] = {{-1, false, true}, {0, false, true}, {1, true, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Index);
    Player->SetCurrentIndex(C.Index);
    EXPECT_EQ(Player->SBPrevFile->isEnabled(), C.Prev);
    EXPECT_EQ(Player->SBNextFile->isEnabled(), C.Next);
    EXPECT_EQ(Player->CBZoom->isEnabled(), C.Index >= 0);
    EXPECT_EQ(Player->IsMediaButtonEnabled(TMediaButton::Play), C.Index >= 0);
  }
  // Next from the first video opens and plays the second.
  Player->SetCurrentIndex(0);
  Player->SBNextFile->click();
  EXPECT_EQ(Player->CurrentIndex(), 1);
  EXPECT_EQ(Fake->Mode(), TMediaMode::Playing);
  EXPECT_TRUE(Player->IsMediaButtonEnabled(TMediaButton::Stop));
}

TEST_F(VideoPlayerTest, UnreadableVideosAreRemovedAndReportedOnce) {
  AddVideo("a.avi", 0, 60);
  // Known by name only: no library and a device that cannot open it.
  List.AddVideoAt("broken.ogv", At(100));
  // Known by name only, but the device reads it.
  List.AddVideoAt("late.avi", At(200));
  // The entry has to be there before MakePlayer, because the check of the list runs inside it.
  // broken.ogv gets none, so the device refuses it.
  State->Files["late.avi"] = {30000, QSize(320, 240)};
  MakePlayer();
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_NE(Reported[0].find("File \"broken.ogv\": Probably you are missing an audio or video codec."),
            std::string::npos);
  EXPECT_EQ(List.GetCount(), 2);
  EXPECT_EQ(List.IndexOfFile("broken.ogv"), -1);
  const TVideoFileInfo& Late = List.Items(List.IndexOfFile("late.avi"));
  // The length and size were not given with the file: the check took them from the device and
  // stored them in the list.
  EXPECT_EQ(Late.DurationMs(), 30000);
  EXPECT_EQ(Late.Width(), 320);
  EXPECT_TRUE(Player->ListChecked());
  // The check leaves no video open.
  EXPECT_EQ(Player->CurrentIndex(), -1);
  EXPECT_FALSE(Fake->IsOpen());
}

TEST_F(VideoPlayerTest, OpeningFailureIsReportedAndLeavesNoVideo) {
  AddVideo("a.avi", 0, 60);
  MakePlayer();
  // The file vanishes only after the check of the list has passed, so the failure comes from
  // opening it.
  State->Files.erase("a.avi");
  Player->SetCurrentIndex(0);
  EXPECT_EQ(Player->CurrentIndex(), -1);
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0], "Exception: Cannot open a.avi\r\n");
  EXPECT_FALSE(Player->SBVideo->isEnabled());
}

TEST_F(VideoPlayerTest, EndOfAVideoPlaysOnOrStops) {
  AddVideo("a.avi", 0, 60);
  // b starts in the very second a ends, so the moments run on from one video to the other without
  // a gap.
  AddVideo("b.avi", 60, 60);
  MakePlayer();
  std::vector<double> Seconds;
  Player->OnPositionChange = [&](TObject*, bool Follow, TDateTime P) {
    EXPECT_TRUE(Follow);
    Seconds.push_back((P - T0) * 86400.0);
  };
  Player->SetCurrentIndex(0);
  Player->ClickMediaButton(TMediaButton::Play);
  EXPECT_EQ(Fake->Mode(), TMediaMode::Playing);
  // The fake has no clock: the test sets the position and calls the tick itself.
  Fake->SetPlayingPosition(12500);
  Player->PlayingTick();
  ASSERT_EQ(Seconds.size(), 1u);
  EXPECT_NEAR(Seconds[0], 12.5, 1e-6);
  EXPECT_EQ(Player->SBVideo->value(), 12500);
  // The title counts videos from 1 and drops the half second: 12.5 s is shown as 22:00:12.
  EXPECT_EQ(Player->windowTitle().toStdString(), "Video Playback (1/2) 05 MAR 2004 22:00:12 (playing)");

  // The middle video's end opens the next and plays it.
  Fake->PlayToEnd();
  EXPECT_EQ(Player->CurrentIndex(), 1);
  EXPECT_EQ(Fake->Mode(), TMediaMode::Playing);
  // The last video's end stops.
  Fake->PlayToEnd();
  EXPECT_EQ(Player->CurrentIndex(), 1);
  EXPECT_EQ(Fake->Mode(), TMediaMode::Stopped);
  EXPECT_FALSE(Player->TimerPlaying->isActive());
  // The end itself is reported too: b starts at 60 and is 60 seconds long.
  EXPECT_NEAR(Seconds.back(), 120, 1e-6);

  // Without AutoContinue the end of the first video stops there.
  Player->SetCurrentIndex(0);
  Player->SetAutoContinue(false);
  EXPECT_FALSE(Player->MenuItem_Automaticallycontinuewithnextfile->isChecked());
  Player->ClickMediaButton(TMediaButton::Play);
  Fake->PlayToEnd();
  EXPECT_EQ(Player->CurrentIndex(), 0);
  EXPECT_EQ(Fake->Mode(), TMediaMode::Stopped);
}

TEST_F(VideoPlayerTest, StopAsksForThePeriodAndTheBarSeeks) {
  AddVideo("a.avi", 0, 60);
  MakePlayer();
  int32_t Requests = 0;
  Player->OnPeriodRequest = [&](TObject*) { ++Requests; };
  Player->SetCurrentIndex(0);
  Player->ClickMediaButton(TMediaButton::Play);
  // A change of the bar that does not come from the timer seeks in the device and leaves the video
  // playing.
  Player->SBVideo->setValue(30000);
  EXPECT_EQ(Fake->Position(), 30000);
  EXPECT_EQ(Fake->Mode(), TMediaMode::Playing);
  Player->ClickMediaButton(TMediaButton::Stop);
  EXPECT_EQ(Requests, 1);
  EXPECT_EQ(Fake->Mode(), TMediaMode::Stopped);
  // The timer's own move of the bar does not seek.
  Fake->SetPlayingPosition(31000);
  // A seek would add a line to the log, so an unchanged length shows that none was made.
  const size_t Seeks = State->Log.size();
  Player->PlayingTick();
  EXPECT_EQ(State->Log.size(), Seeks);
}

TEST_F(VideoPlayerTest, SoundButtonSilencesAndRestores) {
  AddVideo("a.avi", 0, 60);
  MakePlayer();
  Player->SetCurrentIndex(0);
  State->Volume = 700;
  Player->SBSoundVolume->click();
  // The volume found at the click is remembered before it is set to 0, and the second click puts
  // the same 700 back.
  EXPECT_EQ(Player->SavedVolume(), 700);
  EXPECT_EQ(State->Volume, 0);
  EXPECT_FALSE(Player->TBVolume->isEnabled());
  Player->SBSoundVolume->click();
  EXPECT_EQ(State->Volume, 700);
  EXPECT_TRUE(Player->TBVolume->isEnabled());
}

TEST_F(VideoPlayerTest, FileInformationListsTheVideos) {
  AddVideo("a.avi", 5.5, 90);
  TFrmVideoFileInfo Form;
  Form.SetVideoInfoList(&List);
  // One row of headings and one for the video.
  ASSERT_EQ(Form.sgVideoFileInfo->rowCount(), 2);
  EXPECT_EQ(Form.sgVideoFileInfo->item(0, 0)->text().toStdString(), "Filename");
  EXPECT_EQ(Form.sgVideoFileInfo->item(0, 2)->text().toStdString(), "Duration");
  EXPECT_EQ(Form.sgVideoFileInfo->item(1, 0)->text().toStdString(), "a.avi");
  // The start at 5.5 seconds is shown as 22:00:05, the fraction cut off and not rounded up.
  EXPECT_EQ(Form.sgVideoFileInfo->item(1, 1)->text().toStdString(), "05-Mar-2004 22:00:05");
  EXPECT_EQ(Form.sgVideoFileInfo->item(1, 2)->text().toStdString(), "00:01:30");
  Form.SetVideoInfoList(nullptr);
  // Without a list the table keeps its heading row and one blank row, whose cells hold no item.
  EXPECT_EQ(Form.sgVideoFileInfo->rowCount(), 2);
  EXPECT_EQ(Form.sgVideoFileInfo->item(1, 0), nullptr);
}

}  // namespace
}  // namespace quorvel
