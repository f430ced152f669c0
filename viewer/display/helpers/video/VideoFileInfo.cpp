// Video file facts through the MediaInfo library.
#include "viewer/display/helpers/video/VideoFileInfo.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// MediaInfo's stream kind of video streams, its kinds of information (text, measure) and its
// search by parameter name.
constexpr int32_t MediaInfoStreamVideo = 1;
constexpr int32_t MediaInfoInfoText = 1;
constexpr int32_t MediaInfoInfoMeasure = 2;
constexpr int32_t MediaInfoSearchName = 0;

// Owns the module handle from dlopen. The four function pointers are valid just as long as the
// module stays loaded, and copying is deleted because two owners would close the same handle
// twice.
class TSystemMediaInfo : public IMediaInfoLibrary {
 public:
  using TNew = void* (*)();
  using TDelete = void (*)(void*);
  using TOpen = size_t (*)(void*, const char*);
  using TGet = const char* (*)(void*, int, size_t, const char*, int, int);

  explicit TSystemMediaInfo(void* Module) : FModule(Module) {}
  ~TSystemMediaInfo() override {
    if (FModule != nullptr) dlclose(FModule);
  }
  TSystemMediaInfo(const TSystemMediaInfo&) = delete;
  TSystemMediaInfo& operator=(const TSystemMediaInfo&) = delete;

  // Must have returned true before New, Open, Get or Delete is called, since those use the
  // pointers unchecked. One missing entry point makes the whole binding unusable.
  bool Bind() {
    FNew = reinterpret_cast<TNew>(dlsym(FModule, "MediaInfoA_New"));
    FDelete = reinterpret_cast<TDelete>(dlsym(FModule, "MediaInfoA_Delete"));
    FOpen = reinterpret_cast<TOpen>(dlsym(FModule, "MediaInfoA_Open"));
    FGet = reinterpret_cast<TGet>(dlsym(FModule, "MediaInfoA_Get"));
    return FNew != nullptr && FDelete != nullptr && FOpen != nullptr && FGet != nullptr;
  }

  void* New() override { return FNew(); }
  size_t Open(void* Handle, const std::string& FileName) override { return FOpen(Handle, FileName.c_str()); }
  std::string Get(void* Handle, int32_t StreamKind, size_t StreamNumber, const std::string& Parameter, int32_t InfoKind,
                  int32_t SearchKind) override {
    const char* Text = FGet(Handle, StreamKind, StreamNumber, Parameter.c_str(), InfoKind, SearchKind);
    // A std::string must not be built from a null pointer, so a null answer becomes an empty text.
    return Text != nullptr ? std::string(Text) : std::string();
  }
  void Delete(void* Handle) override { FDelete(Handle); }

 private:
  void* FModule;
  TNew FNew = nullptr;
  TDelete FDelete = nullptr;
  TOpen FOpen = nullptr;
  TGet FGet = nullptr;
};

// Tried is kept apart from Library so that a failed load is remembered: Tried with a null Library
// means that the library is missing and is not looked for again.
struct TMediaInfoState {
  TMediaInfoLoader Loader;
  std::unique_ptr<IMediaInfoLibrary> Library;
  bool Tried = false;
};

TMediaInfoState& MediaInfoState() {
  static TMediaInfoState State;
  return State;
}

// The pointer is borrowed from the shared state and ends its life when SetMediaInfoLoader replaces
// the library, so callers fetch it anew instead of keeping it.
IMediaInfoLibrary* MediaInfoLibrary() {
  TMediaInfoState& State = MediaInfoState();
  if (!State.Tried) {
    // Set before the loader runs, so that a loader that throws is not called again for every
    // video.
    State.Tried = true;
    State.Library = State.Loader ? State.Loader() : LoadSystemMediaInfo();
  }
  return State.Library.get();
}

}  // namespace

std::unique_ptr<IMediaInfoLibrary> LoadSystemMediaInfo() {
  // RTLD_NOW resolves all symbols here, so an incomplete library fails at loading and not in the
  // middle of a later call. RTLD_LOCAL keeps its symbols out of the lookup of other modules.
  void* Module = dlopen("libmediainfo.so.0", RTLD_NOW | RTLD_LOCAL);
  if (Module == nullptr) return nullptr;
  auto Library = std::make_unique<TSystemMediaInfo>(Module);
  // The object already owns the module, so this return also unloads it.
  if (!Library->Bind()) return nullptr;
  return Library;
}

void SetMediaInfoLoader(TMediaInfoLoader Loader) {
  TMediaInfoState& State = MediaInfoState();
  State.Loader = std::move(Loader);
  // Destroys the earlier binding, which for the system library also closes the module.
  State.Library.reset();
  State.Tried = false;
}

bool IsRefusedVideoFormat(const std::string& Format) {
  // Qt 6.4's FFmpeg back end crashes on Ogg Theora, and hands uncompressed 24-bit frames ("RGB") to the video
  // window as 32-bit ones: garbled pictures and reads past the end of each frame.
  static const std::array<const char*, 2> Refused{"Theora", "RGB"};
  for (const char* Name : Refused)
    if (SameText(Trim(Format), Name)) return true;
  return false;
}

