// The system's MediaInfo library on a video the test writes itself, so that no encoder is
// needed: the frame size and the duration, in a point and a comma locale, 24-bit frames refused,
// and a file that is no video (skipped without the library).
#include <gtest/gtest.h>

#include <string>

#include "foundation/DateTime.h"
#include "foundation/Locale.h"
#include "testkit/TempFolder.h"
#include "video/RawAviWriter.h"
#include "viewer/display/helpers/video/VideoFileInfo.h"

namespace quorvel {
namespace {

TEST(SystemMediaInfoTest, ReadsTheSizeAndDurationOfAWrittenVideo) {
  if (LoadSystemMediaInfo() == nullptr) GTEST_SKIP() << "libmediainfo.so.0 is not installed";
  SetMediaInfoLoader({});
  const testsupport::TTempFolder Folder;
  const std::string File = Folder / "clip.avi";
  // 160 x 120 at 10 frames a second for 5 s.
  ASSERT_TRUE(test::WriteRawAvi(File, 160, 120, 10, 50));
  const TDateTime Start = EncodeDate(2026, 12, 13) + EncodeTime(22, 0, 0, 0);
  for (bool Comma : {false, true}) {
    SCOPED_TRACE(Comma ? "comma locale" : "point locale");
    const TScopedUserFormatSettings Locale(Comma ? DutchFormatSettings() : EnglishFormatSettings());
    const TVideoFileInfo Video(File, Start);
    EXPECT_EQ(Video.GetDurationMs(), 5000);
    EXPECT_EQ(Video.Width(), 160);
    EXPECT_EQ(Video.Height(), 120);
    EXPECT_TRUE(TVideoFileInfo::IsMediaInfoLoaded());
  }
  // Uncompressed 24-bit frames are refused with the codec message: the player would draw them
  // garbled, reading past each frame.
  const std::string Rgb = Folder / "rgb24.avi";
  ASSERT_TRUE(test::WriteRawAvi(Rgb, 160, 120, 10, 50, 24));
  const TVideoFileInfo Refused(Rgb, Start);
  EXPECT_EQ(Refused.GetDurationMs(), -1);
  EXPECT_EQ(Refused.Errors().GetText(), std::string(VideoCodecMessage) + "\r\n");
  // The library opens any file; one without a duration stays unread for the video window.
  const TVideoFileInfo Text(Folder.MakeFile("notes.avi", "not a video"), Start);
  EXPECT_LE(Text.GetDurationMs(), 0);
}

}  // namespace
}  // namespace quorvel
