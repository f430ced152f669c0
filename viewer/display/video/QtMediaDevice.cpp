// The media device over Qt Multimedia: a QMediaPlayer with its audio output, drawing into a
// QVideoWidget. Qt picks the FFmpeg back end unless the user chose one (the GStreamer back end
// of Debian's Qt crashed on opening files).
#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

#include <algorithm>
#include <cmath>

#include "viewer/display/video/MediaDevice.h"

namespace quorvel {

namespace {

// Plays media files through QMediaPlayer behind the IMediaDevice interface, and makes devices
// through a replaceable factory kept in one static. A file must be opened before Play or Pause.
// AskNotification arms the next Play, Pause or Stop: a play reports when the media ends, the other
// two from the event queue. A seek while stopped really pauses the player to show a frame, and
// FHoldsFrame marks this so that Mode still answers Stopped.
TMediaDeviceFactory& DeviceFactory() {
  static TMediaDeviceFactory Factory;
  return Factory;
}

// Must run before the first QMediaPlayer is made, since Qt reads the variable when it loads its
// back end. A value that is already set is kept.
void ChooseMediaBackend() {
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

class TQtMediaDevice final : public IMediaDevice {
 public:
  explicit TQtMediaDevice(int32_t OpenTimeoutMs) : FOpenTimeoutMs(OpenTimeoutMs) {
    ChooseMediaBackend();
    FPlayer = std::make_unique<QMediaPlayer>();
    FAudio = std::make_unique<QAudioOutput>();
    FPlayer->setAudioOutput(FAudio.get());
    QObject::connect(FPlayer.get(), &QMediaPlayer::mediaStatusChanged, FPlayer.get(),
                     [this](QMediaPlayer::MediaStatus Status) {
                       // The flag is cleared before the callback, because OnNotify may start
                       // another play that arms it again.
                       if (Status == QMediaPlayer::EndOfMedia && FNotifyPlay) {
                         FNotifyPlay = false;
                         if (OnNotify) OnNotify(TMediaNotifyResult::Successful);
                       }
                     });
    QObject::connect(FPlayer.get(), &QMediaPlayer::errorOccurred, FPlayer.get(),
                     [this](QMediaPlayer::Error, const QString& Text) { FLastError = Text.toStdString(); });
  }
  ~TQtMediaDevice() override {
    // The display may already be gone with its parent window.
    FPlayer->setVideoOutput(nullptr);
    // FAudio is declared after FPlayer and so is destroyed first; detaching it here keeps the
    // player from holding a dead output.
    FPlayer->setAudioOutput(nullptr);
  }

  // Later calls return the same widget and ignore Parent. The parent owns it, and the QPointer
  // turns null if the parent deletes it.
  QWidget* CreateDisplay(QWidget* Parent) override {
    if (!FDisplay) {
      FDisplay = new QVideoWidget(Parent);
      FDisplay->setObjectName("VideoDisplay");
      FPlayer->setVideoOutput(FDisplay.data());
    }
    return FDisplay;
  }

  void Open(const std::string& FileName) override {
    FLastError.clear();
    FOpen = false;
    FHoldsFrame = false;
    const QString Name = QString::fromStdString(FileName);
    // Checked before the player is given anything, so a missing file fails at once without
    // waiting.
    if (!QFileInfo(Name).isFile()) Fail("The specified file cannot be found.");
    QEventLoop Loop;
    QTimer Timeout;
    Timeout.setSingleShot(true);
    const auto Done = [&Loop](QMediaPlayer::MediaStatus Status) {
      if (Status == QMediaPlayer::LoadedMedia || Status == QMediaPlayer::InvalidMedia) Loop.quit();
    };
    const QMetaObject::Connection C1 = QObject::connect(FPlayer.get(), &QMediaPlayer::mediaStatusChanged, &Loop, Done);
    const QMetaObject::Connection C2 =
        QObject::connect(FPlayer.get(), &QMediaPlayer::errorOccurred, &Loop, [&Loop] { Loop.quit(); });
    QObject::connect(&Timeout, &QTimer::timeout, &Loop, [&Loop] { Loop.quit(); });
    FPlayer->setSource(QUrl::fromLocalFile(Name));
    const QMediaPlayer::MediaStatus Now = FPlayer->mediaStatus();
    // The outcome may already be known when setSource returns. A quit sent before exec has no
    // effect, so entering the loop then would wait for the whole timeout.
    if (Now != QMediaPlayer::LoadedMedia && Now != QMediaPlayer::InvalidMedia &&
        FPlayer->error() == QMediaPlayer::NoError) {
      Timeout.start(FOpenTimeoutMs);
      // User input is held back during the wait, so a click cannot start another command in the
      // middle of opening.
      Loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QObject::disconnect(C1);
    QObject::disconnect(C2);
    // A timeout also lands here, with the media still not loaded. The error text is taken before
    // the source is cleared, as a new source resets the player's error.
    if (FPlayer->mediaStatus() != QMediaPlayer::LoadedMedia) {
      const std::string Text = FPlayer->error() != QMediaPlayer::NoError ? FPlayer->errorString().toStdString()
                                                                         : std::string("Error opening file.");
      FPlayer->setSource(QUrl());
      Fail(Text);
    }
    FOpen = true;
  }

  void Close() override {
    // Disarmed before stopping, so a closed file reports no completed play.
    FNotifyPlay = false;
    FOpen = false;
    FHoldsFrame = false;
    FPlayer->stop();
    FPlayer->setSource(QUrl());
  }
  bool IsOpen() const override { return FOpen; }

  void AskNotification() override { FNotifyAsked = true; }

  void Play() override {
    RequireOpen();
    // Overwrites the flag either way: a play without a fresh request also drops an earlier one.
    // RequireOpen throws before the request is used up.
    FNotifyPlay = TakeNotification();
    FHoldsFrame = false;
    FPlayer->play();
  }
  void Stop() override {
    FNotifyPlay = false;
    const bool Notify = TakeNotification();
    FHoldsFrame = false;
    FPlayer->stop();
    if (Notify) NotifyLater();
  }
  void Pause() override {
    RequireOpen();
    const bool Notify = TakeNotification();
    // The player is really paused here, so without this branch the last one would start playing a
    // device that counts as stopped.
    if (FHoldsFrame) {
      // Stopped, as far as the window knows: pausing changes nothing.
    } else if (FPlayer->playbackState() == QMediaPlayer::PlayingState) {
      // Pausing gives up the report of the play's end; resuming through Pause does not arm it
      // again.
      FNotifyPlay = false;
      FPlayer->pause();
    } else if (FPlayer->playbackState() == QMediaPlayer::PausedState) {
      FPlayer->play();
    }
    if (Notify) NotifyLater();
  }

  int32_t Position() const override { return ClampMs(FPlayer->position()); }
  // A stopped player shows no frame after a seek: it is paused to show the frame at the new
  // position, and still counts as stopped.
  void SetPosition(int32_t Ms) override {
    FPlayer->setPosition(std::max(0, Ms));
    // Playing or paused players show the new position by themselves and keep their state.
    if (FOpen && FPlayer->playbackState() == QMediaPlayer::StoppedState) {
      FPlayer->pause();
      FHoldsFrame = true;
    }
  }
  int32_t Length() const override { return ClampMs(FPlayer->duration()); }

  TMediaMode Mode() const override {
    // Tested first because a player without a file also reports StoppedState.
    if (!FOpen) return TMediaMode::NotReady;
    switch (FPlayer->playbackState()) {
      case QMediaPlayer::PlayingState: return TMediaMode::Playing;
      case QMediaPlayer::PausedState: return FHoldsFrame ? TMediaMode::Stopped : TMediaMode::Paused;
      case QMediaPlayer::StoppedState: break;
    }
    return TMediaMode::Stopped;
  }

  QSize VideoSize() const override {
    const QVariant Value = FPlayer->metaData().value(QMediaMetaData::Resolution);
    return Value.isValid() ? Value.toSize() : QSize();
  }

  // The rate is a factor, so 1500 becomes 1.5. Zero and negative speeds are refused.
  bool SetSpeed(int32_t PerMille) override {
    if (!FOpen || PerMille <= 0) return false;
    FPlayer->setPlaybackRate(PerMille / 1000.0);
    return true;
  }
  // Rounding makes the scale survive the float: 700 is stored as slightly less than 0.7, and
  // truncation would give back 699.
  int32_t Volume() const override { return static_cast<int32_t>(std::lround(FAudio->volume() * 1000.0)); }
  int32_t SetVolume(int32_t Value) override {
    FAudio->setVolume(static_cast<float>(std::clamp(Value, 0, 1000)) / 1000.0F);
    return 0;
  }
  std::string LastError() const override { return FLastError; }

 private:
  [[noreturn]] void Fail(const std::string& Text) {
    FLastError = Text;
    throw EMediaDevice(Text);
  }
  void RequireOpen() {
    if (!FOpen) Fail("The device is not open.");
  }
  // Reads and clears the request, so one AskNotification serves one command.
  bool TakeNotification() {
    const bool Asked = FNotifyAsked;
    FNotifyAsked = false;
    return Asked;
  }
  // Reported from the message queue, as a device reports a finished command.
  void NotifyLater() {
    // FPlayer as context drops the pending call if the device is destroyed first.
    QTimer::singleShot(0, FPlayer.get(), [this] {
      if (OnNotify) OnNotify(TMediaNotifyResult::Successful);
    });
  }
  // Qt counts in 64 bits; values past INT32_MAX, about 24.8 days, stay at that limit instead of
  // wrapping to negative.
  static int32_t ClampMs(qint64 Ms) { return static_cast<int32_t>(std::clamp<qint64>(Ms, 0, INT32_MAX)); }

  int32_t FOpenTimeoutMs;
  std::unique_ptr<QMediaPlayer> FPlayer;
  std::unique_ptr<QAudioOutput> FAudio;
  QPointer<QVideoWidget> FDisplay;
  std::string FLastError;
  bool FOpen = false;
  // Paused only to show the frame at a position sought while stopped.
  bool FHoldsFrame = false;
  bool FNotifyAsked = false;
  bool FNotifyPlay = false;
};

}  // namespace

// Affects devices made from now on; existing ones are kept.
void SetMediaDeviceFactory(TMediaDeviceFactory Factory) { DeviceFactory() = std::move(Factory); }

std::unique_ptr<IMediaDevice> CreateMediaDevice() {
  if (DeviceFactory()) return DeviceFactory()();
  return CreateQtMediaDevice();
}

std::unique_ptr<IMediaDevice> CreateQtMediaDevice(int32_t OpenTimeoutMs) {
  return std::make_unique<TQtMediaDevice>(OpenTimeoutMs);
}

int32_t GetMediaPlayerVolume(IMediaDevice& Player) { return Player.Volume(); }

int32_t SetMediaPlayerVolume(IMediaDevice& Player, int32_t Value) { return Player.SetVolume(Value); }

}  // namespace quorvel
