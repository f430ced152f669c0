// Playback, opening the videos of the list and the synchronisation with the screen.
#include "viewer/display/video/FrmQuorvelVideoPlayer.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include <exception>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/Format.h"
#include "foundation/MessagePump.h"
#include "foundation/NumericHelpers.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// Date-times count in days, so a difference times this value is in milliseconds.
constexpr long double MsPerDay = 86400.0L * 1000.0L;

// The position bar shows a seek that the window made itself, without seeking again.
void ShowBarPosition(QScrollBar& Bar, int32_t Ms) {
  const QSignalBlocker Block(&Bar);
  Bar.setValue(Ms);
}

// From 22:00:00 to 22:01:30 is 90/86400 of a day, which gives 90000. Rounding absorbs the inexact
// day fractions. An int32_t of milliseconds holds a little under 25 days.
int32_t OffsetMs(TDateTime From, TDateTime To) {
  return static_cast<int32_t>(RoundAwayFromZero((static_cast<long double>(To) - From) * MsPerDay));
}

}  // namespace

TfrmQuorvelVideoPlayer::TfrmQuorvelVideoPlayer(QWidget* Parent, std::unique_ptr<IMediaDevice> Device)
    : TfrmQuorvelVideoListPlayer(Parent, std::move(Device)) {
  EnableMediaButtons({});
  SetCaption(TCaption::Idle);
  // The index is -1 already, but SetCurrentIndex returns early for an unchanged index only from 0
  // up, so this call does disable the controls. In a constructor it runs this class's own version.
  SetCurrentIndex(-1);
}

TfrmQuorvelVideoPlayer::~TfrmQuorvelVideoPlayer() {
  // The timers belong to the base part, which is destroyed later, so they are stopped while the
  // methods they call still have their object.
  TimerPlaying->stop();
  TimerDelayedSetActivePeriod->stop();
}

// ---- Captions ----

void TfrmQuorvelVideoPlayer::SetCaption(TCaption Caption) {
  if (Caption == TCaption::Idle || !Device().IsOpen() || FCurrentIndex < 0) {
    setWindowTitle(VideoPlaybackCaption);
    return;
  }
  const char* State = Caption == TCaption::Playing  ? "(playing)"
                      : Caption == TCaption::Paused ? "(paused)"
                                                    : "(stopped)";
  // The second of three videos gives, in an English locale, "Video Playback (2/3) 13 DEC 2026
  // 22:00:05 (playing)". CurrentTimeText pumps messages, so other handlers can run during a
  // caption change.
  setWindowTitle(QString::fromStdString(
      Format("%s (%d/%d) %s %s", {VideoPlaybackCaption, FCurrentIndex + 1, VideoCount(), CurrentTimeText(), State})));
}

TDateTime TfrmQuorvelVideoPlayer::CurrentDateTime() {
  if (FCurrentIndex < 0 || FCurrentIndex >= VideoCount()) return 0;
  ProcessMessages();
  // The pumped messages can change the open video or shorten the list, so the index is tested
  // again before it is used.
  if (FCurrentIndex < 0 || FCurrentIndex >= VideoCount()) return 0;
  return VideoList()->Items(FCurrentIndex).StartDateTime() +
         static_cast<TDateTime>(static_cast<long double>(Device().Position()) / MsPerDay);
}

std::string TfrmQuorvelVideoPlayer::CurrentTimeText() {
  // Below normal speed a second of video lasts longer than a real second; the milliseconds keep
  // the shown time moving in between.
  const char* Shape = ChosenSpeed() < 1000 ? "dd mmm yyyy hh:nn:ss.zzz" : "dd mmm yyyy hh:nn:ss";
  return UpperCase(DateTimeToStrFmt(Shape, 0, CurrentDateTime()));
}

// ---- Playback ----

