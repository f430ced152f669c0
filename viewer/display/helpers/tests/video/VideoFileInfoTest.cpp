// Video file facts: the duration texts of the library, reading through an injected library
// (missing, unreadable files, refused formats, files without a duration), Clone, and the
// system's library on a video made at run time (skipped without ffmpeg or the library).
#include "viewer/display/helpers/video/VideoFileInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "foundation/DateTime.h"
#include "foundation/Locale.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

// What the fake library answers for one file; Open fails for files it does not know.
struct TFakeVideo {
  // The tests fill these by position, so their order must stay as it is. They are texts because
  // the library answers in text, and an empty one means that it has no answer.
  std::string Width, Height, Format, Duration, Unit;
};

// The counts live outside the fake, because the loader hands the fake over by unique_ptr and the
// test keeps no pointer to it.
struct TFakeLibraryLog {
  int Opens = 0;
  int Deletes = 0;
};

// One fake holds one current video, whatever handle it is given, so it can serve only one open
// file at a time.
class TFakeMediaInfo : public IMediaInfoLibrary {
 public:
  TFakeMediaInfo(std::map<std::string, TFakeVideo> Videos, TFakeLibraryLog& Log)
      : FVideos(std::move(Videos)), FLog(Log) {}
  // The handle only has to be non-null; the other methods ignore it.
  void* New() override { return &FCurrent; }
  size_t Open(void* /*Handle*/, const std::string& FileName) override {
    // Counted before the lookup, so that failed attempts show in Opens too.
    ++FLog.Opens;
    const auto It = FVideos.find(FileName);
    if (It == FVideos.end()) return 0;
    FCurrent = It->second;
    return 1;
  }
  std::string Get(void* /*Handle*/, int32_t StreamKind, size_t /*StreamNumber*/, const std::string& Parameter,
                  int32_t InfoKind, int32_t /*SearchKind*/) override {
    // In MediaInfo, stream kind 1 is video. A question about another stream fails the test but
    // still gets its answer.
    EXPECT_EQ(StreamKind, 1);
    if (Parameter == "Width") return FCurrent.Width;
    if (Parameter == "Height") return FCurrent.Height;
    if (Parameter == "Format") return FCurrent.Format;
    // The same parameter has two answers: info kind 2 asks for the unit, other kinds for the
    // number.
    if (Parameter == "Duration") return InfoKind == 2 ? FCurrent.Unit : FCurrent.Duration;
    return "";
  }
  void Delete(void* /*Handle*/) override { ++FLog.Deletes; }

 private:
  std::map<std::string, TFakeVideo> FVideos;
  TFakeVideo FCurrent;
  TFakeLibraryLog& FLog;
};

class VideoFileInfoTest : public ::testing::Test {
 protected:
  // The loader is set outside the fixture and holds a pointer to it, so it must be replaced before
  // the fixture is destroyed.
  void TearDown() override { SetMediaInfoLoader({}); }
  void UseFake(const std::map<std::string, TFakeVideo>& Videos) {
    // Videos is copied into the loader, which runs only when a file is first read, after the
    // caller's map may be gone.
    SetMediaInfoLoader([this, Videos] { return std::make_unique<TFakeMediaInfo>(Videos, Log); });
  }
  TFakeLibraryLog Log;
};

const TDateTime Start = EncodeDate(2004, 3, 5) + EncodeTime(22, 10, 5, 0);

