// A scripted media device for the video window's tests: files it knows open with their length
// and frame size, every other file fails with a device text; commands are logged, the speed
// command can be refused and completions are delivered by the test.
#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "viewer/display/video/MediaDevice.h"

namespace quorvel::test {

struct TFakeMedia {
  int32_t LengthMs = 0;
  QSize Size;
};

// Shared with the test after the window took the device over.
struct TFakeMediaState {
  std::map<std::string, TFakeMedia> Files;
  std::vector<std::string> Log;
  bool RefuseHalfSpeed = false;
  int32_t Speed = 1000;
  int32_t Volume = 500;
  bool NotifyPending = false;
};

class TFakeMediaDevice final : public IMediaDevice {
 public:
  explicit TFakeMediaDevice(std::shared_ptr<TFakeMediaState> State) : S(std::move(State)) {}

  QWidget* CreateDisplay(QWidget* Parent) override { return new QWidget(Parent); }
  void Open(const std::string& FileName) override {
    S->Log.push_back("open " + FileName);
    const auto It = S->Files.find(FileName);
    if (It == S->Files.end()) {
      FOpen = false;
      FError = "Cannot open " + FileName;
      throw EMediaDevice(FError);
    }
    FError.clear();
    FOpen = true;
    FFile = It->second;
    FPosition = 0;
    FMode = TMediaMode::Stopped;
  }
  void Close() override {
    S->Log.push_back("close");
    FOpen = false;
    FMode = TMediaMode::NotReady;
  }
  bool IsOpen() const override { return FOpen; }
  void AskNotification() override { FAsked = true; }
  void Play() override {
    if (!FOpen) throw EMediaDevice("not open");
    S->Log.push_back("play");
    S->NotifyPending = FAsked;
    FAsked = false;
    FMode = TMediaMode::Playing;
  }
  void Stop() override {
    FAsked = false;
    if (FOpen) FMode = TMediaMode::Stopped;
  }
  void Pause() override {
    if (!FOpen) throw EMediaDevice("not open");
    FAsked = false;
    FMode = FMode == TMediaMode::Paused ? TMediaMode::Playing : TMediaMode::Paused;
  }
  int32_t Position() const override { return FPosition; }
  void SetPosition(int32_t Ms) override {
    S->Log.push_back("seek " + std::to_string(Ms));
    FPosition = Ms;
  }
  int32_t Length() const override { return FOpen ? FFile.LengthMs : 0; }
  TMediaMode Mode() const override { return FOpen ? FMode : TMediaMode::NotReady; }
  QSize VideoSize() const override { return FOpen ? FFile.Size : QSize(); }
  bool SetSpeed(int32_t PerMille) override {
    if (!FOpen || (S->RefuseHalfSpeed && PerMille == 500)) return false;
    S->Speed = PerMille;
    return true;
  }
  int32_t Volume() const override { return S->Volume; }
  int32_t SetVolume(int32_t Value) override {
    S->Volume = Value;
    return 0;
  }
  std::string LastError() const override { return FError; }

  // The open video plays to its end: the position moves there and an asked-for play
  // completion is delivered.
  void PlayToEnd() {
    FPosition = FFile.LengthMs;
    if (S->NotifyPending && OnNotify) {
      S->NotifyPending = false;
      OnNotify(TMediaNotifyResult::Successful);
    }
  }
  void SetPlayingPosition(int32_t Ms) { FPosition = Ms; }

 private:
  std::shared_ptr<TFakeMediaState> S;
  TFakeMedia FFile;
  bool FOpen = false;
  bool FAsked = false;
  int32_t FPosition = 0;
  TMediaMode FMode = TMediaMode::NotReady;
  std::string FError;
};

}  // namespace quorvel::test
