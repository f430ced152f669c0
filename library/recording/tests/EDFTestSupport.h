// Helpers of the recording-file tests: small well-formed recordings from the test-side builder and a way to
// place them in a temporary folder of the test kit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "edf-builder/EdfBuilder.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"

namespace quorvel::edftest {

namespace tb = quorvel::testsupport;

using testsupport::ReadWholeFile;
using testsupport::RewriteInPlace;
using testsupport::TTempFolder;
using testsupport::WriteWholeFile;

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

// Writes the builder's file under the relative name Name in Folder (its folders are made) and returns its path.
inline std::string Place(const TTempFolder& Folder, const std::string& Name, const tb::EdfBuilder& B) {
  std::string Path = Folder.File(Name);
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  B.WriteTo(Path);
  return Path;
}

}  // namespace quorvel::edftest