void TfrmQuorvelVideoPlayer::PlayMedia() {
  // The timer rests until the device plays and the buttons are set, so no tick meets a half-made
  // state. The notification is requested before Play, the same order as for a click on the strip.
  TimerPlaying->stop();
  Device().AskNotification();
  Device().Play();
  UpdateSpeedChoice();
  SetCaption(TCaption::Playing);
  EnableMediaButtons({TMediaButton::Pause, TMediaButton::Stop});
  ProcessMessages();
  TimerPlaying->start();
}

// Only EMediaDevice is swallowed; other exceptions leave before the buttons and the caption
// change. No event is raised here: StopWithEvent adds that.
void TfrmQuorvelVideoPlayer::StopMedia() {
  TimerPlaying->stop();
  try {
    Device().Stop();
  } catch (const EMediaDevice&) {
    // A device that cannot stop is stopped as far as the window is concerned.
  }
  EnableMediaButtons({TMediaButton::Play});
  SetCaption(TCaption::Stopped);
  ProcessMessages();
}

void TfrmQuorvelVideoPlayer::PauseMedia() {
  TimerPlaying->stop();
  Device().Pause();
  EnableMediaButtons({TMediaButton::Play, TMediaButton::Stop});
  SetCaption(TCaption::Paused);
  ProcessMessages();
}

void TfrmQuorvelVideoPlayer::PlayWithEvent() {
  // The mode is read before playback starts, so that OnPlay is raised only when the device was not
  // playing already. StopWithEvent and PauseWithEvent work the same way.
  const TMediaMode Mode = Device().Mode();
  // MediaNotified takes a successful notification after Play as the end of the video, so the
  // button is recorded before starting and set to Stop if starting fails.
  FLastButton = TMediaButton::Play;
  try {
    PlayMedia();
  } catch (...) {
    FLastButton = TMediaButton::Stop;
    throw;
  }
  if (Mode != TMediaMode::Playing && OnPlay) OnPlay(this);
}

void TfrmQuorvelVideoPlayer::StopWithEvent() {
  const TMediaMode Mode = Device().Mode();
  StopMedia();
  if (Mode != TMediaMode::Stopped && OnStop) OnStop(this);
}

void TfrmQuorvelVideoPlayer::PauseWithEvent() {
  const TMediaMode Mode = Device().Mode();
  PauseMedia();
  if (Mode != TMediaMode::Paused && OnPause) OnPause(this);
}

// Runs before ClickMediaButton gives the device its command. OnPlay is raised here at once, while
// OnPause and OnStop wait for MediaNotified to report success.
void TfrmQuorvelVideoPlayer::MediaButtonClicked(TMediaButton Button) {
  FLastButton = Button;
  switch (Button) {
    case TMediaButton::Play:
      SetCaption(TCaption::Playing);
      if (OnPlay) OnPlay(this);
      TimerPlaying->start();
      Device().AskNotification();
      EnableMediaButtons({TMediaButton::Pause, TMediaButton::Stop});
      break;
    case TMediaButton::Pause:
      TimerPlaying->stop();
      Device().AskNotification();
      EnableMediaButtons({TMediaButton::Play, TMediaButton::Stop});
      break;
    case TMediaButton::Stop:
      TimerPlaying->stop();
      Device().AskNotification();
      EnableMediaButtons({TMediaButton::Play});
      break;
    default:
      TimerPlaying->stop();
      EnableMediaButtons({TMediaButton::Play});
      break;
  }
}

void TfrmQuorvelVideoPlayer::MediaButtonDone(TMediaButton Button) {
  if (Button == TMediaButton::Play) {
    UpdateSpeedChoice();
  } else if (Button == TMediaButton::Stop) {
    if (OnPeriodRequest) OnPeriodRequest(this);
  }
}