TEST(MediaInfoDuration, TextsAndMeasures) {
  struct TCase {
    const char* Text;
    const char* Unit;
    int32_t Ms;
  };
  // 2.5 ms becomes 3, so halves round up and not to the even 2. A unit inside the text counts when
  // none is given apart. Empty, unreadable and too large values (1e30 exceeds 32 bits) all give 0.
  const TCase Cases[] = {
      {"12345", "ms", 12345}, {"12.5", "s", 12500}, {"5000.000000", "ms", 5000},
      {"5000 ms", "", 5000},  {"2.5", "ms", 3},     {"", "ms", 0},
      {"abc", "ms", 0},       {"1e30", "ms", 0},
  };
  // The library writes a decimal point whatever the user's locale, so the same texts must give the
  // same values under a decimal comma.
  for (bool Comma : {false, true}) {
    const TScopedUserFormatSettings Locale(Comma ? DutchFormatSettings() : EnglishFormatSettings());
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(C.Text) + " " + C.Unit + (Comma ? " (comma locale)" : ""));
      EXPECT_EQ(MediaInfoDurationMs(C.Text, C.Unit), C.Ms);
    }
  }
  // A text only the user's format reads.
  const TScopedUserFormatSettings Locale(DutchFormatSettings());
  EXPECT_EQ(MediaInfoDurationMs("2,5", "s"), 2500);
}

TEST_F(VideoFileInfoTest, ReadsSizeAndDurationOnDemand) {
  UseFake({{"a.avi", {"160", "120", "MPEG-4 Visual", "5000.000000", "ms"}}});
  const TVideoFileInfo Video("a.avi", Start);
  // DurationMs and Width only report what is stored, here the values from before a read. These
  // checks must come before GetDurationMs, which reads the file.
  EXPECT_EQ(Video.DurationMs(), 0);
  EXPECT_EQ(Video.Width(), -1);
  EXPECT_EQ(Video.GetDurationMs(), 5000);
  EXPECT_EQ(Video.Width(), 160);
  EXPECT_EQ(Video.Height(), 120);
  // Date-times count in days, so 5 s is 5/86400. The tolerance of 1e-9 day is under 0.1 ms.
  EXPECT_NEAR(Video.GetEndDateTime(), Start + 5.0 / 86400, 1e-9);
  EXPECT_EQ(Video.GetDurationMs(), 5000);
  EXPECT_EQ(Log.Opens, 1);
  EXPECT_EQ(Log.Deletes, 1);
}

TEST_F(VideoFileInfoTest, FailedReadsAreReadOnceWithTheCodecMessage) {
  UseFake({{"theora.ogv", {"160", "120", "Theora", "", ""}}, {"text.avi", {"", "", "", "", ""}}});
  // Two ways to fail: Open returns 0 for the missing file, while the Theora file opens but its
  // format is refused although its size is known.
  for (const char* Name : {"missing.avi", "theora.ogv"}) {
    SCOPED_TRACE(Name);
    // Assigned in place, since a fake that is already loaded keeps its reference to this object.
    Log = {};
    const TVideoFileInfo Video(Name, Start);
    EXPECT_EQ(Video.GetDurationMs(), -1);
    // The stored -1 marks a failed read and answers the second call without opening the file
    // again.
    EXPECT_EQ(Video.GetDurationMs(), -1);
    EXPECT_EQ(Log.Opens, 1);
    // The handle must be deleted after a failed Open as well, or each bad file would leak one.
    EXPECT_EQ(Log.Deletes, 1);
    EXPECT_EQ(Video.Errors().GetText(), std::string(VideoCodecMessage) + "\r\n");
    // The -1 must not be taken as a length, or the end would lie 1 ms before the start.
    EXPECT_EQ(Video.GetEndDateTime(), Start);
  }
  // The library opens any file: one without a duration is left unread for the player.
  Log = {};
  const TVideoFileInfo Text("text.avi", Start);
  EXPECT_FALSE(Text.ReadVideoProperties());
  // 0 means that the length is unknown, unlike the -1 of a failed read, and it comes with no
  // error.
  EXPECT_EQ(Text.GetDurationMs(), 0);
  EXPECT_EQ(Log.Opens, 1);
  EXPECT_FALSE(Text.Errors().HasErrors);
  // Letter case and the leading space do not matter, but the whole name does: RGB is refused and
  // RGBA is not.
  EXPECT_TRUE(IsRefusedVideoFormat(" theora"));
  EXPECT_FALSE(IsRefusedVideoFormat("AVC"));
  EXPECT_TRUE(IsRefusedVideoFormat("RGB"));
  EXPECT_FALSE(IsRefusedVideoFormat("RGBA"));
}

