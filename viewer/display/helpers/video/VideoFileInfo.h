// One video that runs in step with a recording: its file, the absolute time of its first
// frame and, read from the file on demand, its frame size and duration. The file facts come
// from the MediaInfo library, loaded at run time the first time they are needed; without it
// the durations stay unread (0) and every end equals its start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/DateTime.h"
#include "foundation/ErrorMessage.h"
#include "foundation/Persistent.h"

namespace quorvel {

// The few calls of MediaInfo's narrow-text C interface that the viewer makes. Get returns a
// copy: the library reuses one buffer for every answer.
class IMediaInfoLibrary {
 public:
  virtual ~IMediaInfoLibrary() = default;
  virtual void* New() = 0;
  virtual size_t Open(void* Handle, const std::string& FileName) = 0;
  virtual std::string Get(void* Handle, int32_t StreamKind, size_t StreamNumber, const std::string& Parameter,
                          int32_t InfoKind, int32_t SearchKind) = 0;
  virtual void Delete(void* Handle) = 0;
};

// Makes the library binding; nullptr when the library cannot be loaded.
using TMediaInfoLoader = std::function<std::unique_ptr<IMediaInfoLibrary>()>;

// The system's library by its soname ("libmediainfo.so.0"), never a file from the current or
// a recordings folder; nullptr when it is missing or lacks an entry point.
std::unique_ptr<IMediaInfoLibrary> LoadSystemMediaInfo();
// Replaces the loader (tests inject fakes or a missing library) and forgets the earlier
// attempt, so that the next IsMediaInfoLoaded tries again; an empty loader restores the
// system's.
void SetMediaInfoLoader(TMediaInfoLoader Loader);

// The message of a file that the library cannot open, or whose format the player refuses.
inline constexpr const char* VideoCodecMessage = "Unable to get video information. Missing a codec?";

// Formats (MediaInfo's "Format" of the video stream) that the player refuses to open: the
// media back end crashes on them.
bool IsRefusedVideoFormat(const std::string& Format);

// Duration Text with its measure Unit in milliseconds: read with "." first (the library
// writes "5000.000000" whatever the locale), then in the user's format; a trailing " ms" is
// ignored. 0 when it is no number.
int32_t MediaInfoDurationMs(const std::string& Text, const std::string& Unit);

class TVideoFileInfo : public TPersistent {
 public:
  // Duration not read (0), width and height -1.
  TVideoFileInfo(std::string FileName, TDateTime StartDateTime);
  TVideoFileInfo(std::string FileName, TDateTime StartDateTime, int32_t DurationMs, int32_t Width, int32_t Height);

  // From another video (reading its duration there first when it was never read); any other
  // source goes to the base.
  void Assign(const TPersistent& Source) override;
  // A copy with the duration read first.
  virtual std::unique_ptr<TVideoFileInfo> Clone() const;

  const std::string& FileName() const { return FFileName; }
  TDateTime StartDateTime() const { return FStartDateTime; }
  void SetStartDateTime(TDateTime Value) { FStartDateTime = Value; }
  // The stored duration: 0 not read, -1 reading failed.
  int32_t DurationMs() const { return FDurationMs; }
  // Set by the player when it read the duration itself (or -1 when it could not).
  void SetDurationMs(int32_t Value) { FDurationMs = Value; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetSize(int32_t Width, int32_t Height) {
    FWidth = Width;
    FHeight = Height;
  }
  // The video stream's format as the library names it; empty until read.
  const std::string& Format() const { return FFormat; }
  const TErrorMessage& Errors() const { return FErrors; }
  // The player records its own reading failures here.
  TErrorMessage& Errors() { return FErrors; }

  // The duration, read from the file first while it is 0.
  int32_t GetDurationMs() const;
  // Start + duration (read when needed); the start when the duration is unknown.
  TDateTime GetEndDateTime() const;
  // Reads width, height, format and duration through the library. True when the library is
  // loaded and the reading raised nothing, whether or not the file opened; false when the
  // library is missing, after an exception, or when the file opened but told no duration (the
  // player reads it then). The library is asked once per video.
  bool ReadVideoProperties() const;

  // Loads the library on the first call; afterwards only reports whether that worked.
  static bool IsMediaInfoLoaded();

 private:
  std::string FFileName;
  TDateTime FStartDateTime = 0;
  // Read lazily behind the const getters.
  mutable int32_t FDurationMs = 0;
  mutable int32_t FWidth = -1;
  mutable int32_t FHeight = -1;
  mutable std::string FFormat;
  mutable TErrorMessage FErrors;
  mutable bool FAsked = false;
};

}  // namespace quorvel
