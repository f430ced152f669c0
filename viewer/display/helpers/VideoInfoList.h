// The videos tied to the recording time, as the screen and its layouts see them: the
// video-information files added, the video files added, and per video its start. This is
// the in-memory list of names and starts only; reading video-information files, the
// durations of the videos and the player come with the video window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/Root.h"

namespace quorvel {

class TCustomVideoInfoList : public TObject {
 public:
  struct TVideo {
    std::string FileName;
    // 0 when the start is not known.
    TDateTime Start = 0;
  };

  // Fired after a change (once per outermost update bracket).
  std::function<void(TObject* Sender)> OnChange;

  // Removes the videos and both name lists.
  void Clear();
  // A video-information file (".xml" or ".ini", any case) or a video file by name; the
  // number of videos added (0 for an information file, whose videos are read with the video
  // window).
  int32_t AddFile(const std::string& FileName);
  // A video file with an explicit start.
  void AddVideo(const std::string& FileName, TDateTime Start);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  const std::vector<std::string>& InfoFileNames() const { return FInfoFileNames; }
  const std::vector<std::string>& VideoFileNames() const { return FVideoFileNames; }
  int32_t GetCount() const { return static_cast<int32_t>(FVideos.size()); }
  const TVideo& GetVideo(int32_t I) const { return FVideos.at(static_cast<size_t>(I)); }
  // The video of that file name (compared without regard to case); -1 when none.
  int32_t IndexOfVideo(const std::string& FileName) const;

 private:
  void Changed();

  std::vector<std::string> FInfoFileNames;
  std::vector<std::string> FVideoFileNames;
  std::vector<TVideo> FVideos;
  int32_t FUpdateCount = 0;
  bool FChanged = false;
};

}  // namespace quorvel