int32_t MediaInfoDurationMs(const std::string& Text, const std::string& Unit) {
  std::string Value = Trim(Text);
  // The size check keeps the subtraction from wrapping below zero and leaves a bare "ms" as it is,
  // which then does not read as a number. "5000 ms" becomes "5000".
  if (Value.size() > 2 && SameText(Value.substr(Value.size() - 2), "ms"))
    Value = Trim(Value.substr(0, Value.size() - 2));
  long double Number = 0;
  if (!TryStrToFloat(Value, Number, EnglishFormatSettings()) &&
      !TryStrToFloat(Value, Number, UserDefaultFormatSettings()))
    return 0;
  // A missing unit counts as milliseconds.
  const std::string From = Trim(Unit).empty() ? std::string("ms") : Trim(Unit);
  const double Ms = ConvertDimensionValue(From, "ms", static_cast<double>(Number));
  // Checked before the cast, because converting a double outside the range of int32_t is
  // undefined. Such a value gives 0, the same as an unreadable text.
  if (!std::isfinite(Ms) || std::fabs(Ms) > 2147483647.0) return 0;
  return static_cast<int32_t>(RoundAwayFromZero(Ms));
}

TVideoFileInfo::TVideoFileInfo(std::string FileName, TDateTime StartDateTime)
    : FFileName(std::move(FileName)), FStartDateTime(StartDateTime) {}

TVideoFileInfo::TVideoFileInfo(std::string FileName, TDateTime StartDateTime, int32_t DurationMs, int32_t Width,
                               int32_t Height)
    : FFileName(std::move(FileName)),
      FStartDateTime(StartDateTime),
      FDurationMs(DurationMs),
      FWidth(Width),
      FHeight(Height) {}

void TVideoFileInfo::Assign(const TPersistent& Source) {
  const auto* Other = dynamic_cast<const TVideoFileInfo*>(&Source);
  if (Other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  FFileName = Other->FFileName;
  FStartDateTime = Other->FStartDateTime;
  // This has to come before the lines below: GetDurationMs may read the source's file now, and
  // that also fills the width, height, format and FAsked that are copied next.
  FDurationMs = Other->GetDurationMs();
  FWidth = Other->FWidth;
  FHeight = Other->FHeight;
  FFormat = Other->FFormat;
  FAsked = Other->FAsked;
}

std::unique_ptr<TVideoFileInfo> TVideoFileInfo::Clone() const {
  auto Copy = std::make_unique<TVideoFileInfo>(FFileName, FStartDateTime);
  Copy->Assign(*this);
  return Copy;
}

// FAsked keeps a file that told no duration, and so stays at 0, from being opened again on every
// call. A failed read stores -1 and is not repeated either.
int32_t TVideoFileInfo::GetDurationMs() const {
  if (FDurationMs == 0 && !FAsked) ReadVideoProperties();
  return FDurationMs;
}

// Milliseconds become a fraction of a day: 60000 ms add 60 / 86400, about 0.000694.
TDateTime TVideoFileInfo::GetEndDateTime() const {
  // A failed read (-1) ends the video at its start.
  return FStartDateTime + static_cast<double>(std::max(GetDurationMs(), 0)) / 1000.0 / 86400.0;
}

bool TVideoFileInfo::IsMediaInfoLoaded() { return MediaInfoLibrary() != nullptr; }

bool TVideoFileInfo::ReadVideoProperties() const {
  IMediaInfoLibrary* Library = MediaInfoLibrary();
  // Leaves before FAsked is set, so the video can still be read if a library becomes available
  // through another loader.
  if (Library == nullptr) return false;
  FAsked = true;
  void* Handle = nullptr;
  bool Success = true;
  try {
    Handle = Library->New();
    // Open reports 1 when the file was opened.
    if (Library->Open(Handle, FFileName) == 1) {
      FWidth = StrToIntDef(
          Trim(Library->Get(Handle, MediaInfoStreamVideo, 0, "Width", MediaInfoInfoText, MediaInfoSearchName)), 0);
      FHeight = StrToIntDef(
          Trim(Library->Get(Handle, MediaInfoStreamVideo, 0, "Height", MediaInfoInfoText, MediaInfoSearchName)), 0);
      FFormat = Library->Get(Handle, MediaInfoStreamVideo, 0, "Format", MediaInfoInfoText, MediaInfoSearchName);
      // One parameter is asked for twice, once for its unit and once for its value, since the
      // number alone does not tell its scale.
      const std::string Unit =
          Library->Get(Handle, MediaInfoStreamVideo, 0, "Duration", MediaInfoInfoMeasure, MediaInfoSearchName);
      const std::string Value =
          Library->Get(Handle, MediaInfoStreamVideo, 0, "Duration", MediaInfoInfoText, MediaInfoSearchName);
      // The size and format read above are kept for a refused file. The duration of -1 marks it as
      // failed, while Success stays true because the library itself did its work.
      if (IsRefusedVideoFormat(FFormat)) {
        FDurationMs = -1;
        FErrors.Add(VideoCodecMessage, 0);
      } else {
        FDurationMs = MediaInfoDurationMs(Value, Unit);
        // An opened file that tells no duration (the library opens any file) is left to the
        // player, which reads the duration itself or marks it failed.
        Success = FDurationMs > 0;
      }
    } else {
      FDurationMs = -1;
      FErrors.Add(VideoCodecMessage, 0);
    }
  } catch (const std::exception& E) {
    // Any exception ends here, so the const getters that trigger a read do not throw because of
    // the library.
    FDurationMs = -1;
    FErrors.Add(std::string("Exception: ") + E.what(), 0);
    Success = false;
  }
  // Stands after the try block so that the handle is released on the normal path and after an
  // exception alike. It is still null when New itself threw.
  if (Handle != nullptr) Library->Delete(Handle);
  return Success;
}

}  // namespace quorvel