TEST_F(VideoFileInfoTest, MissingLibraryLeavesDurationsUnread) {
  int Loads = 0;
  SetMediaInfoLoader([&Loads]() -> std::unique_ptr<IMediaInfoLibrary> {
    ++Loads;
    return nullptr;
  });
  const TVideoFileInfo Video("a.avi", Start);
  EXPECT_FALSE(Video.ReadVideoProperties());
  EXPECT_EQ(Video.GetDurationMs(), 0);
  EXPECT_EQ(Video.GetEndDateTime(), Start);
  EXPECT_FALSE(TVideoFileInfo::IsMediaInfoLoaded());
  // The null result is remembered: the calls above ask for the library several times but run the
  // loader once.
  EXPECT_EQ(Loads, 1);
}

TEST_F(VideoFileInfoTest, CloneAndAssignReadTheDurationFirst) {
  UseFake({{"a.avi", {"640", "360", "AVC", "12.5", "s"}}});
  const TVideoFileInfo Video("a.avi", Start);
  const std::unique_ptr<TVideoFileInfo> Copy = Video.Clone();
  // DurationMs does not read by itself, so the value shows that Clone had the duration read and
  // copied it. The source keeps it too, as checked below.
  EXPECT_EQ(Copy->DurationMs(), 12500);
  EXPECT_EQ(Copy->FileName(), "a.avi");
  EXPECT_EQ(Copy->StartDateTime(), Start);
  EXPECT_EQ(Copy->Width(), 640);
  EXPECT_EQ(Video.DurationMs(), 12500);
  // The starting values differ from those of Video, so a field that Assign leaves out would show.
  TVideoFileInfo Other("b.avi", 0, 7, 1, 2);
  Other.Assign(Video);
  EXPECT_EQ(Other.FileName(), "a.avi");
  EXPECT_EQ(Other.DurationMs(), 12500);
  EXPECT_EQ(Other.Height(), 360);
  EXPECT_EQ(Log.Opens, 1);
}

// The system's library on an MJPEG AVI made with ffmpeg (160 x 120, 10 fps, 5 s).
TEST_F(VideoFileInfoTest, SystemLibraryReadsAGeneratedVideo) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  if (LoadSystemMediaInfo() == nullptr) GTEST_SKIP() << "libmediainfo.so.0 is not installed";
  const testsupport::TTempFolder Folder;
  const std::string File = Folder / "clip.avi";
  // ffmpeg reads keys from its standard input, so that is taken from /dev/null to keep it off the
  // test's own input; -y stops it from asking before it overwrites.
  const std::string Command =
      "ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=10 -t 5 -c:v mjpeg -y '" + File + "' </dev/null";
  ASSERT_EQ(std::system(Command.c_str()), 0);
  for (bool Comma : {false, true}) {
    const TScopedUserFormatSettings Locale(Comma ? DutchFormatSettings() : EnglishFormatSettings());
    // A new object on each pass, because a stored duration would hide a misreading under the
    // second locale.
    const TVideoFileInfo Video(File, Start);
    EXPECT_EQ(Video.GetDurationMs(), 5000);
    EXPECT_EQ(Video.Width(), 160);
    EXPECT_EQ(Video.Height(), 120);
  }
  const TVideoFileInfo Text(Folder.MakeFile("notes.avi", "not a video"), Start);
  // Either outcome is accepted, 0 for an unknown length or -1 for a failed read, as it depends on
  // how the installed library treats such a file.
  EXPECT_LE(Text.GetDurationMs(), 0);
}

}  // namespace
}  // namespace quorvel
