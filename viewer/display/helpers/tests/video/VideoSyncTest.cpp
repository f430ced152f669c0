// Preparing a video for a recording: the copy's name (read back by the video list), the
// range of leading characters, the overlap with a recording, and the block copy.
#include "viewer/display/helpers/video/VideoSync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/HPDateTime.h"
#include "testkit/TempFolder.h"
#include "viewer/display/helpers/video/VideoFileInfo.h"
#include "viewer/display/helpers/video/VideoInfoFiles.h"

namespace quorvel {
namespace {

// The time is given as seconds since midnight in long double, so that fractions survive: At(22,
// 15, 30, 0.25L) is 80130.25 s after the start of 13 December 2026.
IHPDateTime At(uint16_t H, uint16_t Mi, uint16_t S, long double Fraction = 0) {
  return THPDateTime::CreateDateSeconds(EncodeDate(2026, 12, 13), H * 3600.0L + Mi * 60.0L + S + Fraction);
}

std::string ReadAll(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

TEST(VideoSyncName, NameOfTheCopy) {
  // An empty Expected means that no name can be made, which is the case when the start, the
  // recording or the video is missing.
  struct TCase {
    const char* Recording;
    int32_t Leading;
    IHPDateTime Start;
    const char* Video;
    const char* Expected;
  } const Cases[] = {
      {"/d/PSG0123456789.edf", 10, At(22, 15, 30, 0.25L), "/v/cam.avi",
       "/out/PSG0123456 13-DEC-2026 22h15m30.250s.avi"},
      {"/d/PSG0123456789.edf", 10, At(22, 15, 30), "/v/cam.avi", "/out/PSG0123456 13-DEC-2026 22h15m30s.avi"},
      {"/d/PSG0123456789.edf", 13, At(7, 5, 9, 0.005L), "cam.MP4", "/out/PSG0123456789 13-DEC-2026 07h05m09.005s.MP4"},
      // Milliseconds are cut, not rounded up into the next second.
      {"/d/PSG0123456789.edf", 10, At(0, 0, 59, 0.9999L), "cam.avi", "/out/PSG0123456 13-DEC-2026 00h00m59.999s.avi"},
      // A name shorter than the leading characters is taken whole, without its extension.
      {"/d/PSG01.edf", 10, At(22, 0, 0), "cam.avi", "/out/PSG01 13-DEC-2026 22h00m00s.avi"},
      {"/d/PSG01.edf", 10, nullptr, "cam.avi", ""},
      {"", 10, At(22, 0, 0), "cam.avi", ""},
      {"/d/PSG01.edf", 10, At(22, 0, 0), "", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Expected);
    // With 10 leading characters "PSG0123456789" becomes "PSG0123456"; with 13 it is kept whole.
    // The extension comes from the video with its letter case unchanged, and the milliseconds are
    // left out when they are 0.
    EXPECT_EQ(VideoSyncOutputName("/out", C.Recording, C.Leading, C.Start, C.Video), C.Expected);
  }
}

// The video list finds the start again in the copy's name.
TEST(VideoSyncName, VideoListReadsTheStartBack) {
  SetMediaInfoLoader([]() -> std::unique_ptr<IMediaInfoLibrary> { return nullptr; });
  testsupport::TTempFolder Folder;
  // The values cover a name with a fraction, one without, and the last millisecond before the next
  // second.
  for (const long double Fraction : {0.25L, 0.0L, 0.999L}) {
    const IHPDateTime Start = At(22, 15, 30, Fraction);
    const std::string Name = VideoSyncOutputName(Folder.Path(), "PSG0123456789.edf", 10, Start, "cam.avi");
    SCOPED_TRACE(Name);
    std::ofstream(Name) << "x";
    TVideoInfoList List;
    ASSERT_EQ(List.AddFile(Name), 0) << List.Errors().GetText();
    // The tolerance is 0.1 ms expressed in days, well below the millisecond that the name can
    // hold.
    EXPECT_NEAR(List.Items(0).StartDateTime(), Start->AsDateTime(), 0.0001 / 86400);
  }
  SetMediaInfoLoader({});
}

TEST(VideoSyncName, LeadingCharactersReachTheWholeName) {
  // The length counts the file name without folder and extension: 13 characters here, and 19 with
  // " night" added.
  EXPECT_EQ(VideoSyncMaxLeadingCharacters("/d/PSG0123456789.edf"), 13);
  EXPECT_EQ(VideoSyncMaxLeadingCharacters("/d/PSG0123456789 night.edf"), 19);
  // Never below one above the default, however short the name.
  EXPECT_EQ(VideoSyncMaxLeadingCharacters("/d/PSG01.edf"), 11);
  EXPECT_EQ(VideoSyncMaxLeadingCharacters(""), 11);
}

// Unlike HasVideoInPeriod of the list, this check counts a mere touch. A video from 21:59:00
// lasting 60000 ms ends exactly at From and overlaps; one that starts 1 ms after To does not. A
// duration of 0 never overlaps, even with a start inside the recording.
TEST(VideoSyncName, OverlapIncludesTheBounds) {
  const IHPDateTime From = At(22, 0, 0);
  const IHPDateTime To = At(23, 0, 0);
  struct TCase {
    const char* Name;
    IHPDateTime VideoStart;
    int32_t DurationMs;
    bool Overlaps;
  } const Cases[] = {
      {"inside", At(22, 30, 0), 60000, true},
      {"ends at the start", At(21, 59, 0), 60000, true},
      {"starts at the end", At(23, 0, 0), 60000, true},
      {"ends before", At(21, 58, 0), 60000, false},
      {"starts after", At(23, 0, 0, 0.001L), 60000, false},
      {"covers", At(21, 0, 0), 3 * 3600000, true},
      {"unknown duration", At(22, 30, 0), 0, false},
      {"no start", nullptr, 60000, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(VideoOverlapsRecording(C.VideoStart, C.DurationMs, From, To), C.Overlaps);
  }
  EXPECT_FALSE(VideoOverlapsRecording(At(22, 30, 0), 60000, From, nullptr));
}

class VideoCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two full blocks and a rest of 12345 bytes make the copy handle both a full and a short last
    // block.
    Content.resize(static_cast<size_t>(VideoCopyBlockBytes * 2 + 12345));
    // The pattern repeats every 251 bytes, so a block written at the wrong place shows up unless
    // it is shifted by a multiple of 251.
    for (size_t I = 0; I < Content.size(); ++I) Content[I] = static_cast<char>(I * 7 % 251);
    Source = Folder.MakeFile("cam.avi", Content);
    Target = Folder.Path() + "/PSG0123456 13-DEC-2026 22h15m30s.avi";
  }
  // The folder's entries: no temporary file may stay behind.
  size_t Entries() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(Folder.Path()), {}));
  }
  testsupport::TTempFolder Folder;
  std::string Content;
  std::string Source;
  std::string Target;
};

