// Video-information files: INI or XML files that name video files and their start times,
// and the video list that the screen owns, which takes such files as well as videos named
// with their start time.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/display/helpers/VideoInfoList.h"

namespace quorvel {

// Information files larger than this are not read as such (they are taken for videos).
inline constexpr int64_t MaxVideoInfoFileBytes = 10485760;

class TCustomVideoInfoFile : public TCustomVideoInfoList {
 public:
  // The number of videos read (videos missing on disk are skipped), or -1 when none was.
  virtual int32_t LoadFromFile(const std::string& FileName) = 0;
};

// [General] DateTimeFormat=..., then [Video1], [Video2], ... with FileName and Start, read up
// to the first missing number. A FileName not found as given is looked up next to the file.
class TVideoInfoINIFile : public TCustomVideoInfoFile {
 public:
  int32_t LoadFromFile(const std::string& FileName) override;
};

// The first <Video> element's first <File> element and its following siblings, each with
// <FileName> and <StartDateTime> (Year, Month, Day, Hour, Min, Sec, MSec); names compared
// without regard to case.
class TVideoInfoXmlFile : public TCustomVideoInfoFile {
 public:
  int32_t LoadFromFile(const std::string& FileName) override;
};

class TVideoInfoList : public TCustomVideoInfoList {
 public:
  // An XML, then an INI video-information file (when smaller than 10 MiB), else a video
  // named with its start time. A valid information file without videos gives 0.
  int32_t DoAddFile(const std::string& FileName, bool AddToNames) override;
};

}  // namespace quorvel
