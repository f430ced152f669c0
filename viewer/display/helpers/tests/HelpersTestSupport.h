// Recordings for the helpers' tests: EDF+ files written by the test-side builder into a
// folder of their own and opened in a files list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/DateTime.h"
#include "foundation/HPDateTime.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"

namespace quorvel::helperstest {

namespace tb = quorvel::testsupport;

// One annotation of a test recording: onset and duration in seconds (0: written without a duration).
struct TNote {
  double Onset;
  double Duration;
  std::string Text;
};

// Recordings of 1-s records from 2024-01-01 00:00:00 plus StartSecond, each with one
// ordinary signal (0) and one annotation signal (1), opened in List in the order added.
class TRecordings {
 public:
  TRecordings() = default;
  // The files close before their folder goes.
  ~TRecordings() { List.Clear(); }
  TRecordings(const TRecordings&) = delete;
  TRecordings& operator=(const TRecordings&) = delete;

  // The index of the new file in List.
  int32_t Add(const std::vector<TNote>& Notes, int64_t Seconds = 300, int StartSecond = 0) {
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC)
        .Start(2024, 1, 1, 0, StartSecond / 60, StartSecond % 60)
        .RecordDuration(1)
        .Records(Seconds);
    B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
    B.AddAnnotationSignal();
    // A duration of 0 is written as none, as an annotation without a length is stored.
    for (const TNote& N : Notes)
      B.Annotate(N.Onset, N.Text, N.Duration != 0 ? std::optional<double>(N.Duration) : std::nullopt);
    const std::string Name = FFolder / ("rec" + std::to_string(List.Count()) + ".edf");
    B.WriteTo(Name);
    return List.Add(Name, false, true, false);
  }
  // The time T seconds after 2024-01-01 00:00:00.
  static IHPDateTime At(long double T) { return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), T); }

  TEDFFilesList List;

 private:
  testsupport::TTempFolder FFolder;
};

}  // namespace quorvel::helperstest