TEST_F(VideoCopyTest, CopiesInBlocksWithProgress) {
  std::vector<int64_t> Done;
  std::string Reason;
  const auto Result = CopyVideoFile(
      Source, Target,
      [&](int64_t D, int64_t Total) {
        EXPECT_EQ(Total, static_cast<int64_t>(Content.size()));
        Done.push_back(D);
        // Returning true lets the copy go on; false cancels it, as the next test does.
        return true;
      },
      Reason);
  ASSERT_EQ(Result, TVideoCopyResult::Copied) << Reason;
  EXPECT_EQ(ReadAll(Target), Content);
  // Progress is the running total after each block, not the size of the block, and it ends at the
  // full size.
  EXPECT_EQ(Done,
            (std::vector<int64_t>{VideoCopyBlockBytes, 2 * VideoCopyBlockBytes, static_cast<int64_t>(Content.size())}));
  // The two entries are the source and the finished copy.
  EXPECT_EQ(Entries(), 2U);
}

TEST_F(VideoCopyTest, CancelledOrFailedCopyLeavesTheTargetAlone) {
  // The old content makes it visible if an unfinished copy touches the target.
  std::ofstream(Target) << "old";
  std::string Reason;
  int Calls = 0;
  // The first call answers true and the second false, so the copy stops when two of its three
  // blocks are done.
  EXPECT_EQ(CopyVideoFile(
                Source, Target, [&](int64_t, int64_t) { return ++Calls < 2; }, Reason),
            TVideoCopyResult::Cancelled);
  EXPECT_EQ(ReadAll(Target), "old");
  EXPECT_EQ(Entries(), 2U);

  struct TCase {
    const char* Name;
    std::string From;
    std::string To;
  } const Cases[] = {
      {"onto itself", Source, Source},
      {"missing source", Folder.Path() + "/none.avi", Target},
      {"missing folder", Source, Folder.Path() + "/none/copy.avi"},
      {"a folder as source", Folder.Path(), Target},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A copy without a progress callback is allowed. Failed, unlike Cancelled, has to come with a
    // reason.
    EXPECT_EQ(CopyVideoFile(C.From, C.To, nullptr, Reason), TVideoCopyResult::Failed);
    EXPECT_FALSE(Reason.empty());
  }
  // This matters for the copy onto itself, where opening the target for writing would have emptied
  // the source.
  EXPECT_EQ(ReadAll(Source), Content);
  EXPECT_EQ(ReadAll(Target), "old");
  EXPECT_EQ(Entries(), 2U);
}

}  // namespace
}  // namespace quorvel
