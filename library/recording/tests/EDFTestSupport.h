// Helpers of the recording-file tests: a temporary folder, reading and writing whole
// files, and small well-formed recordings from the test-side builder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "edf-builder/EdfBuilder.h"

namespace quorvel::edftest {

namespace tb = quorvel::testsupport;

// A fresh folder removed with everything in it when the object goes.
class TTempDir {
 public:
  TTempDir() {
    static int Counter = 0;
    FPath = std::filesystem::temp_directory_path() /
            ("quorvel-edf-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter));
    std::filesystem::create_directories(FPath);
  }
  ~TTempDir() {
    std::error_code Error;
    std::filesystem::remove_all(FPath, Error);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  std::string File(const std::string& Name) const { return (FPath / Name).string(); }

 private:
  std::filesystem::path FPath;
};

inline std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// A plain EDF file: two signals (4 and 2 samples per 1-s record), three records.
inline tb::EdfBuilder SmallEdf() {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::Edf)
      .Patient("P-1 M 02-MAR-1960 Doe")
      .Recording("Night 1")
      .Start(2021, 5, 6, 22, 30, 15)
      .RecordDuration(1)
      .Records(3)
      .AddSignal(tb::EdfSignal("EEG C3")
                     .Dimension("uV")
                     .Physical(-200, 200)
                     .Digital(-2048, 2047)
                     .SamplesPerRecord(4)
                     .DigitalValues([](int64_t I) { return static_cast<int>(I * 37 % 4000) - 2000; }))
      .AddSignal(
          tb::EdfSignal("SpO2").Dimension("%").Physical(0, 100).Digital(0, 1000).SamplesPerRecord(2).DigitalValues(
              [](int64_t I) { return static_cast<int>(900 + I); }));
  return B;
}

// An EDF+C file: one ordinary signal (4 samples per 1-s record), an annotation signal,
// three records.
inline tb::EdfBuilder SmallEdfPlus() {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC)
      .Start(2021, 5, 6, 22, 30, 15)
      .RecordDuration(1)
      .Records(3)
      .AddSignal(tb::EdfSignal("EEG C3")
                     .Dimension("uV")
                     .Physical(-200, 200)
                     .Digital(-2048, 2047)
                     .SamplesPerRecord(4)
                     .DigitalValues([](int64_t I) { return static_cast<int>(I * 37 % 4000) - 2000; }))
      .AddAnnotationSignal(10);
  return B;
}

// Writes the builder's file under Name in Dir and returns its path.
inline std::string Place(const TTempDir& Dir, const std::string& Name, const tb::EdfBuilder& B) {
  const std::string Path = Dir.File(Name);
  B.WriteTo(Path);
  return Path;
}

}  // namespace quorvel::edftest