void TfrmQuorvelVideoPlayer::MediaNotified(TMediaNotifyResult Result) {
  // A superseded notification returns before the timer is stopped, so the ticks of playback under
  // way go on.
  if (Result == TMediaNotifyResult::Superseded) return;
  TimerPlaying->stop();
  if (Result != TMediaNotifyResult::Successful) return;
  switch (FLastButton) {
    case TMediaButton::Play:
      // The video reached its end.
      if (FCurrentIndex < VideoCount() - 1 && AutoContinue()) {
        // Opening can fail and leave the index at -1, hence the test before PlayMedia. FLastButton
        // stays Play, so the end of the next video continues the chain.
        SetCurrentIndex(FCurrentIndex + 1);
        if (FCurrentIndex >= 0) PlayMedia();
        UpdateSpeedChoice();
      } else {
        // The last tick brings the bar and the listeners to the final position. It also restarts
        // the timer, so StopMedia has to follow it.
        PlayingTick();
        StopMedia();
      }
      break;
    case TMediaButton::Pause:
      if (OnPause) OnPause(this);
      SetCaption(TCaption::Paused);
      break;
    case TMediaButton::Stop:
      SetCaption(TCaption::Stopped);
      if (OnStop) OnStop(this);
      break;
    default: SetCaption(TCaption::Idle); break;
  }
}

void TfrmQuorvelVideoPlayer::PositionBarChanged() {
  // PlayingTick moves the bar too; FTimerDriven keeps that from being taken as a seek by the user.
  if (FTimerDriven || !Device().IsOpen()) return;
  // The mode is read before StopMedia changes it. Playback resumes after the seek; a paused video
  // ends up stopped at the new position.
  const TMediaMode Mode = Device().Mode();
  StopMedia();
  Device().SetPosition(SBVideo->value());
  if (Mode == TMediaMode::Playing) PlayMedia();
}

void TfrmQuorvelVideoPlayer::PlayingTick() {
  FTimerDriven = true;
  // The caption and the event pump messages, which could deliver another tick inside this one. The
  // timer therefore rests meanwhile and is restarted on both the normal and the exception path.
  TimerPlaying->stop();
  try {
    SBVideo->setValue(Device().Position());
    SetCaption(TCaption::Playing);
    PositionEvent();
  } catch (...) {
    TimerPlaying->start();
    FTimerDriven = false;
    throw;
  }
  TimerPlaying->start();
  FTimerDriven = false;
}

void TfrmQuorvelVideoPlayer::PositionEvent() {
  // While a delayed period waits, the current position is about to be replaced, so it is not sent
  // to the screen.
  if (IsDelayedPeriodPending() || !Device().IsOpen() || !OnPositionChange) return;
  OnPositionChange(this, LinkedToActiveFilePanel(), CurrentDateTime());
}

void TfrmQuorvelVideoPlayer::BeforeHide() { StopWithEvent(); }

// ---- Opening a video ----

