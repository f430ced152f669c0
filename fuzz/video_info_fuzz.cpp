// Fuzz target for video-information files. The input is written as one file and added to a
// video list, which reads it as XML, then as INI, then takes it for a video named with its
// start time. Every video the list keeps must exist on disk (only the folder's "v.avi" does)
// and have a start; the information file may be named at most once. Anything else (a crash,
// a sanitizer report, a broken promise) is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "foundation/log/ApplicationLog.h"
#include "viewer/display/helpers/video/VideoFileInfo.h"
#include "viewer/display/helpers/video/VideoInfoFiles.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 4096;

[[noreturn]] void Finding(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "finding: %s: %s\n", What, Detail.c_str());
  std::abort();
}

std::filesystem::path& FuzzFolder() {
  static std::filesystem::path Folder;
  return Folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ApplicationLog().SetCategories(0);
  // Durations are never read here: no video library.
  SetMediaInfoLoader([]() -> std::unique_ptr<IMediaInfoLibrary> { return nullptr; });
  FuzzFolder() = std::filesystem::temp_directory_path() / ("quorvel-video-info-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(FuzzFolder());
  std::ofstream(FuzzFolder() / "v.avi") << "video";
  std::atexit([] {
    std::error_code Error;
    std::filesystem::remove_all(FuzzFolder(), Error);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  if (FuzzFolder().empty()) LLVMFuzzerInitialize(nullptr, nullptr);
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const std::string File = (FuzzFolder() / "info.xml").string();
  {
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out << Text;
  }
  TVideoInfoList List;
  const int32_t Result = List.AddFile(File);
  if (Result < -1 || Result > List.GetCount()) Finding("result out of range", Text);
  for (int32_t I = 0; I < List.GetCount(); ++I) {
    if (!std::filesystem::is_regular_file(List.Items(I).FileName())) Finding("video that does not exist", Text);
    if (List.Items(I).StartDateTime() == 0) Finding("video without a start", Text);
  }
  if (List.InfoFileNames().size() > 1) Finding("information file named twice", Text);
  if (Result < 0 && List.GetCount() != 0) Finding("refused file left videos", Text);
  return 0;
}
