// The in-memory video list.
#include "viewer/display/helpers/VideoInfoList.h"

#include "foundation/TextHelpers.h"

namespace quorvel {

void TCustomVideoInfoList::Clear() {
  FInfoFileNames.clear();
  FVideoFileNames.clear();
  FVideos.clear();
  Changed();
}

int32_t TCustomVideoInfoList::AddFile(const std::string& FileName) {
  const std::string Extension = FileName.size() >= 4 ? FileName.substr(FileName.size() - 4) : std::string();
  if (SameText(Extension, ".xml") || SameText(Extension, ".ini")) {
    FInfoFileNames.push_back(FileName);
    Changed();
    return 0;
  }
  AddVideo(FileName, 0);
  return 1;
}

void TCustomVideoInfoList::AddVideo(const std::string& FileName, TDateTime Start) {
  FVideoFileNames.push_back(FileName);
  FVideos.push_back({FileName, Start});
  Changed();
}

void TCustomVideoInfoList::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0 && FChanged) Changed();
}

int32_t TCustomVideoInfoList::IndexOfVideo(const std::string& FileName) const {
  for (size_t I = 0; I < FVideos.size(); ++I)
    if (SameText(FVideos[I].FileName, FileName)) return static_cast<int32_t>(I);
  return -1;
}

void TCustomVideoInfoList::Changed() {
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  FChanged = false;
  if (OnChange) OnChange(this);
}

}  // namespace quorvel
