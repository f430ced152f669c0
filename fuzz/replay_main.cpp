// A plain driver for the fuzz targets: feeds every file named on the command
// line, and every regular file in a folder named there, to
// LLVMFuzzerTestOneInput once, in name order. It lets the saved corpus run as
// an ordinary test without libFuzzer; a crash or sanitizer report fails it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/FileBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);
// Optional, as with libFuzzer: a target that needs set-up defines it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* Argc, char*** Argv);

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  namespace fs = std::filesystem;
  std::vector<fs::path> Files;
  for (int I = 1; I < argc; ++I) {
    const fs::path Arg(argv[I]);
    if (fs::is_directory(Arg)) {
      for (const fs::directory_entry& Entry : fs::directory_iterator(Arg)) {
        if (Entry.is_regular_file()) Files.push_back(Entry.path());
      }
    } else if (fs::is_regular_file(Arg)) {
      Files.push_back(Arg);
    } else {
      std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[I]);
      return 2;
    }
  }
  if (Files.empty()) {
    std::fprintf(stderr, "replay: no inputs\n");
    return 2;
  }
  std::sort(Files.begin(), Files.end());
  for (const fs::path& File : Files) {
    const std::string Bytes = quorvel::testsupport::ReadWholeFile(File.string());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  }
  std::printf("replay: %zu inputs, no failure\n", Files.size());
  return 0;
}