void TfrmQuorvelVideoPlayer::SetCurrentIndex(int32_t Index) {
  FErrors.Clear();
  // An open video is not opened again, but -1 goes through to reset the controls. The comparison
  // precedes the clamp: with three videos, 3 becomes 2 and opens the last one from its start.
  if (Index == FCurrentIndex && Index >= 0) return;
  Index = std::clamp(Index, -1, VideoCount() - 1);
  StopWithEvent();
  FCurrentIndex = Index;
  if (Index < 0) {
    if (Device().Mode() != TMediaMode::Stopped) Device().Close();
    SetFileName("");
    CBPlaySpeed->setEnabled(false);
    EnableMediaButtons({});
  } else {
    try {
      const TVideoFileInfo& Video = VideoList()->Items(Index);
      SetFileName(Video.FileName());
      Device().Open(Video.FileName());
      {
        // Changing the range or value emits valueChanged, which would reach PositionBarChanged and
        // stop and seek the device. A negative duration gives the range 0 .. 0.
        const QSignalBlocker Block(SBVideo);
        SBVideo->setRange(0, std::max(0, Video.GetDurationMs()));
        SBVideo->setValue(0);
      }
      {
        // Without the block, showing the device's volume would write it back through
        // TBVolumeChange.
        const QSignalBlocker Block(TBVolume);
        TBVolume->setValue(GetMediaPlayerVolume(Device()));
      }
      UpdateSpeedChoice();
      Relayout();
      EnableMediaButtons({TMediaButton::Play});
    } catch (const std::exception& E) {
      // A failure is reported and leaves no video open instead of reaching the caller, so callers
      // test FCurrentIndex after the call.
      FErrors.Add(Format("Exception: %s", {std::string(E.what())}));
      ReportErrors();
      FCurrentIndex = -1;
      SetFileName("");
      EnableMediaButtons({});
    }
  }
  const bool Open = FCurrentIndex >= 0;
  if (FDisplay != nullptr) FDisplay->setVisible(Open);
  CBZoom->setEnabled(Open);
  SBSoundVolume->setEnabled(Open);
  TBVolume->setEnabled(Open && !SBSoundVolume->isChecked());
  SBVideo->setEnabled(Open);
  // With three videos, next is enabled for indices -1 to 1. With an empty list -1 <= -2 is false,
  // so it is disabled.
  SBNextFile->setEnabled(FCurrentIndex >= -1 && FCurrentIndex <= VideoCount() - 2);
  SBPrevFile->setEnabled(FCurrentIndex > 0);
}

void TfrmQuorvelVideoPlayer::NextVideo() {
  SetCurrentIndex(FCurrentIndex + 1);
  if (FCurrentIndex >= 0) PlayWithEvent();
}

void TfrmQuorvelVideoPlayer::PreviousVideo() {
  SetCurrentIndex(FCurrentIndex - 1);
  if (FCurrentIndex >= 0) PlayWithEvent();
}

void TfrmQuorvelVideoPlayer::SetVideoList(TCustomVideoInfoList* List) {
  StopWithEvent();
  // Playback has stopped while the old list was still attached. The new list is checked before the
  // final SetCurrentIndex(-1) sets the controls, because the check can delete videos and so change
  // the count that enables the next button.
  TfrmQuorvelVideoListPlayer::SetVideoList(List);
  if (List != nullptr) CheckAndReport();
  SetCurrentIndex(-1);
}

// Borrows the window's only device to read a file, so the mode, index and position are saved first
// and restored at the end. A duration of -1 marks the failure that makes CheckVideos remove the
// video.
bool TfrmQuorvelVideoPlayer::ReadVideoPropertiesWithPlayer(TVideoFileInfo* Video) {
  if (Video == nullptr) return false;
  const TMediaMode Mode = Device().Mode();
  StopMedia();
  const int32_t Index = FCurrentIndex;
  const int32_t Position = Device().Position();
  bool Result = false;
  // Drops errors of an earlier attempt, so that CheckVideos reports nothing for a file the player
  // can read.
  Video->Errors().Clear();
  SetFileName(Video->FileName());
  try {
    Device().Open(Video->FileName());
    if (!Device().LastError().empty() || Device().Length() <= 0) {
      Video->SetDurationMs(-1);
      Video->Errors().Add("Error opening file.", 0);
    } else {
      const QSize Size = Device().VideoSize();
      Video->SetSize(Size.width(), Size.height());
      Video->SetDurationMs(Device().Length());
      Result = true;
    }
    Device().Close();
  } catch (const EMediaDevice& E) {
    Device().Close();
    Video->SetDurationMs(-1);
    Video->Errors().Add(E.what(), 0);
  }
  // Back to where the window was.
  FCurrentIndex = -1;
  // With the index at -1, SetCurrentIndex does not return early and really opens the former video
  // again, since the device has been used for another file.
  SetCurrentIndex(Index);
  if (Device().IsOpen()) Device().SetPosition(Position);
  if (Mode == TMediaMode::Playing) {
    PlayWithEvent();
  } else if (Mode == TMediaMode::Paused) {
    PauseWithEvent();
  }
  return Result;
}

