// The video window as the screen uses it: playback through the media strip, the position bar
// and the timers, opening a video of the list, and the two directions of synchronisation: the
// video and position for a period or a moment of the screen, and the video's position as an
// absolute time while it plays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/DateTime.h"
#include "viewer/display/video/FrmQuorvelVideoListPlayer.h"

namespace quorvel {

inline constexpr const char* VideoPlaybackCaption = "Video Playback";

class TfrmQuorvelVideoPlayer : public TfrmQuorvelVideoListPlayer {
  Q_OBJECT

 public:
  explicit TfrmQuorvelVideoPlayer(QWidget* Parent = nullptr, std::unique_ptr<IMediaDevice> Device = nullptr);
  ~TfrmQuorvelVideoPlayer() override;

  void MediaButtonClicked(TMediaButton Button) override;
  void MediaNotified(TMediaNotifyResult Result) override;
  void MediaButtonDone(TMediaButton Button) override;
  void NextVideo() override;
  void PreviousVideo() override;
  void PositionBarChanged() override;
  void PlayingTick() override;
  void DelayedPeriodTick() override;
  bool ReadVideoPropertiesWithPlayer(TVideoFileInfo* Video) override;
  // Opens video Index of the list (-1: none) with the controls that go with it.
  void SetCurrentIndex(int32_t Index) override;
  // The video that holds Moment, positioned there; none when no video holds it.
  void GotoDateTime(TDateTime Moment) override;
  // Stops, attaches the list, checks it and opens no video.
  void SetVideoList(TCustomVideoInfoList* List) override;

  // The video and position that belong to the period Start .. End; with Delayed only the last
  // of quick successive requests is applied, one timer interval later. True when no error was
  // collected.
  bool SetCurrentActivePeriod(bool Delayed, TDateTime Start, TDateTime End);
  bool IsDelayedPeriodPending() const;
  TDateTime DelayedStart() const { return FDelayedStart; }
  TDateTime DelayedEnd() const { return FDelayedEnd; }
  // The open video's start plus its position; 0 when none is open.
  TDateTime CurrentDateTime();
  std::string CurrentTimeText();
  TMediaButton LastButton() const { return FLastButton; }

  void PlayMedia();
  void StopMedia();
  void PauseMedia();
  void PlayWithEvent();
  void StopWithEvent();
  void PauseWithEvent();

 protected:
  void BeforeHide() override;

 private:
  enum class TCaption { Idle, Playing, Paused, Stopped };
  void SetCaption(TCaption Caption);
  void PositionEvent();

  TMediaButton FLastButton = TMediaButton::Stop;
  TDateTime FDelayedStart = 0;
  TDateTime FDelayedEnd = 0;
};

}  // namespace quorvel
