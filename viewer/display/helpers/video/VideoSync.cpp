// The names, ranges, overlap test and block copy of a video prepared for a recording.
#include "viewer/display/helpers/video/VideoSync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "foundation/FileWriter.h"
#include "foundation/Locale.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// Names the copy of a video after a recording, tests whether the two overlap in time, and copies
// the video's bytes. VideoSyncOutputName joins part of the recording's base name with the text
// from VideoSyncStartText and the video's extension. CopyVideoFile reads through a descriptor that
// closes on every return and writes through a TOutputFile, where Commit comes last and puts the
// new file in place.
std::string TwoDigits(int64_t Value) { return (Value < 10 ? "0" : "") + std::to_string(Value); }

std::string SystemReason(int Error) { return std::strerror(Error); }

// Closes its descriptor at the end of the copy, whatever happens.
class TDescriptor {
 public:
  explicit TDescriptor(int Fd) : FFd(Fd) {}
  ~TDescriptor() {
    // A failed open leaves -1 here, which must not be passed to close.
    if (FFd >= 0) ::close(FFd);
  }
  // A copy would close the same number twice, and the second close could hit a descriptor opened
  // in between.
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return FFd; }

 private:
  int FFd;
};

}  // namespace

int32_t VideoSyncMaxLeadingCharacters(const std::string& RecordingName) {
  const auto Length = static_cast<int32_t>(ExtractFileBaseName(RecordingName).size());
  // A base name of 4 characters gives 11 and one of 25 gives 25, so the upper bound stays above
  // the default of 10.
  return std::max(DefaultVideoSyncLeadingCharacters + 1, Length);
}

std::string VideoSyncStartText(const IHPDateTime& Start) {
  if (!Start) return "";
  // Whole milliseconds, with the rest cut off. For 80130250 the lines below give 22 hours, 15
  // minutes, 30 seconds and a fraction of 250.
  const int64_t Ms = Start->Picoseconds() / 1000000000;
  const int64_t Hours = Ms / 3600000;
  const int64_t Minutes = Ms / 60000 % 60;
  const int64_t Seconds = Ms / 1000 % 60;
  const int64_t Fraction = Ms % 1000;
  std::string Text = UpperCase(HPDateTimeToStrLCID("dd-mmm-yyyy", Start, EnglishLCID, -1)) + " " + TwoDigits(Hours) +
                     "h" + TwoDigits(Minutes) + "m" + TwoDigits(Seconds);
  // TwoDigits pads to two places and the extra "0" to three: 7 becomes "007" and 45 becomes "045".
  if (Fraction != 0) Text += "." + std::string(Fraction < 100 ? "0" : "") + TwoDigits(Fraction);
  return Text + "s";
}

std::string VideoSyncOutputName(const std::string& Folder, const std::string& RecordingName, int32_t Leading,
                                const IHPDateTime& Start, const std::string& VideoName) {
  if (RecordingName.empty() || VideoName.empty() || !Start) return "";
  // A negative Leading counts as 0, and one beyond the name's length takes the whole base name.
  const std::string Base = ExtractFileBaseName(RecordingName).substr(0, static_cast<size_t>(std::max(Leading, 0)));
  return PathJoin(Folder, Base + " " + VideoSyncStartText(Start) + ExtractFileExt(VideoName));
}

bool VideoOverlapsRecording(const IHPDateTime& VideoStart, int32_t DurationMs, const IHPDateTime& RecordingStart,
                            const IHPDateTime& RecordingEnd) {
  if (!VideoStart || !RecordingStart || !RecordingEnd || DurationMs <= 0) return false;
  const IHPDateTime VideoEnd = CopyHPDateTimePlusSeconds(VideoStart, static_cast<long double>(DurationMs) / 1000);
  // Touching ends count: a video from 10:00 lasting 60000 ms overlaps a recording that starts at
  // 10:01.
  return VideoStart->Compare(RecordingEnd, opCmpLE) && VideoEnd->Compare(RecordingStart, opCmpGE);
}

TVideoCopyResult CopyVideoFile(const std::string& Source, const std::string& Target,
                               const std::function<bool(int64_t Done, int64_t Total)>& Progress, std::string& Reason) {
  Reason.clear();
  std::error_code Ec;
  // Compares the files rather than the names, so another path or a link to Source is caught too.
  if (std::filesystem::equivalent(Source, Target, Ec) && !Ec) {
    Reason = "The target is the video file itself";
    return TVideoCopyResult::Failed;
  }
  TDescriptor In(::open(Source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat Info {};
  // A folder can be opened for reading as well, hence the test for a regular file.
  if (In.Get() < 0 || ::fstat(In.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) {
    Reason = In.Get() < 0 ? SystemReason(errno) : "Not a file";
    return TVideoCopyResult::Failed;
  }
  // Written beside the target and renamed over it once whole: a cancelled or failed copy leaves it as it was.
  TOutputFile Out(Target, ChosenNameOptions({{Source, "the video copied"}}));
  if (!Out.IsOpen()) {
    Reason = Out.Error();
    return TVideoCopyResult::Failed;
  }
  const int64_t Total = Info.st_size;
  int64_t Done = 0;
  std::vector<char> Buffer(static_cast<size_t>(VideoCopyBlockBytes));
  for (;;) {
    const ssize_t N = ::read(In.Get(), Buffer.data(), Buffer.size());
    // A signal interrupted the read before it delivered data, so it is simply repeated.
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      Reason = SystemReason(errno);
      return TVideoCopyResult::Failed;
    }
    if (N == 0) break;
    if (!Out.Write(std::string_view(Buffer.data(), static_cast<size_t>(N)))) {
      Reason = Out.Error();
      return TVideoCopyResult::Failed;
    }
    Done += N;
    // Total was taken before reading, and a file that grows meanwhile can pass it; the maximum
    // keeps Done from exceeding Total. Cancelling after the last block still discards the copy,
    // since Commit has not run.
    if (Progress && !Progress(Done, std::max(Total, Done))) return TVideoCopyResult::Cancelled;
  }
  if (!Out.Commit(Reason)) return TVideoCopyResult::Failed;
  return TVideoCopyResult::Copied;
}

}  // namespace quorvel
