// The videos tied to the recording time, as the screen, its layouts and the video window see
// them: the videos (each a TVideoFileInfo with its start and, read on demand, its duration),
// the video files added by name and the video-information files read. The base list takes
// videos whose file name holds their start time; TVideoInfoList (video/VideoInfoFiles.h) also
// reads video-information files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/ErrorMessage.h"
#include "foundation/HPDateTime.h"
#include "foundation/MultiCastEvent.h"
#include "foundation/Persistent.h"
#include "viewer/display/helpers/video/VideoFileInfo.h"

namespace quorvel {

// An owning list of objects that notifies every addition and removal: at once, or, inside an
// update bracket, once at the outermost end when anything changed.
template <class T>
class TNotifyingObjectList {
 public:
  explicit TNotifyingObjectList(TObject* Sender) : FOnChange(Sender) {}

  TMultiCastNotify& OnChange() { return FOnChange; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  T& At(int32_t I) const { return *FItems.at(static_cast<size_t>(I)); }
  int32_t Add(std::unique_ptr<T> Item) {
    FItems.push_back(std::move(Item));
    Notify();
    return Count() - 1;
  }
  void Delete(int32_t I) {
    FItems.erase(FItems.begin() + I);
    Notify();
  }
  void Clear() {
    while (!FItems.empty()) {
      FItems.pop_back();
      Notify();
    }
  }
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0 && FPending > 0) {
      FPending = 0;
      FOnChange.Fire();
    }
  }
  // Counts as a change (for changes beside the items, such as the name lists).
  void Notify() {
    if (FUpdateCount > 0) {
      ++FPending;
      return;
    }
    FOnChange.Fire();
  }

 private:
  std::vector<std::unique_ptr<T>> FItems;
  TMultiCastNotify FOnChange;
  int32_t FUpdateCount = 0;
  int32_t FPending = 0;
};

class TCustomVideoInfoList : public TPersistent {
 public:
  TCustomVideoInfoList() : FVideos(this) {}

  // A video-information file or a video named with its start time: DoAddFile(FileName, true).
  int32_t AddFile(const std::string& FileName) { return DoAddFile(FileName, true); }
  // The base reads the start from the file name ("cam 05-Mar-2004 22h10m05.250s.avi"): the
  // index of the video, or -1 with the reason in Errors.
  virtual int32_t DoAddFile(const std::string& FileName, bool AddToNames);
  int32_t AddVideoAt(const std::string& FileName, TDateTime Start) { return AddVideo(FileName, true, Start); }
  // The index of the video of that file name (letter case ignored), added when missing.
  virtual int32_t AddVideo(const std::string& FileName, bool AddToNames, TDateTime Start);
  // Copies of Other's videos (and with WithNames its name lists), in one notification; the
  // number of Other's videos.
  virtual int32_t AddList(const TCustomVideoInfoList& Other, bool WithNames);
  // Takes Info over; a file already present keeps its entry (Info is dropped). Its index.
  virtual int32_t AddVideoInfo(std::unique_ptr<TVideoFileInfo> Info, bool AddToNames);
  // From another list: its videos anew (durations read again) and both name lists.
  void Assign(const TPersistent& Source) override;

  // Removes the videos and both name lists (one notification).
  void Clear();
  void Delete(int32_t Index);
  void BeginUpdate() { FVideos.BeginUpdate(); }
  void EndUpdate() { FVideos.EndUpdate(); }
  // Fired after a change (once per outermost update bracket); Sender is the list.
  TMultiCastNotify& GetOnChange() { return FVideos.OnChange(); }

  const std::vector<std::string>& InfoFileNames() const { return FInfoFileNames; }
  const std::vector<std::string>& VideoFileNames() const { return FVideoFileNames; }
  int32_t GetCount() const { return FVideos.Count(); }
  TVideoFileInfo& Items(int32_t I) const { return FVideos.At(I); }
  // The video of that file: of that name, else of another name that leads to the same file (never a name that
  // differs only in letter case); -1 when none. A lookup in an index of the names, so that reading a long list
  // of videos stays linear.
  int32_t IndexOfFile(const std::string& FileName) const;
  // Every video's duration (read when needed) is above 0.
  bool AllDurationsKnown() const;
  // A video overlaps Start .. End (a period that ends at a video's start does not); false
  // when either is empty.
  bool HasVideoInPeriod(const IHPDateTime& Start, const IHPDateTime& End) const;

  TErrorMessage& Errors() { return FErrors; }

 protected:
  // Adds Name to the list once (IsSameFileOrName).
  void AddInfoFileName(const std::string& Name);
  void AddVideoFileName(const std::string& Name);

 private:
  void RebuildIndex();

  TErrorMessage FErrors;
  TNotifyingObjectList<TVideoFileInfo> FVideos;
  // The index of each video by its file name, and by the file it stood for when it was added
  // (FileIdentityKey).
  std::unordered_map<std::string, int32_t> FIndexOfName;
  std::unordered_map<std::string, int32_t> FIndexOfFile;
  std::vector<std::string> FVideoFileNames;
  std::vector<std::string> FInfoFileNames;
};

}  // namespace quorvel
