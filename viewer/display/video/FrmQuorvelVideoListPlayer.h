// The video window's second layer: the list of videos it plays (not owned), the open video's
// index, the speed choice, the check of the list (videos whose facts cannot be read are
// removed and reported once) and the window's events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/DateTime.h"
#include "foundation/ErrorMessage.h"
#include "viewer/display/helpers/VideoInfoList.h"
#include "viewer/display/video/FrmQuorvelVideoPlayerBase.h"

namespace quorvel {

// The message of a video the player cannot read.
inline constexpr const char* VideoMissingCodecText = "File \"%s\": Probably you are missing an audio or video codec.";

class TfrmQuorvelVideoListPlayer : public TfrmQuorvelVideoPlayerBase {
  Q_OBJECT

 public:
  explicit TfrmQuorvelVideoListPlayer(QWidget* Parent = nullptr, std::unique_ptr<IMediaDevice> Device = nullptr);
  ~TfrmQuorvelVideoListPlayer() override;

  // The aspect rule while a video is open and the aspect ratio is kept.
  QSize DisplayedSize() const override;
  void ApplySpeedChoice() override;
  void ShowVideoFileInformation() override;

  virtual bool ReadVideoPropertiesWithPlayer(TVideoFileInfo* Video) = 0;
  virtual void SetCurrentIndex(int32_t Index) = 0;
  virtual void GotoDateTime(TDateTime Moment) = 0;
  // The list to play (null detaches); the window follows its changes.
  virtual void SetVideoList(TCustomVideoInfoList* List);
  TCustomVideoInfoList* VideoList() const { return FVideoList; }

  // PerMille <= 0: the chosen speed. False without an open video or when the device refuses.
  bool SetSpeed(int32_t PerMille);
  // The speed box is usable only when the device plays at half speed.
  void UpdateSpeedChoice();
  // The checked speed in per mille; 1000 when none is chosen.
  int32_t ChosenSpeed() const;

  int32_t CurrentIndex() const { return FCurrentIndex; }
  int32_t VideoCount() const { return FVideoList != nullptr ? FVideoList->GetCount() : 0; }
  const TErrorMessage& Errors() const { return FErrors; }
  bool ListChecked() const { return FListChecked; }
  bool IsChecking() const { return FChecking; }

  // Reads the facts of every video whose duration is unknown (with the player when the
  // library cannot) and removes the videos that cannot be read, reporting them once.
  void CheckAndReport();
  void ReadIfUnknown(TVideoFileInfo& Video);

  std::function<void(TObject* Sender)> OnPause;
  std::function<void(TObject* Sender)> OnPlay;
  std::function<void(TObject* Sender)> OnStop;
  std::function<void(TObject* Sender, bool Follow, TDateTime Position)> OnPositionChange;
  std::function<void(TObject* Sender)> OnPeriodRequest;
  std::function<void(TObject* Sender, const TErrorMessage& Errors)> OnErrors;

 protected:
  // The messages of the check (none when the list was checked already).
  void CheckVideos(TErrorMessage& Found);
  void VideoListChanged(TObject* Sender);
  void UpdateContinueMenu();
  void UpdateVideoPanelText();
  void ReportErrors();

  TErrorMessage FErrors;
  int32_t FCurrentIndex = -1;

 private:
  TCustomVideoInfoList* FVideoList = nullptr;
  bool FListChecked = true;
  bool FChecking = false;
};

}  // namespace quorvel
