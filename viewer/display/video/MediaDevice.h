// The media device under the video window: opens one file, plays, pauses, stops, seeks in
// milliseconds, plays faster or slower, sets the volume and reports the end of a play as a
// completion notification. The window talks only to this interface; the Qt Multimedia device
// plays for real and the tests script a fake.
#pragma once

#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Exceptions.h"

class QWidget;

namespace quorvel {

// Raised by a device command that failed; the message is the device's error text.
QUORVEL_DECLARE_EXCEPTION(EMediaDevice, Exception);

// The device's mode; a device with no open file counts as not ready.
enum class TMediaMode { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };

// How an asked-for completion ended.
enum class TMediaNotifyResult { Successful, Superseded, Aborted, Failure };

// The buttons of the media strip.
enum class TMediaButton { Play, Pause, Stop, Next, Prev, Step, Back, Record, Eject };

// GUI thread only. Positions and lengths are milliseconds.
class IMediaDevice {
 public:
  virtual ~IMediaDevice() = default;

  // The widget that shows the video, made once as a child of Parent.
  virtual QWidget* CreateDisplay(QWidget* Parent) = 0;
  // Opens FileName; raises EMediaDevice with the device's text when it cannot.
  virtual void Open(const std::string& FileName) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The next play, pause or stop reports its completion through OnNotify: a play when the
  // media ends, a pause or stop at once (from the message queue).
  virtual void AskNotification() = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  // Playing becomes paused, paused plays on; raises EMediaDevice without an open file.
  virtual void Pause() = 0;
  virtual int32_t Position() const = 0;
  virtual void SetPosition(int32_t Ms) = 0;
  virtual int32_t Length() const = 0;
  virtual TMediaMode Mode() const = 0;
  // The frame size of the open file; empty when unknown.
  virtual QSize VideoSize() const = 0;
  // Playback speed in per mille of normal (1000); false when the device refuses it.
  virtual bool SetSpeed(int32_t PerMille) = 0;
  // 0 .. 1000.
  virtual int32_t Volume() const = 0;
  // 0 on success, else a device error code.
  virtual int32_t SetVolume(int32_t Value) = 0;
  // The last command's error text; empty after a command that worked.
  virtual std::string LastError() const = 0;

  std::function<void(TMediaNotifyResult Result)> OnNotify;
};

using TMediaDeviceFactory = std::function<std::unique_ptr<IMediaDevice>()>;
// The device of every video window made afterwards (tests install a fake); an empty factory
// restores the Qt Multimedia device.
void SetMediaDeviceFactory(TMediaDeviceFactory Factory);
std::unique_ptr<IMediaDevice> CreateMediaDevice();

// The Qt Multimedia device. Opening waits in a local event loop for the media to be loaded
// (or refused) up to TimeoutMs.
std::unique_ptr<IMediaDevice> CreateQtMediaDevice(int32_t OpenTimeoutMs = 10000);

// Volume functions of the window's device (MCI volume scale 0 .. 1000).
int32_t GetMediaPlayerVolume(IMediaDevice& Player);
int32_t SetMediaPlayerVolume(IMediaDevice& Player, int32_t Value);

}  // namespace quorvel