// ---- Periods and moments ----

bool TfrmQuorvelVideoPlayer::IsDelayedPeriodPending() const { return TimerDelayedSetActivePeriod->isActive(); }

bool TfrmQuorvelVideoPlayer::SetCurrentActivePeriod(bool Delayed, TDateTime Start, TDateTime End) {
  FErrors.Clear();
  if (Delayed) {
    // Stop and start begin the interval anew. Requests at 0, 100 and 200 ms lead to one change, at
    // about 500 ms, with the last period.
    TimerDelayedSetActivePeriod->stop();
    FDelayedStart = Start;
    FDelayedEnd = End;
    TimerDelayedSetActivePeriod->start();
    return true;
  }
  try {
    const TMediaMode Mode = Device().Mode();
    StopMedia();
    int32_t Index = -1;
    int32_t Offset = 0;
    // There is no break, so the last overlapping video in the list wins. For 10:00 to 11:00, a
    // video from 9:50 to 10:20 gives offset 600000; a later entry starting at 10:30 replaces it
    // with offset 0.
    for (int32_t I = 0; I < VideoCount(); ++I) {
      const TVideoFileInfo& Video = VideoList()->Items(I);
      const TDateTime S = Video.StartDateTime();
      const TDateTime E = Video.GetEndDateTime();
      // Videos that just touch the period do not count: one ending exactly at Start or starting
      // exactly at End is skipped. With Start equal to End, Covers still finds a video running
      // across that moment.
      const bool StartsInside = Start <= S && S < End;
      const bool EndsInside = Start < E && E <= End;
      const bool Covers = S < Start && E > End;
      if (!StartsInside && !EndsInside && !Covers) continue;
      Index = I;
      Offset = Start <= S && S <= End ? 0 : OffsetMs(S, Start);
    }
    SetCurrentIndex(Index);
    // SetCurrentIndex may have found no video or failed to open it, so the device is tested before
    // seeking.
    if (!Device().IsOpen() || FCurrentIndex < 0) {
      SetCaption(TCaption::Stopped);
    } else {
      Device().SetPosition(Offset);
      ShowBarPosition(*SBVideo, Offset);
      ProcessMessages();
      if (Mode == TMediaMode::Playing) {
        PlayMedia();
      } else {
        SetCaption(TCaption::Stopped);
      }
    }
  } catch (const std::exception& E) {
    FErrors.Add(Format("SetCurrentActivePeriod exception: %s", {std::string(E.what())}));
  }
  return FErrors.Count() == 0;
}

void TfrmQuorvelVideoPlayer::DelayedPeriodTick() {
  // The timer repeats by itself, so it is stopped first. That also ends the pending state, which
  // lets PositionEvent report again.
  TimerDelayedSetActivePeriod->stop();
  SetCurrentActivePeriod(false, FDelayedStart, FDelayedEnd);
}

void TfrmQuorvelVideoPlayer::GotoDateTime(TDateTime Moment) {
  // The check can delete videos and shift the indices, so it must come before the search.
  CheckAndReport();
  int32_t Index = -1;
  int32_t Offset = 0;
  for (int32_t I = 0; I < VideoCount(); ++I) {
    const TVideoFileInfo& Video = VideoList()->Items(I);
    // Both ends count and the first match wins. When one video ends and the next entry starts at
    // 10:00, that moment opens the earlier one at its end.
    if (Video.StartDateTime() <= Moment && Moment <= Video.GetEndDateTime()) {
      Index = I;
      Offset = OffsetMs(Video.StartDateTime(), Moment);
      break;
    }
  }
  SetCurrentIndex(Index);
  if (Index >= 0 && Device().IsOpen()) {
    Device().SetPosition(Offset);
    ShowBarPosition(*SBVideo, Offset);
    ProcessMessages();
  }
}

}  // namespace quorvel
