// The list side of the video window: the list, its check, the speed and the aspect-kept layout.
#include "viewer/display/video/FrmQuorvelVideoListPlayer.h"

#include <cmath>

#include "foundation/Format.h"
#include "foundation/MessagePump.h"
#include "viewer/display/video/FrmVideoFileInfo.h"

namespace quorvel {

// No list is attached yet, so VideoCount() is 0: the continue item is hidden and the panel shows
// "No video available."
TfrmQuorvelVideoListPlayer::TfrmQuorvelVideoListPlayer(QWidget* Parent, std::unique_ptr<IMediaDevice> Device)
    : TfrmQuorvelVideoPlayerBase(Parent, std::move(Device)) {
  UpdateContinueMenu();
  UpdateVideoPanelText();
}

TfrmQuorvelVideoListPlayer::~TfrmQuorvelVideoListPlayer() {
  // The list is not owned and holds a handler bound to this window, so the handler must be removed
  // before the window goes. An attached list must still exist here.
  if (FVideoList != nullptr) FVideoList->GetOnChange().Remove(this, &TfrmQuorvelVideoListPlayer::VideoListChanged);
}

// Fits the video into the client area at the smaller of the two scales. A 160 x 120 video in a 480
// x 300 area gives min(300/120, 480/160) = 2.5, so 400 x 300; zoom 2 makes that 800 x 600.
QSize TfrmQuorvelVideoListPlayer::DisplayedSize() const {
  if (!KeepAspectRatio() || FCurrentIndex < 0 || FCurrentIndex >= VideoCount()) {
    return TfrmQuorvelVideoPlayerBase::DisplayedSize();
  }
  const TVideoFileInfo& Video = FVideoList->Items(FCurrentIndex);
  // An unknown size would divide by zero below, so the base rule takes over.
  if (Video.Width() <= 0 || Video.Height() <= 0) return TfrmQuorvelVideoPlayerBase::DisplayedSize();
  const QSize Client = PnlClient->contentsRect().size();
  const double Scale = std::min(static_cast<double>(Client.height()) / Video.Height(),
                                static_cast<double>(Client.width()) / Video.Width());
  return {static_cast<int>(std::trunc(Video.Width() * Scale * Zoom())),
          static_cast<int>(std::trunc(Video.Height() * Scale * Zoom()))};
}

void TfrmQuorvelVideoListPlayer::ApplySpeedChoice() { SetSpeed(-1); }

int32_t TfrmQuorvelVideoListPlayer::ChosenSpeed() const {
  const int32_t I = CBPlaySpeed->currentIndex();
  return I >= 0 ? SpeedsPerMille[static_cast<size_t>(I)] : 1000;
}

bool TfrmQuorvelVideoListPlayer::SetSpeed(int32_t PerMille) {
  if (!Device().IsOpen()) return false;
  return Device().SetSpeed(PerMille <= 0 ? ChosenSpeed() : PerMille);
}

void TfrmQuorvelVideoListPlayer::UpdateSpeedChoice() {
  // The probe leaves the device at half speed; SetSpeed(-1) at the end puts the chosen speed back.
  // When the probe fails, entry 3 is selected before that call, so it is the speed used.
  const bool Possible = Device().IsOpen() && SetSpeed(500);
  CBPlaySpeed->setEnabled(Possible);
  if (!Possible) CBPlaySpeed->setCurrentIndex(3);
  SetSpeed(-1);
}

void TfrmQuorvelVideoListPlayer::ShowVideoFileInformation() {
  TFrmVideoFileInfo Form(this);
  Form.SetVideoInfoList(FVideoList);
  Form.exec();
}

void TfrmQuorvelVideoListPlayer::SetVideoList(TCustomVideoInfoList* List) {
  if (FVideoList != nullptr) FVideoList->GetOnChange().Remove(this, &TfrmQuorvelVideoListPlayer::VideoListChanged);
  FVideoList = List;
  FCurrentIndex = -1;
  UpdateContinueMenu();
  FListChecked = List == nullptr;
  if (FVideoList != nullptr) FVideoList->GetOnChange().Add(this, &TfrmQuorvelVideoListPlayer::VideoListChanged);
  UpdateVideoPanelText();
}

void TfrmQuorvelVideoListPlayer::VideoListChanged(TObject* /*Sender*/) {
  // The removals of a running check come here too: that check reports what it found.
  if (!FChecking) {
    // CheckVideos returns at once for a checked list, so the flag is cleared first.
    FListChecked = false;
    CheckAndReport();
  }
  UpdateContinueMenu();
  UpdateVideoPanelText();
}

void TfrmQuorvelVideoListPlayer::UpdateContinueMenu() {
  MenuItem_Automaticallycontinuewithnextfile->setVisible(VideoCount() > 1);
}

void TfrmQuorvelVideoListPlayer::UpdateVideoPanelText() {
  PnlVideo->setText(VideoCount() > 0 ? "Jump to preceding or next available video." : "No video available.");
}

void TfrmQuorvelVideoListPlayer::ReadIfUnknown(TVideoFileInfo& Video) {
  ProcessMessages();
  if (!Video.ReadVideoProperties()) ReadVideoPropertiesWithPlayer(&Video);
}

// Works in two passes: the first reads the videos with duration 0 (not read yet), the second
// removes those with a negative duration (reading failed). A failed file can add two messages, its
// own error and the codec text.
void TfrmQuorvelVideoListPlayer::CheckVideos(TErrorMessage& Found) {
  if (FListChecked || FVideoList == nullptr || FChecking) return;
  FChecking = true;
  try {
    for (int32_t I = 0; I < FVideoList->GetCount(); ++I) {
      TVideoFileInfo& Video = FVideoList->Items(I);
      if (Video.DurationMs() != 0) continue;
      ProcessMessages();
      ReadIfUnknown(Video);
      if (Video.Errors().Count() > 0) {
        Found.Add(Format("File \"%s\": %s", {Video.FileName(), Video.Errors().GetText()}));
      }
    }
    for (int32_t I = 0; I < FVideoList->GetCount();) {
      if (FVideoList->Items(I).DurationMs() >= 0) {
        ++I;
        continue;
      }
      const std::string Name = FVideoList->Items(I).FileName();
      FVideoList->Delete(I);
      Found.Add(Format(VideoMissingCodecText, {Name}));
    }
  } catch (...) {
    // Left set, this flag would make later checks return at once. FListChecked is not set here, so
    // the next check tries again.
    FChecking = false;
    throw;
  }
  FChecking = false;
  FListChecked = true;
}

void TfrmQuorvelVideoListPlayer::CheckAndReport() {
  FErrors.Clear();
  // Messages are gathered in a local because reading a file with the player goes through
  // SetCurrentIndex, which clears FErrors.
  TErrorMessage Found;
  CheckVideos(Found);
  if (Found.Count() == 0) return;
  FErrors.Assign(Found);
  ReportErrors();
}

void TfrmQuorvelVideoListPlayer::ReportErrors() {
  if (OnErrors) OnErrors(this, FErrors);
}

}  // namespace quorvel
