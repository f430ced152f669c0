// The Qt Multimedia device over a video the test writes: opening, the length and frame size,
// seeking, a faster rate, and the refusal of a file that is no video.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <memory>

#include "testkit/TempFolder.h"
#include "video/RawAviWriter.h"
#include "viewer/display/video/MediaDevice.h"

// FFmpeg's libraries keep a few small allocations until the process ends.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libavutil.so\nleak:libavformat.so\nleak:libavcodec.so\n";
}

namespace quorvel {
namespace {

TEST(QtMediaDeviceTest, OpensSeeksAndPlaysFasterAWrittenVideo) {
  testsupport::TTempFolder Folder;
  const std::string Video = (std::filesystem::path(Folder.Path()) / "clip.avi").string();
  ASSERT_TRUE(test::WriteRawAvi(Video, 160, 120, 10, 50));
  std::unique_ptr<IMediaDevice> Device = CreateQtMediaDevice(10000);
  QWidget Host;
  auto* Display = qobject_cast<QVideoWidget*>(Device->CreateDisplay(&Host));
  ASSERT_NE(Display, nullptr);
  try {
    Device->Open(Video);
  } catch (const EMediaDevice& E) {
    GTEST_SKIP() << "no media back end plays the written video here: " << E.what();
  }
  EXPECT_TRUE(Device->IsOpen());
  EXPECT_EQ(Device->Mode(), TMediaMode::Stopped);
  EXPECT_NEAR(Device->Length(), 5000, 200);
  EXPECT_EQ(Device->VideoSize(), QSize(160, 120));
  Device->SetPosition(3000);
  EXPECT_NEAR(Device->Position(), 3000, 200);
  // The frame at the new position shows although the video stays stopped.
  EXPECT_EQ(Device->Mode(), TMediaMode::Stopped);
  QElapsedTimer Clock;
  Clock.start();
  while (!Display->videoSink()->videoFrame().isValid() && Clock.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(Display->videoSink()->videoFrame().isValid());
  EXPECT_NEAR(static_cast<double>(Display->videoSink()->videoFrame().startTime()) / 1000.0, 3000, 200);
  Device->Pause();
  EXPECT_EQ(Device->Mode(), TMediaMode::Stopped);
  EXPECT_TRUE(Device->SetSpeed(2000));
  Device->Play();
  EXPECT_EQ(Device->Mode(), TMediaMode::Playing);
  Device->Pause();
  EXPECT_EQ(Device->Mode(), TMediaMode::Paused);
  Device->Stop();
  Device->Close();
  EXPECT_EQ(Device->Mode(), TMediaMode::NotReady);

  // A file that is no video is refused with the device's text.
  const std::string Text = (std::filesystem::path(Folder.Path()) / "notes.avi").string();
  std::ofstream(Text) << "not a video";
  EXPECT_THROW(Device->Open(Text), EMediaDevice);
  EXPECT_FALSE(Device->IsOpen());
  EXPECT_FALSE(Device->LastError().empty());
  EXPECT_THROW(Device->Open(Text + ".gone"), EMediaDevice);
}

}  // namespace
}  // namespace quorvel
