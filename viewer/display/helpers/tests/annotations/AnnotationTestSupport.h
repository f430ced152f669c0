// Helpers of the annotation tests: small EDF+ recordings with annotations, opened in a files
// list.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"

namespace quorvel::test {

struct TNote {
  double Onset;
  const char* Text;
  double Duration;
};

// An EDF+C recording of Seconds one-second records with one sampled signal (index 0) and
// one annotation signal (index 1) holding Notes, starting at 22:00:00 plus StartSecond.
inline void WriteAnnotated(const std::string& Path, const std::vector<TNote>& Notes, int StartSecond = 0,
                           int Seconds = 60) {
  testsupport::EdfBuilder B;
  B.Start(2024, 3, 14, 22, StartSecond / 60, StartSecond % 60).Records(Seconds);
  B.AddSignal(testsupport::EdfSignal("EEG").SamplesPerRecord(2).Physical(-100, 100).Digital(-2048, 2047));
  B.AddAnnotationSignal(120);
  for (const TNote& N : Notes) B.Annotate(N.Onset, N.Text, N.Duration);
  B.WriteTo(Path);
}

// A files list of recordings written into a temporary folder, their annotations loaded.
struct TAnnotatedFiles {
  testsupport::TTempFolder Folder;
  TEDFFilesList Files;
  TAnnotatedFiles() { Files.SetAnnotationLoadMode(AnnotationsAtOpening); }
  int32_t Add(const std::string& Name, const std::vector<TNote>& Notes, int StartSecond = 0) {
    WriteAnnotated(Folder / Name, Notes, StartSecond);
    return Files.Add(Folder / Name, false, true, false);
  }
};

}  // namespace quorvel::test
